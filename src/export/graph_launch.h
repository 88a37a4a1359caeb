#pragma once
// Running the graph: the project's "-ag.xml" is written and handed to the graph program, or to a
// program the "GraphScript" setting names, after the user's command or after every download when
// "GraphPUpdate" is set. The program is found on the PATH and started directly with its arguments,
// never through a shell.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/problem.h"

namespace vrx {

class CProjectDoc;
class Settings;

inline constexpr std::string_view kGraphProgramName = "plotvine";

// Starts a program without waiting for it; the window's form uses QProcess, the tests record.
class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;
    // False when the program could not be started.
    virtual bool StartDetached(const std::string& program, const std::vector<std::string>& arguments) = 0;
};

// The executable `name` in the folders of `searchPath` (":"-separated, as PATH); empty when none
// holds a regular executable file of that name. A name with a "/" is no program name.
std::string findProgram(std::string_view name, std::string_view searchPath);
// The graph program on the process's PATH.
std::string findGraphProgram();

// The graph command can hand its file on: a script ("GraphScript") stands in for the graph
// program, or the graph program is in a folder of `searchPath` (":"-separated, as PATH).
bool graphProgramAvailable(const Settings& settings, std::string_view searchPath);

// What the graph command draws with once its type is chosen: the graph program when it can be
// started, else the window's built-in chart when it has one, else nothing.
enum class GraphDrawer { Program, BuiltInChart, Nothing };
GraphDrawer graphDrawer(bool programAvailable, bool builtInChart);

// The graph type the graph type dialog stored (0 or 1), and the dialog's Draw storing it.
int storedGraphType(const Settings& settings);
void storeGraphType(Settings& settings, int type);

// What is started for the file: the script with the file and, when not interactive, "update";
// else the graph program (its path when the PATH holds it) with the file.
struct GraphLaunch {
    std::string program;
    std::vector<std::string> arguments;
};
GraphLaunch graphLaunch(const std::string& script, const std::string& xmlPath, bool interactive);

enum RunGraphOutcome : int {
    RunGraphStarted = 0,
    RunGraphNotAsked,      // an automatic run without "GraphPUpdate"
    RunGraphNotWritten,    // no project, no records, or the file could not be written
    RunGraphNotStarted,    // the program could not be started (10112)
};

// What a run did, and what the user is to be told of it: interactive runs tell of a project
// without records (11018) and of a file that cannot be written; any run tells of a program that
// cannot be started (10112).
struct [[nodiscard]] GraphRunResult {
    int outcome = RunGraphNotWritten;  // RunGraphOutcome
    std::optional<Problem> problem;
};

// The whole run.
GraphRunResult RunGraph(const CProjectDoc& doc, const Settings& settings, bool interactive, ProgramStarter& starter);

}  // namespace vrx
