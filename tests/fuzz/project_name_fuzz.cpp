// Fuzz target: project names, as the instrument sends them during a synchronization or a user types
// them. The guard's verdict is checked against the harness's own rule of what a name may become: a
// name it accepts must form, in the data folder, one file that the folder itself holds, named the
// name and ".phj", not hidden, and short enough for the safe replace's temporary file beside it.
// The file is then really made and looked for in the folder's listing. A refused name forms no path
// and says why.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/data_dir.h"
#include "project/document.h"
#include "project/project_names.h"

namespace {

[[noreturn]] void fail(const char* what, std::string_view name) {
    std::fprintf(stderr, "project name: %s for \"%.*s\" (%zu bytes)\n", what, int(name.size()), name.data(), name.size());
    std::abort();
}

// The folder's entries other than "." and "..".
std::vector<std::string> listing(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) std::abort();
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The projects' own folder, apart from the scratch folder's other use.
    static const std::string folder = [] {
        const std::string dir = vrx::fuzz::scratchFolder() + "/projects";
        std::filesystem::create_directory(dir);
        vrx::setDataDir(dir);
        return dir;
    }();
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    const bool accepted = vrx::isSafeProjectName(name);
    const std::optional<std::string> path = vrx::CProjectDoc::projectPath(vrx::dataDir(), name);
    if (accepted != path.has_value()) fail("the guard and the path disagree", name);
    if (!accepted) {
        if (vrx::projectNameProblem(name).empty()) fail("refused without a reason", name);
        return 0;
    }
    if (!vrx::projectNameProblem(name).empty()) fail("accepted with a reason to refuse", name);

    // The rule: one path component in the folder, the name with ".phj", neither hidden nor too long.
    const std::string file = std::string(name) + ".phj";
    constexpr std::size_t kLongestFileName = 255, kTemporarySuffix = sizeof ".tmp-XXXXXX" - 1;
    if (file.find('/') != std::string::npos || file.find('\0') != std::string::npos) fail("more than a file name", name);
    if (file.front() == '.') fail("a hidden file", name);
    if (file.size() + kTemporarySuffix > kLongestFileName) fail("too long for its temporary file", name);
    const std::filesystem::path formed = std::filesystem::path(*path).lexically_normal();
    if (formed.parent_path() != std::filesystem::path(folder).lexically_normal() || formed.filename() != file)
        fail("a path outside the folder or under another name", name);

    // The file system agrees: the folder holds exactly that file after it is made.
    const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) fail("the file cannot be made", name);
    ::close(fd);
    const std::vector<std::string> entries = listing(folder);
    ::unlink(path->c_str());
    if (entries.size() != 1 || entries.front() != file) fail("the folder does not hold the file by that name", name);
    return 0;
}
