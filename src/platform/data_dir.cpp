/*
 * Decides which folder holds the data and builds the paths into it. A program's start goes through
 * applyDataDirArgument, which takes the option out of argv and passes on to useDataDir or
 * useDefaultDataDir. Both store the folder through setDataDir only once it is known to be usable,
 * and otherwise return false with a message. The stored string is the shared state that dataDir
 * and dataPath read; until a choice is made it is the executable's folder, so the choice has to
 * come before any path is built.
 */
#include "platform/data_dir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/safe_file.h"

namespace vrx {
namespace {

std::string executableFolder() {
    char buf[4096];
    // readlink writes no terminating NUL, so the string below is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, std::size_t(n));
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // For a program directly in the root, such as "/prog", the cut below would leave an empty
    // string.
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Set up on the first call, so it does not depend on the order in which static objects are
// initialized.
std::string& current() {
    static std::string dir = executableFolder();
    return dir;
}

// The size check keeps the root folder: "/data//" becomes "/data", but "/" stays "/".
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
    // Only a missing folder goes on to be created; a denied search or a file in the middle of the
    // path is reported with the system's own reason.
    if (errno != ENOENT) {
        error = "--data-dir " + dir + ": " + std::strerror(errno);
        return false;
    }
    if (!mayCreate) {
        error = "--data-dir " + dir + ": no such folder";
        return false;
    }
    // mkdir makes just the last part of the path, so a missing parent fails here. EEXIST with a
    // directory means that another process made the folder after the stat above, which is just as
    // good.
    if (mkdir(dir.c_str(), 0777) == 0 || (errno == EEXIST && isDirectory(dir))) return true;
    error = "--data-dir " + dir + ": cannot create the folder: " + std::strerror(errno);
    return false;
}

bool exists(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0;
}

// The files a new user folder starts with; the help page stays where it was installed.
constexpr std::array<std::string_view, 3> kSampleFiles = {"sensors.dat", "chambers.xcfg", "net.xcfg"};
// Its presence decides both whether the program's own folder is used and whether the user's folder
// still needs the samples.
constexpr std::string_view kMarkerFile = kSampleFiles[0];

// $XDG_DATA_HOME/viridex, or ~/.local/share/viridex when it is unset or not absolute (as the
// base-directory rules say); empty when neither it nor a home folder is known.
std::string userDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') return withoutTrailingSlashes(xdg) + "/viridex";
    std::string home;
    // A missing or relative HOME falls back to the home folder in the user's password entry.
    if (const char* h = std::getenv("HOME"); h != nullptr && h[0] == '/') {
        home = h;
    } else if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr && pw->pw_dir[0] == '/') {
        home = pw->pw_dir;
    }
    if (home.empty()) return {};
    return withoutTrailingSlashes(home) + "/.local/share/viridex";
}

// Like mkdir -p, new folders private to the user.
bool makeFolders(const std::string& dir, std::string& error) {
    // Starting at 1 skips the leading slash: "/home/a/x" tries "/home", "/home/a" and, with slash
    // at npos, the whole path, after which the loop ends.
    for (std::size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        const std::string part = dir.substr(0, slash);
        // Folders that exist already fail with EEXIST, which is the normal case for the upper
        // parts; anything there that is not a directory is an error.
        if (mkdir(part.c_str(), 0700) != 0 && !(errno == EEXIST && isDirectory(part))) {
            error = part + ": cannot create the folder: " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos) return true;
    }
}

// Copies the shipped samples the folder lacks; a file already there is never replaced.
bool fillFromSamples(const std::string& dir, const std::string& samples, std::string& error) {
    for (std::string_view name : kSampleFiles) {
        const std::string from = samples + "/" + std::string(name);
        const std::string to = dir + "/" + std::string(name);
        std::string content;
        // A sample that cannot be read is passed over without an error; only a failed write makes
        // the call fail.
        if (exists(to) || !readFile(from, content)) continue;
        if (!replaceFile(to, content)) {
            error = to + ": cannot copy the sample from " + from;
            return false;
        }
    }
    return true;
}

std::string shippedFilesDirOf(const std::string& program) {
    // Worked out on the text alone, so the folder need not exist: "/usr/bin" gives
    // "/usr/share/viridex".
    return std::filesystem::path(program + "/../share/viridex").lexically_normal().string();
}

bool endsWith(std::string_view s, std::string_view tail) { return s.size() >= tail.size() && s.ends_with(tail); }

// The files the system keeps in its data folder.
bool isOwnFileName(std::string_view name) {
    for (std::string_view own : {"sensors.dat", "chambers.xcfg", "net.xcfg", "viridex.ini", "viridex.log", "log.csv"})
        if (name == own) return true;
    if (name.starts_with("log_") && endsWith(name, ".csv")) return true;  // the data log's earlier files
    // The ending alone counts here, whatever stands before it.
    return endsWith(name, ".phj") || endsWith(name, "-ag.xml");
}

