#pragma once
// Projects on disk for the document benchmarks, in a data folder of their own.
#include <string>

namespace vrx::bench {

// A fresh data folder under the system's temporary folder, made the data folder of the run.
std::string useTemporaryDataDir();
// Writes a project file of `records` full-size records (times before 2026) and returns its path.
// The last `olderAtEnd` of them are older than all the others, as records recovered after a clock
// jump stand at the end of a file: the file is then not in time order.
std::string writeProject(const std::string& name, int records, int olderAtEnd = 0);
// A full-size record line whose time is `second` seconds after 2026-01-01 00:00:00 (or after
// `year`-01-01 00:00:00).
std::string recordLineAt(long second, int year = 2026);
// Resident memory of the process, bytes.
long residentBytes();

}  // namespace vrx::bench
