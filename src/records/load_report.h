#pragma once
// Why a file of the data folder did not load, as its loader found it: the check that failed and
// what it found, for the caller to print or show. Loaders keep their own results beside it.
#include <cstdint>
#include <string>

namespace vrx {

enum class LoadCheck : int {
    Loaded,             // nothing failed
    Missing,            // no such file
    Unreadable,         // it exists but cannot be read (detail: the system's reason)
    Empty,              // zero bytes
    ShortHead,          // shorter than its head
    WrongMagic,         // the head's magic number is another file's
    WrongVersion,       // detail: the version found
    CountBeyondFile,    // the head counts more entries than the file holds (detail: both numbers)
    NoEntries,          // the file holds none
    NotXml,             // detail: the parser's message and line
    NoChambersElement,  // no "chambers" element
    NoChamberElement,   // a "chambers" element without a "chamber" child
};

struct LoadReport {
    LoadCheck check = LoadCheck::Loaded;
    std::string detail;
    // A project file that loaded: the bytes of a trailing partial record that were left out.
    std::uint64_t bytesCut = 0;

    bool loaded() const { return check == LoadCheck::Loaded; }
    void fail(LoadCheck failed, std::string found = {}) {
        check = failed;
        detail = std::move(found);
    }
};

// The failed check in words ("the head counts 5 sensors, the file holds 4"); empty when loaded.
std::string loadReportText(const LoadReport& report);
// The warning for a loaded project file that had bytes cut; empty when none were.
std::string bytesCutText(const LoadReport& report);

// The report for a file that could not be read (readError: errno of the failed read): missing, or
// unreadable with the reason.
LoadReport unreadableFile(const std::string& path, int readError);

}  // namespace vrx
