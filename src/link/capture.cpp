/*
 * Records a serial session in a file while passing the calls through to the real device.
 * CaptureFile::Open checks and locks the file and writes the session's header line; after that
 * CaptureFile::Write appends one line per event. CaptureDevice gathers bytes in sent_ and
 * received_ and turns them into events when a line ends or the direction changes. It flushes what
 * it holds before it writes another kind of event, so the events stand in the order they happened.
 * The file object must outlive the device, whose destructor still writes to it.
 */
#include "link/capture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <locale.h>

#include <cerrno>
#include <cstring>

#include "platform/data_dir.h"
#include "platform/text_ids.h"

namespace vrx {
namespace {

// The program goes on without a capture: a warning.
Problem refusal(int id, const std::string& path, int error = 0) {
    // Error 0 means no system error lies behind the refusal, so the message gets the path alone.
    if (error == 0) return Problem(id, Severity::Warning, {path});
    return Problem(id, Severity::Warning, {path, std::strerror(error)});
}

// A failure as the capture keeps it: the same words whatever the user's language, and the errno's name.
std::string errorText(int error) {
    // Made once, at the first failure, and kept for the life of the program. If it cannot be made,
    // strerror below answers in the current locale.
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
    const char* name = ::strerrorname_np(error);
    return std::string(c != locale_t(0) ? ::strerror_l(error, c) : std::strerror(error)) + " (" +
           (name != nullptr ? name : std::to_string(error)) + ")";
}

bool writeAll(int fd, std::string_view bytes, int& error) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that takes nothing sets no errno, so it is reported as a full disk.
            error = n < 0 ? errno : ENOSPC;
            return false;
        }
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

}  // namespace

Result<std::unique_ptr<CaptureFile>> CaptureFile::Open(const std::string& path, std::string_view program, Clock& clock) {
    if (path.empty() || path == "-") return refusal(text_id::kCaptureNeedsFile, path);
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) {
        // A device, a pipe or a folder is never opened: a serial port would even raise its DTR.
        if (!S_ISREG(st.st_mode)) return refusal(text_id::kCaptureNotRegular, path);
    } else if (errno != ENOENT) {
        // Only a missing file gets past this point, because open below makes it.
        return refusal(text_id::kCaptureCannotWrite, path, errno);
    }
    if (isDataFolderFile(path)) return refusal(text_id::kCaptureDataFolderFile, path);

    // O_APPEND puts each line at the end of the file, and reading is needed for the check of the
    // file's head. O_NONBLOCK keeps open from waiting should the path have become a pipe since
    // stat. O_CLOEXEC keeps a child program from inheriting the descriptor and, with it, the lock.
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return refusal(text_id::kCaptureCannotWrite, path, errno);
    auto refuse = [&](Problem problem) {
        ::close(fd);
        return problem;
    };
    // Checked again on the descriptor itself, since another file may have taken the path after
    // stat. This also fills in the size used below.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return refuse(refusal(text_id::kCaptureNotRegular, path));
    // Two programs capturing into one file would mix their sessions line by line.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return refuse(refusal(text_id::kCaptureInUse, path));
    int error = 0;
    if (st.st_size > 0) {
        char head[64];
        const ssize_t n = ::pread(fd, head, sizeof head, 0);
        if (n <= 0 || !LooksLikeCapture(std::string_view(head, std::size_t(n))))
            return refuse(refusal(text_id::kCaptureNotACapture, path));
        // A session its program left in the middle of a line: the new one starts on a line of its own.
        char last = '\n';
        if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n' && !writeAll(fd, "\n", error))
            return refuse(refusal(text_id::kCaptureCannotWrite, path, error));
    }
    const LocalTime local = clock.Local();
    const CaptureStart start{local.year, local.month,  local.day,  local.hour,
                             local.minute, local.second, local.millisecond, clock.Now()};
    // From here the object owns fd and its destructor closes it. The failure below therefore
    // returns refusal and not refuse, which would close fd a second time.
    std::unique_ptr<CaptureFile> file(new CaptureFile(fd, path, clock));
    if (!writeAll(fd, CaptureHeaderLine(start, program), error))
        return refusal(text_id::kCaptureCannotWrite, path, error);
    return file;
}

CaptureFile::CaptureFile(int fd, std::string path, Clock& clock)
    : fd_(fd), path_(std::move(path)), clock_(clock), startMs_(clock.TickMs()) {}

CaptureFile::~CaptureFile() {
    if (fd_ >= 0) ::close(fd_);
}

// Times are stored relative to startMs_: with a start at 5000, tick 17345 is written as 12.345,
// and a tick before the start as 0. The first failed write sets stopped_ and ends the capture,
// while the serial session goes on. Nothing is thrown, so the caller learns of it from stopped().
void CaptureFile::Write(std::uint64_t tickMs, CaptureKind kind, std::string_view data) {
    if (stopped_) return;
    int error = 0;
    // One write a line: what is on the file is whole lines, whatever ends the program.
    if (!writeAll(fd_, CaptureEventLine(tickMs > startMs_ ? tickMs - startMs_ : 0, kind, data), error))
        stopped_ = Problem(text_id::kCaptureStopped, Severity::Warning, {path_, std::strerror(error)});
}

