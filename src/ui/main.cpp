// viridex: the desktop program. "--data-dir DIR" names the data folder (default: the executable's).
#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <string>

#include "platform/data_dir.h"
#include "platform/prompts.h"
#include "platform/strings.h"
#include "platform/text_ids.h"
#include "ui/CViridexApp.h"
#include "ui/MessageBoxPrompts.h"

int main(int argc, char** argv) {
    std::string error;
    if (!vrx::applyDataDirArgument(argc, argv, error)) {
        std::fprintf(stderr, "viridex: %s\n", error.c_str());
        return 2;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Viridex"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/art/viridex.svg")));
    vrx::ui::MessageBoxPrompts boxes;
    vrx::setPrompts(&boxes);

    vrx::ui::CViridexApp app;
    switch (app.InitInstance(error)) {
    case vrx::ui::CViridexApp::Start::Running: break;
    case vrx::ui::CViridexApp::Start::AlreadyRunning:
        std::fprintf(stderr, "viridex: %s\n", vrx::FormatMessage(vrx::text_id::kAlreadyRunning, {vrx::dataDir()}).c_str());
        vrx::setPrompts(nullptr);
        return 1;
    case vrx::ui::CViridexApp::Start::Failed:
        if (!error.empty()) {
            vrx::ShowMessage(vrx::text_id::kDataFolderUnusable, vrx::PromptIcon::Error, vrx::PromptButtons::Ok, {error});
        }
        vrx::setPrompts(nullptr);
        return 1;
    }
    const int code = QApplication::exec();
    vrx::setPrompts(nullptr);
    return code;
}
