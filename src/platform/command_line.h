#pragma once
// A program's command line as data: its commands, options and their texts, exactly as --help shows
// them. The build turns it into the man pages and the shell completion, so neither can drift from
// the program.
#include <string>

namespace CLI {
class App;
}

namespace vrx {

// The command tree of `app` as one JSON document (hidden options and commands are left out).
std::string describeCommandLine(const CLI::App& app);

// When the only argument is "--help-json": prints describeCommandLine(app) on stdout and returns
// true, so that main can end with 0. Called after the options are declared, before they are parsed.
bool printCommandLineOnRequest(const CLI::App& app, int argc, const char* const* argv);

}  // namespace vrx
