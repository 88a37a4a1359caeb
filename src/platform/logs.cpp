#include "platform/logs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/c_number.h"
#include "platform/clock.h"
#include "platform/data_dir.h"
#include "platform/settings.h"

namespace vrx {
namespace {

constexpr std::size_t kMessageBufferSize = 4096;
constexpr int kDefaultDataLogLimit = 52428800;

// One line is one open-append-close, with other writers kept out meanwhile; a file that cannot be
// opened or is held by another writer loses the line. Returns the file's length afterwards, or -1.
long long appendLine(const std::string& path, const std::string& line) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    long long length = -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        std::size_t done = 0;
        while (done < line.size()) {
            ssize_t n = ::write(fd, line.data() + done, line.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += std::size_t(n);
        }
        struct stat st {};
        if (::fstat(fd, &st) == 0) length = st.st_size;
    }
    ::close(fd);
    return length;
}

// Trace messages may carry numbers; the file is always written in the C locale.
void formatInCLocale(char* buffer, std::size_t size, const char* format, va_list args) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const locale_t previous = uselocale(cLocale);
    std::vsnprintf(buffer, size, format, args);  // cuts a longer message to the buffer
    uselocale(previous);
}

// One trace line: the local-time prefix, the message without a closing CR, CR LF.
void traceLine(Clock& clock, const std::string& path, const char* format, va_list args) {
    char message[kMessageBufferSize];
    formatInCLocale(message, sizeof message, format, args);
    std::size_t length = std::strlen(message);
    if (length > 0 && message[length - 1] == '\r') message[--length] = '\0';

    const LocalTime t = clock.Local();
    char stamp[64];
    csnprintf(stamp, sizeof stamp, "%02d.%02d.%04d %02d:%02d:%02d.%03d - ", t.day, t.month, t.year, t.hour,
                  t.minute, t.second, t.millisecond);
    std::string line = stamp;
    line.append(message, length);
    line += "\r\n";
    appendLine(path, line);
}

}  // namespace

void Logs::Trace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    VTrace(format, args);
    va_end(args);
}

void Logs::VTrace(const char* format, va_list args) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (silent_) return;
    if (!trace_.initialized) {
        trace_.enabled = settings().GetInt("Log", "Debug", 0) != 0;
        if (trace_.enabled) trace_.path = dataPath("viridex.log");
        trace_.initialized = true;
    }
    if (!trace_.enabled) return;
    traceLine(clock_ ? *clock_ : clock(), trace_.path, format, args);
}

int Logs::Data(const char* line) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (silent_) return 1;
    if (!data_.initialized) {
        data_.limit = settings().GetInt("Log", "Size", kDefaultDataLogLimit);
        data_.path = dataPath("log.csv");
        data_.previousPath = dataPath("log_1.csv");
        data_.initialized = true;
    }
    if (std::strncmp(line, "DATA;", 5) != 0) return 1;

    std::string entry = line + 5;
    if (!entry.empty() && entry.back() == '\r') entry.pop_back();
    entry += "\r\n";
    const long long length = appendLine(data_.path, entry);
    if (length < 0 || length <= data_.limit) return 1;

    // rename() replaces the previous log by itself; the explicit delete mirrors the rotation's steps
    // and its failure is harmless. Only a rename that happened counts as a rotation, so a log that
    // cannot be renamed (no rights, locked) keeps growing instead of asking for full data every line.
    std::remove(data_.previousPath.c_str());
    if (std::rename(data_.path.c_str(), data_.previousPath.c_str()) != 0) return 1;
    data_.initialized = false;
    return 0;
}

void Logs::reset() {
    const std::lock_guard<std::mutex> lock(mutex_);
    trace_ = TraceState{};
    data_ = DataState{};
}

Logs& logs() {
    static Logs processLogs;
    return processLogs;
}

void TraceLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    logs().VTrace(format, args);
    va_end(args);
}

int DataLog(const char* line) { return logs().Data(line); }

void resetLogsForTest() { logs().reset(); }

}  // namespace vrx
