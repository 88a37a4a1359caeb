#pragma once
// Whole-file rewrites go to a temporary file in the same folder, are flushed to disk and renamed
// over the old file, so a crash or a full disk never leaves half a file.
#include <cstddef>
#include <string>
#include <string_view>

namespace vrx {

// Returns true when `path` now holds exactly `content`; on failure the old file is untouched
// and no temporary file is left behind.
bool replaceFile(const std::string& path, std::string_view content);

// Reads a whole file; false when it cannot be opened or read.
bool readFile(const std::string& path, std::string& content);

}  // namespace vrx
