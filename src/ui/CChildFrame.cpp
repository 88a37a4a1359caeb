#include "ui/CChildFrame.h"

#include <QEvent>
#include <QMdiArea>
#include <QMenu>
#include <QTimer>

namespace vrx::ui {

CChildFrame::CChildFrame(QWidget* view, QWidget* parent)
    : QMdiSubWindow(parent, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                Qt::WindowCloseButtonHint) {
    setWidget(view);
    // No title of its own: a maximized child's title would be appended to the main window's, whose
    // title says only what UpdateTitle gives it.
    setWindowTitle(QString());
    // Closing hides the view's window only; the document and the project stay.
    setAttribute(Qt::WA_DeleteOnClose);
    setOption(QMdiSubWindow::RubberBandResize, false);
    auto* menu = new QMenu(this);
    menu->addAction(tr("&Close"), this, &QMdiSubWindow::close);
    setSystemMenu(menu);
}

void CChildFrame::changeEvent(QEvent* event) {
    QMdiSubWindow::changeEvent(event);
    // Requests to minimize or restore end maximized again, after the state change has settled.
    // Only the active child: the area restores the one it leaves, and maximizing that one again
    // would take the activation back, so two children would pass it to and fro for ever.
    if (event->type() == QEvent::WindowStateChange && !isMaximized()) {
        QTimer::singleShot(0, this, [this] {
            if (!isMaximized() && mdiArea() && mdiArea()->activeSubWindow() == this) showMaximized();
        });
    }
}

}  // namespace vrx::ui
