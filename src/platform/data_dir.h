#pragma once
// The data folder holds projects, databases, the network list, the settings file and the logs.
// It is the executable's folder unless `--data-dir DIR` (or a test) names another one.
#include <string>
#include <string_view>

namespace vrx {

const std::string& dataDir();
void setDataDir(std::string dir);
std::string dataPath(std::string_view fileName);  // dataDir() + "/" + fileName

// Takes "--data-dir DIR" (or "--data-dir=DIR") out of argv when present and applies it;
// otherwise sets the executable's folder. Returns false with a message when DIR is unusable.
bool applyDataDirArgument(int& argc, char** argv, std::string& error);

// Makes DIR the data folder. A missing DIR is created (its parent must exist) when mayCreate, else
// refused; false with a message naming DIR when it is unusable.
bool useDataDir(const std::string& dir, bool mayCreate, std::string& error);

}  // namespace vrx
