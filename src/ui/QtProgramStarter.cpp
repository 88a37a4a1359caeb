/*
 * Converts the program name and its arguments to Qt strings and hands them to QProcess, whose
 * result tells whether the process started.
 */
#include "ui/QtProgramStarter.h"

#include <QProcess>
#include <QStringList>

#include "ui/qt_text.h"

namespace vrx::ui {

bool QtProgramStarter::StartDetached(const std::string& program, const std::vector<std::string>& arguments) {
    QStringList list;
    for (const std::string& a : arguments) list << qtText(a);
    return QProcess::startDetached(qtText(program), list);
}

}  // namespace vrx::ui
