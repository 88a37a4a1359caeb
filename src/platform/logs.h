#pragma once
// The trace log "viridex.log" and the data log "log.csv" (previous: "log_1.csv") in the data folder.

namespace vrx {

// Formatted trace line with the local-time prefix; only when Log/Debug was non-zero at the first call of the run.
void TraceLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Hands one received line to the data log. 1 normally; 0 when this very call rotated the data log.
int DataLog(const char* line);

// For tests: forget the once-per-run state so the settings are read again at the next call.
void resetLogsForTest();

}  // namespace vrx
