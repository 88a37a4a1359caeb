#pragma once
// Whole-file rewrites go to a temporary file in the same folder, are flushed to disk and renamed
// over the old file, so a crash or a full disk never leaves half a file.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vrx {

// Where a writer puts the new content. Each write writes all it is given or fails.
class FileOut {
public:
    explicit FileOut(int fd) : fd_(fd) {}
    bool Write(const void* data, std::size_t size);
    bool Write(std::string_view text) { return Write(text.data(), text.size()); }

private:
    int fd_;
};

// Writes the whole new content; false stops the replace.
using FileWriter = std::function<bool(FileOut&)>;

enum class ReplaceResult {
    Done,
    CannotCreate,  // no temporary file beside the target, or the target is not a regular file
    WriteFailed,   // the writer, a write, the flush or the rename failed
};

// Replaces the file at `path` with what `writer` writes. The new file keeps the old one's
// permissions (else the usual ones for a new file). When `path` is a symbolic link, the file it
// leads to is replaced and the link stays. On failure the old file is untouched and no temporary
// file is left behind. Something other than a regular file (a device, a FIFO, a folder) is never
// replaced.
ReplaceResult replaceFile(const std::string& path, const FileWriter& writer);

// True when `path` now holds exactly `content`; as above otherwise.
bool replaceFile(const std::string& path, std::string_view content);

// Reads a whole file; false when it cannot be opened or read.
bool readFile(const std::string& path, std::string& content);

}  // namespace vrx
