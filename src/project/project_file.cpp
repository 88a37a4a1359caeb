/*
 * Reads, writes and extends project files. Head and records are plain struct images, so every
 * position and count is worked out from the file's size. The file reader and the in-memory reader
 * share one set of head checks and one record count, and so accept the same bytes; the span reader
 * and the append only need a yes or no about the head. A full write replaces the file through
 * replaceFile, while an append changes it in place and cuts it back when the write fails.
 */
#include "project/project_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "platform/c_number.h"
#include "platform/safe_file.h"
#include "project/document.h"

namespace vrx {
namespace {

// Signed like st_size, so a size below the head's compares correctly; the unsigned code casts them
// first.
constexpr off_t kHeadSize = sizeof(ProjectParams);
constexpr off_t kRecordSize = sizeof(DataRecord);

// Owns one descriptor and closes it on every return path. It can take the result of a failed open
// directly, as a negative number is never closed by the destructor. Copying is ruled out because a
// second owner would close the same number again, perhaps after the system had given it to another
// file.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now, so that a failing close (a delayed write error) can be seen.
    bool close() {
        const int fd = fd_;
        // Cleared before the close, so the destructor does not close the number a second time,
        // even when this close fails.
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Reads up to size bytes, continuing after partial reads; the number of bytes read.
std::size_t readFully(int fd, void* data, std::size_t size) {
    auto* p = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // End of file (0) and an error both end the loop; callers notice either by comparing the
        // count with what they asked for.
        if (n <= 0) break;
        done += std::size_t(n);
    }
    return done;
}

// Writes at an explicit offset, so the descriptor's own position does not matter. On false, some
// of the bytes may already be in the file, and the caller has to cut them off.
bool writeFully(int fd, const void* data, std::size_t size, off_t offset) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, p, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        offset += n;
        size -= std::size_t(n);
    }
    return true;
}

// The same magic and version test as checkProjectHead, for callers that have no report to fill.
bool projectHead(const ProjectParams& params) {
    return params.magic == kProjectMagic && params.version == kProjectVersion;
}

// The checks of a project file of `size` bytes whose first headBytes bytes (at most a head's) are
// in params; for a file that passes them, the bytes of a trailing partial record go to the report.
int checkProjectHead(const ProjectParams& params, std::size_t headBytes, std::uint64_t size, LoadReport& r) {
    // The order matters: with no bytes or too few, params is unfilled or only partly filled, so
    // its magic and version may be looked at only after both length checks.
    if (size == 0) {
        r.fail(LoadCheck::Empty);
        return FileBadFormat;
    }
    if (headBytes != sizeof params) {
        r.fail(LoadCheck::ShortHead);
        return FileBadFormat;
    }
    if (params.magic != kProjectMagic) {
        r.fail(LoadCheck::WrongMagic);
        return FileBadFormat;
    }
    if (params.version != kProjectVersion) {
        r.fail(LoadCheck::WrongVersion, cformat("0x%08x (this program reads 0x%08x)", params.version, kProjectVersion));
        return FileBadFormat;
    }
    // For 8292 bytes: 8292 - 2048 = 6244, which is three records of 2048 and 100 bytes over, so
    // bytesCut is 100 and wholeRecords gives 3. The subtraction is unsigned and would wrap for a
    // size below the head's.
    r.bytesCut = (size - std::uint64_t(kHeadSize)) % std::uint64_t(kRecordSize);
    return FileOk;
}

// The whole records of a file of `size` bytes that has a head.
std::size_t wholeRecords(std::uint64_t size) { return std::size_t((size - std::uint64_t(kHeadSize)) / std::uint64_t(kRecordSize)); }

// An array of count records, left unfilled for the caller to fill.
RecordArray recordsFor(std::size_t count) {
    RecordArray records;
    // Reserved before the resize, so that recordCapacityFor sets the capacity and not the array's
    // own growth.
    records.reserve(recordCapacityFor(count));
    records.resize(count);
    return records;
}

}  // namespace

