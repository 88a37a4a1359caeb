#pragma once
// Project names become file names in the data folder; names also arrive from the instrument during
// synchronization, so a name that would place the file anywhere else is refused.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vrx {

// The longest name in bytes. Every file system here (ext4, XFS, Btrfs, tmpfs, overlay) takes file
// names of 255 bytes; the longest name made from a project name is the safe replace's temporary
// file, NAME.phj.tmp-XXXXXX (15 bytes more), and 200 leaves room beside it for other suffixes.
inline constexpr std::size_t kMaxProjectNameBytes = 200;

// Why name cannot be a project name, in words that give the rule (and the limit); empty when it
// can. Refused: an empty name, one longer than kMaxProjectNameBytes, one holding a control
// character, "/", "\" or a NUL, one starting with "." (which covers "." and ".."), and one ending in
// ".phj" (in any case), which would give a file "NAME.phj.phj".
std::string projectNameProblem(std::string_view name);
// projectNameProblem(name) is empty: such a name never forms a path outside the data folder.
bool isSafeProjectName(std::string_view name);

// folder/NAME.phj; nothing when `name` is no safe project name.
std::optional<std::string> projectFileIn(std::string_view folder, std::string_view name);

// The graph program's file of a project: the project file's path with ".phj" replaced by "-ag.xml",
// so it lies beside the project and carries its name. Empty for an empty path.
inline constexpr std::string_view kGraphFileSuffix = "-ag.xml";
std::string graphFilePath(std::string_view projectPath);

}  // namespace vrx
