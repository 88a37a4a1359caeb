#include "project/project_names.h"

#include <algorithm>

#include "platform/strings.h"

namespace vrx {
namespace {

constexpr int kEmptyText = 63130;
constexpr int kTooLongText = 63131;
constexpr int kControlText = 63132;
constexpr int kSlashText = 63133;
constexpr int kDotText = 63134;
constexpr int kExtensionText = 63135;

bool endsWithExtension(std::string_view name) {
    constexpr std::string_view kExtension = ".phj";
    if (name.size() < kExtension.size()) return false;
    const std::string_view tail = name.substr(name.size() - kExtension.size());
    return std::equal(tail.begin(), tail.end(), kExtension.begin(),
                      [](char a, char b) { return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b; });
}

}  // namespace

std::string projectNameProblem(std::string_view name) {
    if (name.empty()) return FormatMessage(kEmptyText);
    if (name.size() > kMaxProjectNameBytes) return FormatMessage(kTooLongText, {std::to_string(kMaxProjectNameBytes)});
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        return FormatMessage(kControlText);
    if (name.find_first_of("/\\") != std::string_view::npos) return FormatMessage(kSlashText);
    if (name.front() == '.') return FormatMessage(kDotText);
    if (endsWithExtension(name)) return FormatMessage(kExtensionText);
    return {};
}

bool isSafeProjectName(std::string_view name) { return projectNameProblem(name).empty(); }

}  // namespace vrx
