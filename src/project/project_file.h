#pragma once
// The project file: a 2048-byte ProjectParams head ("EXPR", version 0x00030100) followed by
// 2048-byte DataRecord images, with no other framing. Results are ProjectFileResult codes.
#include <string>
#include <string_view>

#include "project/record_array.h"
#include "records/load_report.h"
#include "records/records.h"

namespace vrx {

// Reads the head into params and every whole record into records (one read into the array's
// storage); a trailing partial record is ignored. 1: cannot open; 2: short or foreign head, or a
// short read of the records (records then hold what was read, the rest zero). report (when given)
// names the check that failed, and for a file that loaded the bytes of a partial record left out.
int readProjectFile(const std::string& path, ProjectParams& params, RecordArray& records,
                    LoadReport* report = nullptr);
// The same reading, and the same checks, of a project file's bytes in memory.
int readProjectImage(std::string_view image, ProjectParams& params, RecordArray& records,
                     LoadReport* report = nullptr);

// The times of the first and the last whole record without reading the others (year 0 when the
// file has no records). 1: cannot open; 2: not a project file.
int readProjectSpan(const std::string& path, RecordTime& first, RecordTime& last);

// Writes the head and the records through the platform's safe replace (replaceFile), so the
// previous file stays whole when anything fails. 1: the temporary file cannot be created, or the
// path is not a regular file; 3: a write (or the rename) failed.
int writeProjectFile(const std::string& path, const ProjectParams& params, const RecordArray& records);

// Appends one record after the last whole record of the file, first cutting off a partial record
// that an interrupted append left behind. 1: cannot open; 2: the file is missing or has no valid head (nothing is
// written, the caller saves the whole project instead); 3: the write failed (the file is cut back
// to its whole records).
int appendProjectRecord(const std::string& path, const DataRecord& record);

}  // namespace vrx
