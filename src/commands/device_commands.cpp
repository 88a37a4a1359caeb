/*
 * Runs the instrument's operations over the packet link: command text comes from the line
 * builders, replies go to the parsers, and results land in the caller's variables or the project
 * document. Questions go through query, which returns a pointer into the caller's Reply, so that
 * buffer must outlive the pointer. Settings wait for a confirmation, while sensor and chamber
 * definitions are content with any reply. Record counts are picked out of a run of incoming lines
 * instead of a single answer. GetData refreshes the live status, refuses to run inside itself and
 * leaves what changed in lastStatusChange.
 */
#include "commands/device_commands.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "commands/command_lines.h"
#include "commands/reply_parsing.h"
#include "platform/c_number.h"
#include "platform/clock.h"
#include "records/record_cells.h"
#include "records/sensor_ids.h"

namespace vrx {
namespace {

constexpr int kQueryAttempts = 3;
constexpr unsigned kModeWaitMs = 2000;
constexpr unsigned kClockWaitMs = 1000;
constexpr unsigned kRecordRequestWaitMs = 300;
constexpr unsigned kShortWaitMs = 100;
constexpr int kCountLines = 15;
constexpr int kCheckRecordsTries = 3;
// Key lengths for FindReplyData, which uppercases the command and cuts it there: "record;s" cut to
// 6 matches any RECORD line, at 8 only the answer to a selection.
constexpr int kRecordKey = 6;          // RECORD
constexpr int kRecordSelectionKey = 8;  // RECORD;S
constexpr int kDataKey = 4;            // DATA

// Clears dataBusy however GetData leaves.
class BusyScope {
public:
    explicit BusyScope(int& flag) : flag_(flag) { flag_ = 1; }
    ~BusyScope() { flag_ = 0; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    int& flag_;
};

// A record that has no pump flag reads as 0, so GetData can compare before and after without a
// null check.
std::int32_t pumpFlag(const DataRecord& r) {
    const std::int32_t* flag = flagAddress(r, FlagPump);
    return flag ? *flag : 0;
}

}  // namespace

CDeviceCommands::CDeviceCommands(CPacketLink& link, CProjectDoc& document, Clock& clock)
    : link_(link), document_(document), clock_(clock) {
    // Only a mark: sending from here would start an exchange inside the one that received the line,
    // and during a records download its reply would swallow a streamed record.
    link_.onDataLogRotated = [this] { fullDataRequested_ = true; };
}

// The callback captures this, so it must be gone before the object is. The link therefore has to
// outlive this object.
CDeviceCommands::~CDeviceCommands() { link_.onDataLogRotated = nullptr; }

// On success the pointer stands just behind the key and its ";": for "info\r" the key is INFO, and
// "INFO;abc" yields "abc". A key without a following ";" counts as no answer.
const char* CDeviceCommands::query(const std::string& command, Reply& reply) {
    if (!link_.Transact(command.c_str(), reply.text, kQueryAttempts, nullptr)) return nullptr;
    const char* data = reply.text;
    return FindReplyData(data, command.c_str()) ? data : nullptr;
}

bool CDeviceCommands::confirmed(const std::string& command, unsigned waitMs) {
    return bool(link_.SendChecked(command.c_str(), waitMs));
}

// The line may reach the instrument twice, so this suits commands that set a state, such as mode
// and monitor, not ones that add up. No second try is made once the link reports the device gone.
bool CDeviceCommands::confirmedTwice(const std::string& command, unsigned waitMs) {
    return confirmed(command, waitMs) || (!link_.deviceGone() && confirmed(command, waitMs));
}

// True means only that a reply arrived; its text is not examined.
bool CDeviceCommands::acceptedByAnyReply(const std::string& command) {
    Reply reply;
    return bool(link_.Transact(command.c_str(), reply.text, kQueryAttempts, nullptr));
}

// ---- identification, mode and clock ----

bool CDeviceCommands::SetMonitor(int n) { return confirmedTwice(MonitorLine(n), kModeWaitMs); }

bool CDeviceCommands::GetInfo(char* out, std::size_t capacity) {
    if (out == nullptr || capacity == 0) return false;
    Reply reply;
    const char* data = query("info\r", reply);
    if (data == nullptr) return false;
    // One place is kept for the terminator: with capacity 8, at most 7 characters are copied.
    std::size_t n = strnlen(data, capacity - 1);
    std::memcpy(out, data, n);
    out[n] = '\0';
    return true;
}

bool CDeviceCommands::GetMode(int& mode) {
    Reply reply;
    const char* data = query("mode\r", reply);
    if (data == nullptr) return false;
    int value = MatchOperatingMode(data);
    // An unknown keyword gives -1; the caller's mode then keeps its value.
    if (value < 0) return false;
    mode = value;
    return true;
}

bool CDeviceCommands::SetMode(int mode) { return confirmedTwice(ModeLine(mode), kModeWaitMs); }

bool CDeviceCommands::SetClock() {
    confirmed(ClockLine(clock_.Local()), kClockWaitMs);
    return true;  // the polling loop goes on whether or not the instrument confirmed
}

bool CDeviceCommands::GetClock(CalendarTime& out) {
    Reply reply;
    const char* data = query("time\r", reply);
    return data != nullptr && ParseDateTime(data, out);
}

bool CDeviceCommands::GetNextRecordTime(CalendarTime& out) {
    Reply reply;
    const char* data = query("record;time\r", reply);
    return data != nullptr && ParseDateTime(data, out);
}

// ---- project ----

bool CDeviceCommands::GetProjectId(char (&out)[32]) {
    Reply reply;
    const char* data = query("project;id\r", reply);
    // A name that does not fit is refused, not cut: 31 characters pass, 32 fail.
    return data != nullptr && ExtractQuoted(out, data, sizeof out);
}

bool CDeviceCommands::SetProjectId() {
    auto line = ProjectIdLine(document_.projectName());
    return line && confirmed(*line, kShortWaitMs);
}

bool CDeviceCommands::GetConfigTime(RecordTime& out) {
    Reply reply;
    const char* data = query("cfgtime\r", reply);
    return data != nullptr && ParseConfigTime(data, out);
}

bool CDeviceCommands::GetPeriod(int index, int& first, int& interval) {
    Reply reply;
    const char* data = query(PeriodQueryLine(index), reply);
    // The interval is optional in the reply: "10;60" sets both, while "10" sets first, leaves
    // interval as the caller had it and still returns true.
    return data != nullptr && ParsePeriod(data, first, interval);
}

bool CDeviceCommands::SetPeriod(const ProjectParams& params, int index) {
    return confirmed(PeriodLine(params, index), kShortWaitMs);
}

bool CDeviceCommands::GetExactTime(ProjectParams& params) {
    Reply reply;
    const char* data = query("project;f;exact\r", reply);
    if (data == nullptr) return false;
    // Any text other than one beginning with ON counts as off.
    params.exactTime = std::strncmp(data, "ON", 2) == 0 ? 1 : 0;
    return true;
}

bool CDeviceCommands::SetExactTime(const ProjectParams& params) {
    return confirmed(ExactTimeLine(params), kShortWaitMs);
}

void CDeviceCommands::ClearSensors() {
    if (confirmed("sensor;clear\r", kShortWaitMs)) confirmed("project;id;\"\"\r", kShortWaitMs);
}

// ---- sensors and chambers ----

bool CDeviceCommands::ReadSensor(SensorDef& out, int slot) {
    Reply reply;
    // Slots count from 0 here and from 1 on the line: slot 0 asks "sensor;1".
    const char* data = query(cformat("sensor;%d\r", slot + 1), reply);
    // Fields are stored as they are parsed, so after false `out` may be partly overwritten.
    return data != nullptr && ParseSensorLine(out, data);
}

bool CDeviceCommands::WriteSensor(const SensorDef* def, int slot) {
    if (def != nullptr) {
        // The length is bounded because the id may fill its field without a terminator. An empty
        // id falls through to the default line, just like nullptr.
        std::string_view id(def->id, strnlen(def->id, sizeof def->id));
        // The instrument decides these slots itself.
        if (id == kPlugAndPlay || id.starts_with('=')) return true;
        if (!id.empty()) {
            auto line = SensorDefinitionLine(*def, slot);
            return line && acceptedByAnyReply(*line);
        }
    }
    return confirmed(SensorDefaultLine(slot), kShortWaitMs);
}

bool CDeviceCommands::ReadChamber(ChamberDef& out, int chamber, ProjectParams& params) {
    Reply reply;
    const char* data = query(cformat("chamber;%d\r", chamber + 1), reply);
    // Besides `out` this writes the chamber's cover in params, and in the long form its LT-LC
    // input; after false either may be partly updated.
    return data != nullptr && ParseChamberLine(out, chamber, params, data, document_.connection().deviceVersion);
}

bool CDeviceCommands::WriteChamber(const ChamberDef* def, int chamber, const ProjectParams& params) {
    if (def == nullptr || def->name[0] == '\0')
        return confirmed(ChamberDefaultLine(chamber, document_.connection().deviceVersion), kShortWaitMs);
    auto line = ChamberDefinitionLine(*def, chamber, params, document_.connection().deviceVersion);
    return line && acceptedByAnyReply(*line);
}

// ---- records ----

bool CDeviceCommands::ReadRecordCount(int& count, int keyLength) {
    Reply reply;
    for (int line = 0; line < kCountLines; ++line) {
        // Emptied first so that a missed line cannot be taken for the previous one.
        reply.text[0] = '\0';
        // A missed line is simply not the count; a device that is gone sends none.
        if (link_.RecvPacket(reply.text).gone()) return false;
        const char* data = reply.text;
        bool complete = FindReplyData(data, "record;s", keyLength);
        // The cursor moves once the key is found, even if no ";" follows. That line then decides
        // the result: "RECORD;S;12" gives 12 with key length 8, but fails with 6, because "S;12"
        // is no number.
        if (data == reply.text) continue;  // the key is not in this line
        return complete && ParseRecordCount(data, count);
    }
    return false;
}

bool CDeviceCommands::CheckRecords() {
    int count = 0;
    return HeldRecordCount(count);
}

bool CDeviceCommands::HeldRecordCount(int& count) {
    // Each try sends the request anew; `count` changes only on success.
    for (int attempt = 0; attempt < kCheckRecordsTries && !link_.deviceGone(); ++attempt) {
        if (link_.SendPacket("record\r") && ReadRecordCount(count, kRecordKey)) return true;
    }
    return false;
}

bool CDeviceCommands::RequestRecordsFrom(int& count, const CalendarTime& from) {
    return confirmed(RecordsFromLine(from), kRecordRequestWaitMs) && ReadRecordCount(count, kRecordSelectionKey);
}

// ---- live status and switches ----

bool CDeviceCommands::GetData(int full) {
    if (dataBusy) return false;
    // Held until the views have been told, so a view that calls GetData during its update gets
    // false instead of a nested exchange.
    BusyScope busy(dataBusy);
    link_.logs().Trace("CMainFrame::GetData - 1");

    int result = 0;
    const char* command = full ? "data\r" : "data;s\r";
    // Its own buffer: a caller's reply it was started from stays intact.
    Reply reply;
    if (link_.Transact(command, reply.text, 1, nullptr)) {
        const char* data = reply.text;
        const bool found = FindReplyData(data, command, kDataKey);
        // Both values must be taken before UpdateStatus brings in the new line, or the comparisons
        // below would find no change.
        const std::int32_t lastMode = document_.status.lastMode;
        const std::int32_t pump = pumpFlag(document_.current);
        if (found) {
            std::string_view text(data);
            // A line without MODE; is still decoded. The trace shows its last eight characters, or
            // all of a shorter text, so the pointer never falls before the start.
            if (text.find("MODE;") == std::string_view::npos)
                link_.logs().Trace("CMainFrame::GetData - '%s'", data + (text.size() > 8 ? text.size() - 8 : 0));
            result = document_.UpdateStatus(text);
            if (!result) link_.logs().Trace("CMainFrame::GetData - 000");
        }
        // After a failed decode lastStatusChange still describes an earlier line; look at it only
        // when GetData returned true.
        if (result) {
            lastStatusChange.modeChanged = document_.status.mode != lastMode;
            lastStatusChange.mode = document_.status.mode;
            lastStatusChange.pumpChanged = pumpFlag(document_.current) != pump;
        }
        link_.logs().Trace("CMainFrame::GetData - 2");
        // Comes after lastStatusChange is filled, so it is already current while the views update.
        if (result) document_.UpdateAllViews(HintStatus);
    }
    link_.logs().Trace("CMainFrame::GetData - Out: %d", result);
    return result != 0;
}

// Reading also clears the mark, so several rotations between two calls ask for one full line.
bool CDeviceCommands::TakeFullDataRequest() { return std::exchange(fullDataRequested_, false); }

bool CDeviceCommands::SetPower(int device, bool on) { return confirmed(PowerLine(device, on), kShortWaitMs); }

// The chamber counts from 1 here, unlike ReadChamber and WriteChamber, which count from 0.
bool CDeviceCommands::SetChamber(int chamber, int state) {
    return confirmed(ChamberSwitchLine(chamber, state), kShortWaitMs);
}

}  // namespace vrx
