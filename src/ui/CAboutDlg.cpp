/*
 * Builds a small modal-style dialog from labels in nested layouts. The version lines come from a
 * static method, so they can be had without creating the dialog.
 */
#include "ui/CAboutDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>
#include <tinyxml.h>

#include "platform/strings.h"
#include "platform/text_ids.h"
#include "ui/qt_text.h"

#ifndef VIRIDEX_VERSION
// Stands in when the build defines no version, so the string literal below still compiles.
#define VIRIDEX_VERSION "0.0.0"
#endif

namespace vrx::ui {

QString CAboutDlg::versionText() {
    // The three strings go in with one call, so a percent sign inside one is not taken for a
    // placeholder; the calls after it fill %4, %5 and %6 in turn. qVersion() is the Qt library
    // running now, QT_VERSION_STR the one compiled against.
    return tr("Version %1\nQt %2 (built with %3)\nTinyXML %4.%5.%6")
        .arg(QStringLiteral(VIRIDEX_VERSION), QString::fromLatin1(qVersion()), QStringLiteral(QT_VERSION_STR))
        .arg(TIXML_MAJOR_VERSION)
        .arg(TIXML_MINOR_VERSION)
        .arg(TIXML_PATCH_VERSION);
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("aboutDlg"));
    setWindowTitle(tr("About %1").arg(qtText(LoadText(text_id::kProgramTitle))));
    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/art/viridex.svg")).pixmap(64, 64));
    // Escaped because the label reads its text as rich text.
    auto* title = new QLabel(QStringLiteral("<b>%1</b>").arg(qtText(LoadText(text_id::kProgramTitle)).toHtmlEscaped()), this);
    auto* versions = new QLabel(versionText(), this);
    versions->setObjectName(QStringLiteral("versions"));
    auto* texts = new QVBoxLayout;
    texts->addWidget(title);
    texts->addWidget(versions);
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

}  // namespace vrx::ui
