// viridex: the desktop program. Its own options come first; every other argument is Qt's
// (-platform, -style, ...). --help and --version work without a display.
#include <QApplication>
#include <QIcon>
#include <CLI/CLI.hpp>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/data_dir.h"
#include "platform/prompts.h"
#include "platform/strings.h"
#include "platform/text_ids.h"
#include "ui/CViridexApp.h"
#include "ui/MessageBoxPrompts.h"
#include "ui/running_instance.h"

#ifndef VIRIDEX_VERSION
#define VIRIDEX_VERSION "unknown"
#endif
#ifndef VIRIDEX_APP_ID
#define VIRIDEX_APP_ID "viridex"
#endif

namespace {

constexpr int kUsageExit = 2;

// The program's options; what it does not know is left in `qtArguments` for QApplication. Returns
// the exit code when the program ends here (--help, --version, a wrong option or data folder).
std::optional<int> parseOptions(int argc, char** argv, std::vector<std::string>& qtArguments) {
    CLI::App options{"viridex - the desktop program of the VRX-30C plant gas-exchange instrument"};
    std::string dataDir;
    options.add_option("--data-dir", dataDir,
                       vrx::kDataDirOptionHelp)
        ->type_name("DIR");
    options.set_version_flag("--version", std::string("viridex ") + VIRIDEX_VERSION);
    options.allow_extras();
    if (vrx::printCommandLineOnRequest(options, argc, argv)) return 0;
    try {
        options.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = options.exit(e);
        return code == 0 ? 0 : kUsageExit;  // --help and --version, or wrong usage
    }
    std::string error;
    const bool usable = options.count("--data-dir") > 0 ? vrx::useDataDir(dataDir, true, error) : vrx::useDefaultDataDir(error);
    if (!usable) {
        std::fprintf(stderr, "viridex: %s\n", error.c_str());
        return kUsageExit;
    }
    qtArguments.assign({argv[0]});
    for (const std::string& word : options.remaining()) qtArguments.push_back(word);
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> qtArguments;
    if (const auto code = parseOptions(argc, argv, qtArguments)) return *code;
    std::vector<char*> qtArgv;
    for (std::string& word : qtArguments) qtArgv.push_back(word.data());
    qtArgv.push_back(nullptr);
    int qtArgc = int(qtArguments.size());

    QApplication application(qtArgc, qtArgv.data());
    QApplication::setApplicationName(QStringLiteral("Viridex"));
    QGuiApplication::setDesktopFileName(QStringLiteral(VIRIDEX_APP_ID));  // docks match the window to its menu entry
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/art/viridex.svg")));
    vrx::ui::MessageBoxPrompts boxes;
    vrx::setPrompts(&boxes);

    vrx::ui::CViridexApp app;
    std::string error;
    switch (app.InitInstance(error)) {
    case vrx::ui::CViridexApp::Start::Running: break;
    case vrx::ui::CViridexApp::Start::AlreadyRunning:
        // The running program shows its window; the line says why this one ends.
        vrx::ui::RunningInstance::AskToShow(vrx::dataDir());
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
