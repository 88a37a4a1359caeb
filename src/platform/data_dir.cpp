#include "platform/data_dir.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace vrx {
namespace {

std::string executableFolder() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, std::size_t(n));
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string& current() {
    static std::string dir = executableFolder();
    return dir;
}

std::string withoutTrailingSlashes(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

bool isDirectory(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder must be usable: an existing directory, or a new one whose parent exists (a user who
// names a fresh folder expects it to be made). Anything else is reported, never silently replaced.
bool prepareFolder(const std::string& dir, bool mayCreate, std::string& error) {
    if (dir.empty()) {
        error = "--data-dir: the folder name is empty";
        return false;
    }
    struct stat st{};
    if (stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        error = "--data-dir " + dir + ": not a folder";
        return false;
    }
    if (errno != ENOENT) {
        error = "--data-dir " + dir + ": " + std::strerror(errno);
        return false;
    }
    if (!mayCreate) {
        error = "--data-dir " + dir + ": no such folder";
        return false;
    }
    if (mkdir(dir.c_str(), 0777) == 0 || (errno == EEXIST && isDirectory(dir))) return true;
    error = "--data-dir " + dir + ": cannot create the folder: " + std::strerror(errno);
    return false;
}

}  // namespace

const std::string& dataDir() { return current(); }

void setDataDir(std::string dir) { current() = withoutTrailingSlashes(std::move(dir)); }

std::string dataPath(std::string_view fileName) {
    const std::string& dir = current();
    std::string path = dir;
    if (path.empty() || path.back() != '/') path += '/';
    path += fileName;
    return path;
}

bool applyDataDirArgument(int& argc, char** argv, std::string& error) {
    constexpr std::string_view option = "--data-dir";
    std::string dir;
    bool given = false;
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == option) {
            if (i + 1 >= argc) {
                error = "--data-dir: a folder name must follow";
                return false;
            }
            dir = argv[++i];
            given = true;
        } else if (arg.size() > option.size() && arg.substr(0, option.size()) == option && arg[option.size()] == '=') {
            dir = std::string(arg.substr(option.size() + 1));
            given = true;
        } else {
            argv[out++] = argv[i];
        }
    }
    argc = out;
    argv[argc] = nullptr;
    if (!given) {
        setDataDir(executableFolder());
        return true;
    }
    return useDataDir(dir, true, error);
}

bool useDataDir(const std::string& dir, bool mayCreate, std::string& error) {
    if (!prepareFolder(dir, mayCreate, error)) return false;
    // Absolute, so paths in messages are complete and a later change of the working folder is harmless.
    std::error_code ec;
    auto absolute = std::filesystem::absolute(dir, ec);
    setDataDir(ec ? dir : absolute.lexically_normal().string());
    return true;
}

}  // namespace vrx
