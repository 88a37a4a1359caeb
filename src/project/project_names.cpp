/*
 * Decides which names can become project files and builds the paths. projectNameProblem holds all
 * the rules, and the other name checks rest on it, so the text shown and the refusal agree.
 */
#include "project/project_names.h"

#include <algorithm>

#include "platform/strings.h"
#include "platform/text_ids.h"
#include "project/document.h"

namespace vrx {
namespace {

bool endsWithExtension(std::string_view name) {
    constexpr std::string_view kExtension = ".phj";
    if (name.size() < kExtension.size()) return false;
    const std::string_view tail = name.substr(name.size() - kExtension.size());
    // Only the name's letters are lowered, so kExtension must stay lower case; "A.PHJ" matches.
    return std::equal(tail.begin(), tail.end(), kExtension.begin(),
                      [](char a, char b) { return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b; });
}

}  // namespace

std::string projectNameProblem(std::string_view name) {
    // Comes first because front() below needs a character.
    if (name.empty()) return FormatMessage(text_id::kProjectNameEmpty);
    if (name.size() > kMaxProjectNameBytes) return FormatMessage(text_id::kProjectNameTooLong, {std::to_string(kMaxProjectNameBytes)});
    // Without the cast, a UTF-8 byte such as 0xC3 would be negative where char is signed and pass
    // for a control character.
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        return FormatMessage(text_id::kProjectNameControl);
    if (name.find_first_of("/\\") != std::string_view::npos) return FormatMessage(text_id::kProjectNameSlash);
    if (name.front() == '.') return FormatMessage(text_id::kProjectNameDot);
    // Otherwise "A.phj" would become "A.phj.phj".
    if (endsWithExtension(name)) return FormatMessage(text_id::kProjectNameExtension);
    return {};
}

bool isSafeProjectName(std::string_view name) { return projectNameProblem(name).empty(); }

std::optional<std::string> projectFileIn(std::string_view folder, std::string_view name) {
    if (!isSafeProjectName(name)) return std::nullopt;
    std::string path(folder);
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    path += kProjectExtension;
    return path;
}

std::string graphFilePath(std::string_view projectPath) {
    // No project path gives no graph path, rather than the bare suffix.
    if (projectPath.empty()) return {};
    std::string path(projectPath);
    if (path.ends_with(kProjectExtension)) path.resize(path.size() - kProjectExtension.size());
    return path + std::string(kGraphFileSuffix);
}

}  // namespace vrx
