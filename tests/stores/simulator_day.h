#pragma once
// A day of the simulator's records in a data folder: the in-process instrument (the fake clock at
// 2026-06-15 00:00, a record every 10 minutes since the day before), synchronized and downloaded by
// the polling loop as the program does, so that the folder holds "Field 1.phj" with 144 records and
// the sensors and chambers databases the synchronization wrote.
#include <cstddef>
#include <string>

namespace vrx::test {

inline constexpr const char* kDayProject = "Field 1";
inline constexpr int kDayRecords = 144;

// Writes the files into `folder`; false (with a GTest failure) when the download did not finish.
bool writeSimulatorDay(const std::string& folder);

// The day's project file `dayFile` (its bytes) written to `project` cut to its first `records` records:
// the project as it was before the others came.
bool writeFirstRecords(const std::string& project, const std::string& dayFile, std::size_t records);
// The whole day written again, with one record more: measured at the time of record `twin`, with
// another CO2 value in chamber 1.
bool writeDayAndATwin(const std::string& project, const std::string& dayFile, std::size_t twin);

}  // namespace vrx::test
