#pragma once
// The data folder holds projects, databases, the network list, the settings file and the logs.
//
// Which folder it is, the same for every program of the system:
//   1. `--data-dir DIR` when given;
//   2. else the program's own folder when it holds the sensors database: a portable copy keeps
//      programs and data side by side;
//   3. else the user's folder, $XDG_DATA_HOME/viridex (~/.local/share/viridex), made when missing
//      and, while it holds no sensors database, filled with the sample databases the installation
//      ships (<program folder>/../share/viridex) without touching a file that is already there.
#include <string>
#include <string_view>

namespace vrx {

// The --data-dir option's help text in every program.
inline constexpr const char* kDataDirOptionHelp =
    "data folder (default: the program's folder when it holds sensors.dat, else ~/.local/share/viridex)";

const std::string& dataDir();
void setDataDir(std::string dir);
std::string dataPath(std::string_view fileName);  // dataDir() + "/" + fileName

// Takes "--data-dir DIR" (or "--data-dir=DIR") out of argv when present and applies it;
// otherwise applies the default folder (useDefaultDataDir). Returns false with a message when the
// folder is unusable.
bool applyDataDirArgument(int& argc, char** argv, std::string& error);

// Makes DIR the data folder. A missing DIR is created (its parent must exist) when mayCreate, else
// refused; false with a message naming DIR when it is unusable.
bool useDataDir(const std::string& dir, bool mayCreate, std::string& error);

// Makes the default folder (rules 2 and 3 above) the data folder; false with a message naming the
// folder when it cannot be made or filled. The second form decides as a program in programFolder.
bool useDefaultDataDir(std::string& error);
bool useDefaultDataDir(const std::string& programFolder, std::string& error);

// One of the data folder's own files (projects, graph files, databases, network list, settings,
// logs), by what `file` leads to (symbolic links followed): no output of a program may replace one.
bool isDataFolderFile(const std::string& file);

// Makes the default folder the data folder only when it is there already (rule 2, or a user's
// folder that exists), making and filling nothing; false, with the data folder unchanged, when there
// is none (for a program that writes no file).
bool useExistingDefaultDataDir();

// The folder of the running executable.
std::string programFolder();

// Where an installation keeps the files it ships beside the programs (the sample databases and
// the help page): <program folder>/../share/viridex.
std::string shippedFilesDir();

// A file an installation ships (the help page): the data folder's own copy when it has one, as a
// portable copy does, else the one in shippedFilesDir().
std::string shippedFilePath(std::string_view name);

}  // namespace vrx