// ---- the device ----

CaptureDevice::~CaptureDevice() { Flush(); }

// At most one of the two buffers holds bytes, because Read flushes the sent ones first and Write
// the received ones. The order of these calls therefore cannot swap events.
void CaptureDevice::Flush() {
    FlushSent();
    FlushReceived();
}

void CaptureDevice::FlushSent() {
    if (sent_.empty()) return;
    file_.Write(sentMs_, CaptureKind::Sent, sent_);
    sent_.clear();
}

void CaptureDevice::FlushReceived() {
    if (received_.empty()) return;
    file_.Write(receivedMs_, CaptureKind::Received, received_);
    received_.clear();
}

// The gathered bytes go out first, so the error stands after them. Its text reads like "read:
// Input/output error (EIO)".
void CaptureDevice::Failed(std::string_view operation, int error) {
    Flush();
    file_.Write(file_.clock().TickMs(), CaptureKind::Error, std::string(operation) + ": " + errorText(error));
}

void CaptureDevice::Open(int portNo, unsigned baud, int parity, int dataBits, int stopBits, int flow, bool overlapped) {
    Flush();
    const std::string path = inner_.DevicePath(portNo);
    try {
        inner_.Open(portNo, baud, parity, dataBits, stopBits, flow, overlapped);
    } catch (const CSerialException& e) {
        Failed("open " + path, e.errorCode);
        // Thrown on after it is noted, so the caller sees the same failure as without a capture.
        throw;
    }
    file_.Write(file_.clock().TickMs(), CaptureKind::Open, path);
}

int CaptureDevice::Close() {
    Flush();
    const int result = inner_.Close();
    if (result != -1) file_.Write(file_.clock().TickMs(), CaptureKind::Close, {});
    return result;
}

std::size_t CaptureDevice::Read(void* buffer, std::size_t count) {
    FlushSent();
    std::size_t n = 0;
    try {
        n = inner_.Read(buffer, count);
    } catch (const CSerialException& e) {
        Failed("read", e.errorCode);
        throw;
    }
    const std::uint64_t now = file_.clock().TickMs();
    if (n == 0) {
        FlushReceived();  // the line stayed quiet for the whole read time-out
        return 0;
    }
    // The gap runs from the return of the last read that brought bytes. With bytes at 1000 ms,
    // more at 1030 join the same event, while more at 1060 start a new one.
    if (!received_.empty() && now - lastByteMs_ >= kCaptureQuietMs) FlushReceived();
    lastByteMs_ = now;
    const char* bytes = static_cast<const char*>(buffer);
    for (std::size_t i = 0; i < n; ++i) {
        // An event carries the time of its first byte, taken when the read that brought it
        // returned. From "AB", CR, "CD" the first three bytes are written at once and "CD" waits.
        if (received_.empty()) receivedMs_ = now;
        received_ += bytes[i];
        if (bytes[i] == '\r') FlushReceived();
    }
    return n;
}

std::size_t CaptureDevice::Write(const void* buffer, std::size_t count) {
    FlushReceived();
    std::size_t written = 0;
    try {
        written = inner_.Write(buffer, count);
    } catch (const CSerialException& e) {
        Failed("write", e.errorCode);
        throw;
    }
    const std::uint64_t now = file_.clock().TickMs();
    const char* bytes = static_cast<const char*>(buffer);
    // Only the bytes the device reports as written are captured. sent_ lives on between calls, so
    // a line or a "+++" sent one byte at a time still makes one event. "+++" must be all that is
    // gathered: in "a+++" it does not end the event.
    for (std::size_t i = 0; i < written; ++i) {
        if (sent_.empty()) sentMs_ = now;
        sent_ += bytes[i];
        // A line ends with its CR; the modem's escape "+++" has none and is a line of its own.
        if (bytes[i] == '\r' || sent_ == "+++") FlushSent();
    }
    return written;
}

void CaptureDevice::SetDTR() {
    Flush();
    try {
        inner_.SetDTR();
    } catch (const CSerialException& e) {
        Failed("dtr on", e.errorCode);
        throw;
    }
    file_.Write(file_.clock().TickMs(), CaptureKind::Dtr, "on");
}

bool CaptureDevice::HungUp() {
    if (!inner_.HungUp()) return false;
    // A hang-up brings no errno with it, so EIO is written in its place.
    Failed("hang-up", EIO);
    return true;
}

void CaptureDevice::ClearDTR() {
    Flush();
    try {
        inner_.ClearDTR();
    } catch (const CSerialException& e) {
        Failed("dtr off", e.errorCode);
        throw;
    }
    file_.Write(file_.clock().TickMs(), CaptureKind::Dtr, "off");
}

}  // namespace vrx