// When the head is refused, records keeps its former content, but params may already hold the
// refused bytes.
int readProjectFile(const std::string& path, ProjectParams& params, RecordArray& records, LoadReport* report) {
    LoadReport scratch;
    LoadReport& r = report ? *report : scratch;
    r = LoadReport{};
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        // Nothing after the open has made another system call, so errno still holds its reason.
        r = unreadableFile(path, errno);
        return FileCannotOpen;
    }
    struct stat st{};
    // A directory can be opened for reading too, and st_size is a byte count to rely on only for a
    // regular file. Asking the descriptor and not the path means that the file checked is the file
    // read.
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        r.fail(LoadCheck::Unreadable, "not a regular file");
        return FileCannotOpen;
    }
    const auto size = std::uint64_t(st.st_size);
    const std::size_t headBytes = size == 0 ? 0 : readFully(file.get(), &params, sizeof params);
    if (const int checked = checkProjectHead(params, headBytes, size, r); checked != FileOk) return checked;

    const std::size_t count = wholeRecords(size);
    records = recordsFor(count);
    // The head read left the position at the first record, so no seek is needed. The count comes
    // from the size taken above; bytes added to the file since then are not read.
    const std::size_t bytes = count * sizeof(DataRecord);
    const std::size_t got = readFully(file.get(), records.data(), bytes);
    if (got != bytes) {
        // recordsFor left the storage unfilled, so what the read did not reach is zeroed. With
        // three records (6144 bytes) and 5000 bytes read, the last 1144 become zero; the array
        // keeps its three records.
        std::memset(reinterpret_cast<char*>(records.data()) + got, 0, bytes - got);
        r.fail(LoadCheck::Unreadable, "the file ended while its records were read");
        return FileBadFormat;
    }
    return FileOk;
}

int readProjectImage(std::string_view image, ProjectParams& params, RecordArray& records, LoadReport* report) {
    LoadReport scratch;
    LoadReport& r = report ? *report : scratch;
    r = LoadReport{};
    // A short image is copied only as far as it goes; checkProjectHead then refuses it by this
    // count.
    const std::size_t headBytes = std::min(image.size(), sizeof params);
    if (headBytes > 0) std::memcpy(&params, image.data(), headBytes);
    if (const int checked = checkProjectHead(params, headBytes, image.size(), r); checked != FileOk) return checked;
    const std::size_t count = wholeRecords(image.size());
    records = recordsFor(count);
    // An empty array may have no storage, and memcpy needs valid pointers even for zero bytes.
    if (count > 0) std::memcpy(records.data(), image.data() + sizeof params, count * sizeof(DataRecord));
    return FileOk;
}

int readProjectSpan(const std::string& path, RecordTime& first, RecordTime& last) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return FileCannotOpen;
    struct stat st{};
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return FileCannotOpen;
    ProjectParams head;
    if (readFully(file.get(), &head, sizeof head) != sizeof head || !projectHead(head)) return FileBadFormat;
    // Set only after the head has passed, so a refused file leaves the caller's values alone, and
    // a file without records returns zeroed times.
    first = RecordTime{};
    last = RecordTime{};
    const off_t count = (st.st_size - kHeadSize) / kRecordSize;
    if (count == 0) return FileOk;
    // A record begins with its time, so reading at a record's start is enough. With three records
    // the last starts at 2048 + 2 * 2048 = 6144; with one record both reads use the same offset.
    if (::pread(file.get(), &first, sizeof first, kHeadSize) != ssize_t(sizeof first) ||
        ::pread(file.get(), &last, sizeof last, kHeadSize + (count - 1) * kRecordSize) != ssize_t(sizeof last)) {
        return FileBadFormat;
    }
    return FileOk;
}

int writeProjectFile(const std::string& path, const ProjectParams& params, const RecordArray& records) {
    const ReplaceResult result = replaceFile(path, [&](FileOut& out) {
        return out.Write(&params, sizeof params) && out.Write(records.data(), records.size() * sizeof(DataRecord));
    });
    // WriteFailed leaves the switch for the return below. Without a default, a compiler can warn
    // when a new result is not handled.
    switch (result) {
    case ReplaceResult::Done: return FileOk;
    case ReplaceResult::CannotCreate: return FileCannotOpen;
    case ReplaceResult::WriteFailed: break;
    }
    return FileWriteFailed;
}

int appendProjectRecord(const std::string& path, const DataRecord& record) {
    FileDescriptor file(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (file.get() < 0) return errno == ENOENT ? FileBadFormat : FileCannotOpen;
    struct stat st{};
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return FileCannotOpen;

    ProjectParams head;
    // The size test also keeps the subtraction below from going negative.
    if (st.st_size < kHeadSize || ::pread(file.get(), &head, sizeof head, 0) != kHeadSize || !projectHead(head)) {
        return FileBadFormat;
    }
    // The integer division drops the partial record: 8292 bytes give 2048 + 3 * 2048 = 8192, where
    // the new record then starts.
    const off_t wholeEnd = kHeadSize + (st.st_size - kHeadSize) / kRecordSize * kRecordSize;
    if (wholeEnd != st.st_size && ::ftruncate(file.get(), wholeEnd) != 0) return FileWriteFailed;
    if (!writeFully(file.get(), &record, sizeof record, wholeEnd)) {
        // Never leave part of a record behind: the next append would be misaligned.
        // Should this fail as well, the next append cuts the tail off.
        [[maybe_unused]] const int cut = ::ftruncate(file.get(), wholeEnd);
        return FileWriteFailed;
    }
    // Closed by hand because the destructor would discard the result.
    return file.close() ? FileOk : FileWriteFailed;
}

}  // namespace vrx
