#pragma once
// The About box: the program's icon, title and version, with the versions of Qt and TinyXML.
#include <QDialog>

namespace vrx::ui {

class CAboutDlg final : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    static QString versionText();  // the lines that name the versions
};

}  // namespace vrx::ui
