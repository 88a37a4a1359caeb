#pragma once
// Projects on disk for the document benchmarks, in a data folder of their own.
#include <string>

namespace vrx::bench {

// A fresh data folder under the system's temporary folder, made the data folder of the run.
std::string useTemporaryDataDir();
// Writes a project file of `records` full-size records (times before 2026) and returns its path.
std::string writeProject(const std::string& name, int records);
// A full-size record line whose time is `second` seconds after 2026-01-01 00:00:00.
std::string recordLineAt(long second);
// Resident memory of the process, bytes.
long residentBytes();

}  // namespace vrx::bench
