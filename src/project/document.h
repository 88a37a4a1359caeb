#pragma once
// The one project document of the application. It has three parts: the open project (parameters
// and records), the live values and device status of the instrument's status lines, and the
// connection state that the polling loop keeps between timer ticks. It reads and writes the
// project file (name + ".phj" in the data folder) and turns the instrument's data lines into
// records.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_lock.h"
#include "platform/problem.h"
#include "platform/turn_lock.h"
#include "records/load_report.h"
#include "records/records.h"
#include "records/reference_lookup.h"
#include "project/record_array.h"

namespace vrx {


// File results: 0 done, 1 cannot open or create, 2 bad format or short read, 3 write failed,
// 4 another program writes the file (its lock is held elsewhere).
enum ProjectFileResult : int { FileOk = 0, FileCannotOpen = 1, FileBadFormat = 2, FileWriteFailed = 3, FileLocked = 4 };

// How a project is opened: for writing (the program holds the project's lock until it closes it)
// or only to be read (no lock; a later save or append takes it then).
enum class ProjectAccess { Write, Read };

// View hints of UpdateAllViews.
enum ViewHint : int { HintRecords = 1, HintStatus = 2 };

inline constexpr std::string_view kProjectExtension = ".phj";

// What became of one downloaded record line.
struct AddDataResult {
    bool decoded = false;    // the line was a record line and was decoded
    int file = FileOk;       // ProjectFileResult of writing it to the project file
    std::size_t row = 0;     // where the record now is in records (when decoded and kept)
    bool resorted = false;   // the records were sorted again first: any row may have moved
    bool duplicate = false;  // the project held this measurement already: nothing was added
    // The record is in the document and on disk (added now, or there before).
    bool stored() const { return decoded && file == FileOk; }
    // The record was added now.
    bool added() const { return stored() && !duplicate; }
};

// What the polling loop keeps between its ticks about the instrument it talks to.
struct ConnectionState {
    bool online = false;           // connected, and the instrument answered the mode query
    bool synchronized = false;     // the project agrees with the instrument
    bool transferPending = false;  // the user asked to send this project to the instrument
    bool connecting = false;       // link search in progress
    std::int32_t connectTicks = 0;    // ticks since the link search began
    std::int32_t clockOffset = 0;     // PC clock minus instrument clock, seconds
    CalendarTime nextRecordTime;      // when the instrument takes its next record; zero until read
    char deviceId[32] = {};           // identification texts and versions of the "info" reply
    std::uint32_t deviceVersion = 0;  // a.b.c.d, a in the most significant byte
    char rthId[32] = {};
    std::uint32_t rthVersion = 0;
    std::int32_t recordsWaiting = 0;  // records the instrument holds after the project's last one
    std::int32_t pollState = 0;       // PollState
    std::int32_t pollTicks = 0;       // unsuccessful ticks in the current state
    std::int32_t pollLimit = 5;       // unsuccessful ticks before a link search
};

class CProjectDoc;

// Told of every record a document stored, once its project file holds it: the automatic publishing
// to a record store. Every program that stores records (the window, vrxtool's download, the network
// collection) announces them through its documents' AddData, so this is the one place to listen.
// Whatever the sink does, the record stays stored.
class StoredRecordSink {
public:
    virtual ~StoredRecordSink() = default;
    virtual void RecordStored(CProjectDoc& doc, const DataRecord& record) = 0;
};

class Settings;

// Where a document's projects live: the data folder their names are files of, and the settings file
// that keeps the template of new projects (the parameters saved last). Without a folder no project
// can be named (projectPath finds none); without a template store new projects start from the
// defaults and saving keeps no template.
struct ProjectHome {
    std::string folder;
    Settings* templates = nullptr;
};

class CProjectDoc {
public:
    // refs: the sensors and chambers databases (may be null: nothing is found).
    explicit CProjectDoc(const ReferenceLookup* refs = nullptr, ProjectHome home = {});

    // Called by UpdateAllViews with its hint when set (the window's views, a test's recorder).
    std::function<void(int hint)> onUpdateAllViews;
    // Told of every record AddData stored, with its row, so a table can insert just that row.
    std::function<void(const AddDataResult&)> onRecordAdded;
    // Told after onRecordAdded (may be null); not owned.
    StoredRecordSink* storedRecordSink = nullptr;