std::filesystem::path resolved(const std::string& file) {
    std::error_code ec;
    // weakly_canonical follows links in the part of the path that exists and accepts a missing
    // rest, so an output file not written yet can be checked too.
    auto path = std::filesystem::weakly_canonical(std::filesystem::absolute(file, ec), ec);
    return ec ? std::filesystem::path(file) : path;
}

}  // namespace

bool isDataFolderFile(const std::string& file) {
    const std::filesystem::path target = resolved(file);
    std::error_code ec;
    const auto folder = std::filesystem::weakly_canonical(dataDir(), ec);
    // Only files directly in the folder count, not those in its subfolders. Both sides are
    // resolved, so a data folder reached through a link still matches.
    if (ec || target.parent_path() != folder) return false;
    return isOwnFileName(target.filename().string());
}

std::string programFolder() { return executableFolder(); }

std::string shippedFilesDir() { return shippedFilesDirOf(executableFolder()); }

std::string shippedFilePath(std::string_view name) {
    const std::string own = dataPath(name);
    // The installed path is returned without a check that the file is there.
    return exists(own) ? own : shippedFilesDir() + "/" + std::string(name);
}

bool useDefaultDataDir(std::string& error) { return useDefaultDataDir(executableFolder(), error); }

bool useDefaultDataDir(const std::string& folder, std::string& error) {
    const std::string program = withoutTrailingSlashes(folder);
    if (exists(program + "/" + std::string(kMarkerFile))) {
        setDataDir(program);
        return true;
    }
    const std::string dir = userDataDir();
    if (dir.empty()) {
        error = "no data folder: HOME is not set; name one with --data-dir";
        return false;
    }
    if (!makeFolders(dir, error)) return false;
    // While the marker file is there nothing is copied, so another sample that the user has
    // deleted does not come back.
    if (!exists(dir + "/" + std::string(kMarkerFile)) && !fillFromSamples(dir, shippedFilesDirOf(program), error))
        return false;
    setDataDir(dir);
    return true;
}

bool useExistingDefaultDataDir() {
    const std::string program = withoutTrailingSlashes(executableFolder());
    if (exists(program + "/" + std::string(kMarkerFile))) {
        setDataDir(program);
        return true;
    }
    const std::string dir = userDataDir();
    // Unlike the program's folder, the user's folder is accepted here even without the marker
    // file.
    if (dir.empty() || !isDirectory(dir)) return false;
    setDataDir(dir);
    return true;
}

// This refers to the stored string itself, so a caller that keeps the reference sees later
// changes; copy it to hold on to the old folder.
const std::string& dataDir() { return current(); }

void setDataDir(std::string dir) { current() = withoutTrailingSlashes(std::move(dir)); }

std::string dataPath(std::string_view fileName) {
    const std::string& dir = current();
    std::string path = dir;
    // The root folder is stored with its slash, and gives "/name" rather than "//name".
    if (path.empty() || path.back() != '/') path += '/';
    path += fileName;
    return path;
}

bool applyDataDirArgument(int& argc, char** argv, std::string& error) {
    constexpr std::string_view option = "--data-dir";
    std::string dir;
    bool given = false;
    // Kept arguments move down in place, after the program name: "prog --data-dir /d -v" with argc
    // 4 becomes "prog -v" with argc 2.
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == option) {
            if (i + 1 >= argc) {
                error = "--data-dir: a folder name must follow";
                return false;
            }
            // The next argument is taken as the folder whatever it looks like, and when the option
            // is repeated the last one wins.
            dir = argv[++i];
            given = true;
        } else if (arg.size() > option.size() && arg.substr(0, option.size()) == option && arg[option.size()] == '=') {
            // "--data-dir=" leaves dir empty but sets given, so useDataDir refuses it instead of
            // the default being used quietly.
            dir = std::string(arg.substr(option.size() + 1));
            given = true;
        } else {
            argv[out++] = argv[i];
        }
    }
    argc = out;
    // Keeps the rule that argv ends with a null pointer at argc.
    argv[argc] = nullptr;
    if (!given) return useDefaultDataDir(error);
    return useDataDir(dir, true, error);
}

bool useDataDir(const std::string& dir, bool mayCreate, std::string& error) {
    if (!prepareFolder(dir, mayCreate, error)) return false;
    // Absolute, so paths in messages are complete and a later change of the working folder is harmless.
    std::error_code ec;
    // From "/home/a", the name "data/" is stored as "/home/a/data"; if the working folder cannot
    // be found, the name is kept as given.
    auto absolute = std::filesystem::absolute(dir, ec);
    setDataDir(ec ? dir : absolute.lexically_normal().string());
    return true;
}

}  // namespace vrx
