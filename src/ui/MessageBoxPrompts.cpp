#include "ui/MessageBoxPrompts.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QWidget>

#include "platform/strings.h"
#include "platform/turn_lock.h"
#include "platform/text_ids.h"

namespace vrx::ui {
namespace {

QMessageBox::Icon boxIcon(PromptIcon icon) {
    switch (icon) {
    case PromptIcon::Error: return QMessageBox::Critical;
    case PromptIcon::Warning: return QMessageBox::Warning;
    case PromptIcon::Question: return QMessageBox::Question;
    case PromptIcon::Information: return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons boxButtons(PromptButtons buttons) {
    switch (buttons) {
    case PromptButtons::Ok: return QMessageBox::Ok;
    case PromptButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case PromptButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case PromptButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

int answerOf(int button) {
    switch (button) {
    case QMessageBox::Yes: return AnswerYes;
    case QMessageBox::No: return AnswerNo;
    case QMessageBox::Cancel: return AnswerCancel;
    default: return AnswerOk;
    }
}

}  // namespace

int MessageBoxPrompts::Show(int id, PromptIcon icon, PromptButtons buttons, const std::string& text) {
    // While the user reads, the link thread may go on with the document.
    const TurnLock::WaitingAll waiting;
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent) parent = QApplication::activeWindow();
    // Nothing has the focus (a display without a window manager, the program in the background):
    // the box still opens over the main window, not in the middle of the screen.
    if (!parent) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow*>(top) && top->isVisible() && !top->isMinimized()) {
                parent = top;
                break;
            }
    }
    QMessageBox box(boxIcon(icon), QString::fromUtf8(LoadText(text_id::kProgramTitle).data(), qsizetype(LoadText(text_id::kProgramTitle).size())),
                    QString::fromStdString(text), boxButtons(buttons), parent);
    box.setObjectName(QStringLiteral("prompt%1").arg(id));
    // Escape and the window's close button give the negative answer a Yes/No question offers.
    if (buttons == PromptButtons::YesNo) box.setEscapeButton(QMessageBox::No);
    return answerOf(box.exec());
}

}  // namespace vrx::ui
