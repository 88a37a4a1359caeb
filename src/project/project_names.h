#pragma once
// Project names become file names in the data folder; names also arrive from the instrument during
// synchronization, so a name that would place the file anywhere else is refused.
#include <string_view>

namespace vrx {

// False for an empty name, one containing "/", "\" or a NUL, and one starting with "." (which
// covers "." and ".."): such a name never forms a path.
bool isSafeProjectName(std::string_view name);

}  // namespace vrx
