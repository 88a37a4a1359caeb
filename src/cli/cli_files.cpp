/*
 * Checks the files and project names a command is given before they are used, and reads input
 * files whole. mayWriteOutput and readInput hand their message back to the caller, while
 * projectFilePath and openNamedProject say theirs themselves. openNamedProject runs the name
 * through projectFilePath first, so a refused name never reaches the workspace.
 */
#include "cli/cli_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <strings.h>
#include <string_view>

#include "cli/voice.h"
#include "platform/c_number.h"
#include "platform/data_dir.h"
#include "platform/prompts.h"
#include "platform/text_ids.h"
#include "project/document.h"

namespace vrx::cli {

bool mayWriteOutput(const std::string& file, bool force, std::string& refusal) {
    if (file == "-") return true;
    if (file.empty()) {
        refusal = "the file name is empty";
        return false;
    }
    struct stat st{};
    const bool exists = ::stat(file.c_str(), &st) == 0;
    // errno still belongs to the stat above, so no other call may come between them. ENOENT is the
    // normal case of a new file; any other error leaves it unknown what is there, and the output
    // is refused.
    if (!exists && errno != ENOENT) {
        refusal = file + ": " + std::strerror(errno);
        return false;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        refusal = file + ": not a regular file; nothing written (\"-\" writes to standard output)";
        return false;
    }
    // Stands before the question and does not look at force, so neither a Yes nor --force can
    // replace such a file.
    if (isDataFolderFile(file)) {
        refusal = file + ": one of the data folder's own files; nothing written";
        return false;
    }
    // The question's line, answered No, is the whole message then.
    if (exists && !force && ShowMessage(text_id::kReplaceFileQuestion, PromptIcon::Question, PromptButtons::YesNo, {file}) != AnswerYes) {
        refusal.clear();
        return false;
    }
    return true;
}

std::optional<std::string> projectFilePath(const std::string& name) {
    const auto refuse = [&](const std::string& why) -> std::optional<std::string> {
        fail("project name \"" + name + "\": " + why);
        return std::nullopt;
    };
    if (name.size() > kMaxProjectNameChars)
        return refuse(cformat("longer than %zu characters, the limit of a project name", kMaxProjectNameChars));
    // Read as unsigned char so that bytes from 0x80 up, as in UTF-8 names, do not turn negative
    // and count as control characters.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return refuse("holds a control character");
    // The size test keeps the pointer inside the name. Case is ignored, so "a.PHJ" is refused as
    // well.
    if (name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".phj") == 0)
        return refuse("give the name without \".phj\"");
    auto path = CProjectDoc::projectPath(dataDir(), name);
    if (!path) say(CProjectDoc::fileProblem(FileCannotOpen, name));
    return path;
}

bool openNamedProject(Workspace& workspace, const std::string& name, ProjectAccess access) {
    if (!projectFilePath(name)) return false;
    // The workspace may already hold notes; with 2 there before, the loop starts at index 2 and
    // says only those of this opening, even when it fails.
    const std::size_t notesBefore = workspace.notes().size();
    const Done opened = workspace.OpenProject(name, access);
    for (std::size_t i = notesBefore; i < workspace.notes().size(); ++i) say(workspace.notes()[i]);
    if (!opened) say(opened.problem());
    return opened.ok();
}

bool readInput(const std::string& file, std::size_t limit, std::string& content, std::string& error) {
    const bool standardInput = file == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = file + ": cannot read the file: " + std::strerror(errno);
        return false;
    }
    content.clear();
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any data came, so it is tried again and not taken
        // as an error.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = file + ": cannot read the file: " + std::strerror(errno);
            ok = false;
            break;
        }
        if (n == 0) break;
        // Tested before appending, so content never grows beyond limit; an input of exactly limit
        // bytes passes. On failure content keeps what was read up to then.
        if (content.size() + std::size_t(n) > limit) {
            error = file + ": larger than " + std::to_string(limit >> 20) + " MiB, the limit for this input";
            ok = false;
            break;
        }
        content.append(buffer, std::size_t(n));
    }
    // Standard input was not opened here and stays open for the rest of the process.
    if (!standardInput) ::close(fd);
    return ok;
}

}  // namespace vrx::cli