    // ---- the project: its parameters and records, kept in its file ----
    std::string nameCache;  // scratch for the project name
    ProjectParams params{};
    RecordArray records;  // resize(n) leaves new records unset; resize(n, DataRecord{}) zeroes them
    RecordTime firstTime{};  // year 0 when there are no records
    RecordTime lastTime{};

    // ---- the instrument chosen (Devices dialog, vrxtool's options) and the transport's last line ----
    InstrumentSelection selection;  // deviceName, deviceAddress, lastReceived

    // ---- live values: what the instrument's status lines say (the command set decodes them) ----
    DataRecord current{};
    DeviceStatus status{};

    // ---- the connection state: everyone reads it here; only the connection layer changes it,
    // through the ConnectionWriter it holds (connection/connection_writer.h) ----
    const ConnectionState& connection() const { return connection_; }

    // ---- operations ----
    // Closes the project: no records, parameters from the template of the project saved last; the
    // project's lock is given back.
    void reset();
    // ProjectFileResult; FileLocked when opened for writing while another program writes it.
    // report (when given) says which check failed, or how many bytes of a partial record were cut.
    // The records are put in time order once here (a file holds them in the order they came), so
    // lastTime is the newest record and each record added later is placed by a binary search.
    int load(const std::string& path, LoadReport* report = nullptr, ProjectAccess access = ProjectAccess::Write);
    int load(const std::string& path, ProjectAccess access, LoadReport* report = nullptr) {
        return load(path, report, access);
    }
    // Writes params and all records over the project file (through a temporary file). Takes the
    // project's lock first when the document does not hold it yet.
    int save();
    // Appends the last element of records to the project file; the lock as for save.
    int appendLast();

    // One downloaded record line (the text after "RECORD;", CR included): decoded, evaluated,
    // added in order and appended to the file. A measurement the project holds already
    // (SameMeasurement) is not stored again: the result says duplicate, with the row it has. When
    // the append fails (or no project is open) the record is not kept, so lastTime stays and the
    // next download asks for it again; the caller reports result.file.
    AddDataResult AddData(std::string_view line);
    // The row of a record that is the same measurement as `record`, if the project has one.
    std::optional<std::size_t> FindMeasurement(const DataRecord& record) const;
    // How many records are older than `time` (year to second).
    std::size_t RecordsBefore(const RecordTime& time) const;
    // One status line: decoded into current and status; evaluated while a project is open.
    int UpdateStatus(std::string_view line);

    std::string projectName() const;  // empty when no project is open
    bool hasProject() const { return !projectName().empty(); }
    // folder + "/" + name + ".phj"; nothing when the name could place the file outside the folder
    // (the caller words the refusal, e.g. with fileProblem(FileCannotOpen, name)) or there is no folder.
    static std::optional<std::string> projectPath(std::string_view folder, std::string_view name);
    // The data folder of this document's projects (its home's).
    const std::string& folder() const { return home_.folder; }
    // What a failed file result tells, with the path: 10007 cannot open, 10008 bad format, 10009
    // write failed; for FileLocked the refusal that names the program holding the project.
    [[nodiscard]] static Problem fileProblem(int code, const std::string& path);

    // The document's file; empty when no project is open.
    const std::string& path() const { return path_; }
    // Gives the document its file and title (a new project gets its path first, then is saved).
    // A lock held for another file is given back.
    void setPath(const std::string& path);
    // True while this document holds its project's lock.
    bool holdsLock() const { return lock_.held() && lock_.path() == path_; }

    // Tell the document that records were changed in place or rearranged (their order is checked
    // again at the next AddData).
    void recordsChanged() { recordsInOrder_ = false; }

    // The desktop program shares the document between the window and the thread that talks to the
    // instrument: whoever reads or changes it holds this lock; the link thread lets go of it while it
    // waits. Programs of one thread never take it.
    TurnLock& turn() const { return turn_; }

    const ReferenceLookup* references() const { return refs_; }
    void setReferences(const ReferenceLookup* refs) { refs_ = refs; }
    // Tells the views through onUpdateAllViews: HintRecords or HintStatus.
    void UpdateAllViews(int hint);

private:
    friend class ConnectionWriter;

    int appendRecord(const DataRecord& record);
    std::size_t placeNewestRecord();
    int takeLock();
    void updateTimeRange();

    ConnectionState connection_;
    mutable TurnLock turn_;
    std::string path_;
    FileLock lock_;
    bool recordsInOrder_ = true;
    const ReferenceLookup* refs_;
    ProjectHome home_;
};

}  // namespace vrx
