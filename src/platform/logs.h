#pragma once
// The trace log "viridex.log" and the data log "log.csv" (previous: "log_1.csv") in the data folder.
// A Logs object keeps the once-per-run state of both; the process has a default one behind the free
// functions, and a component on a thread of its own can be handed another.
#include <cstdarg>
#include <mutex>
#include <string>

namespace vrx {

class Clock;

class Logs {
public:
    // clock: stamps the trace lines; nullptr means the process clock at the time of each line.
    explicit Logs(Clock* clock = nullptr) : clock_(clock) {}

    // Formatted trace line with the local-time prefix; only when Log/Debug was non-zero at the first call.
    void Trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void VTrace(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    // Hands one received line to the data log. 1 normally; 0 when this very call rotated the data log.
    int Data(const char* line);
    // Forget the once-per-run state so the settings are read again at the next call.
    void reset();
    // Nothing is written through this object from now on, whatever the settings say (a run that
    // must write no file).
    void silence() {
        const std::lock_guard<std::mutex> lock(mutex_);
        silent_ = true;
    }

private:
    Clock* clock_;
    std::mutex mutex_;  // the desktop program logs from its window and its link thread
    bool silent_ = false;
    struct TraceState {
        bool initialized = false;
        bool enabled = false;
        std::string path;
    } trace_;
    struct DataState {
        bool initialized = false;
        long long limit = 0;
        std::string path;
        std::string previousPath;
    } data_;
};

// The process's logs.
Logs& logs();

// Trace and data lines of the process's logs.
void TraceLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
int DataLog(const char* line);

// For tests: forget the once-per-run state of the process's logs.
void resetLogsForTest();

}  // namespace vrx
