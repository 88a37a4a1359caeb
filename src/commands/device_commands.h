#pragma once
// The instrument's command set: one operation per command line, each sent through the packet
// transport and turned into the shared records or the project document's members. The main window
// owns one of these; the polling loop, the synchronization, the device control commands and the
// control panel call it. No operation shows a message: the callers decide.
#include <cstddef>
#include <cstdint>
#include <string>

#include "link/transport.h"
#include "platform/clock.h"
#include "project/document.h"
#include "records/records.h"

namespace vrx {

class CDeviceCommands {
public:
    // Takes over the link's data-log rotation callback: a new data log must start with a full data
    // line, which the owner's loop sends once the exchange under way is over (TakeFullDataRequest).
    CDeviceCommands(CPacketLink& link, CProjectDoc& document, Clock& clock);
    ~CDeviceCommands();
    CDeviceCommands(const CDeviceCommands&) = delete;
    CDeviceCommands& operator=(const CDeviceCommands&) = delete;

    // ---- identification, mode and clock ----
    bool SetMonitor(int n);
    // The INFO data (CR included), cut to capacity - 1 characters and terminated.
    bool GetInfo(char* out, std::size_t capacity);
    bool GetMode(int& mode);
    bool SetMode(int mode);
    // Sets the instrument's clock to the PC's local time; true even when not confirmed.
    bool SetClock();
    bool GetClock(CalendarTime& out);
    bool GetNextRecordTime(CalendarTime& out);

    // ---- project ----
    bool GetProjectId(char (&out)[32]);
    bool SetProjectId();  // the document's project name
    bool GetConfigTime(RecordTime& out);
    bool GetPeriod(int index, int& first, int& interval);
    bool SetPeriod(const ProjectParams& params, int index);
    bool GetExactTime(ProjectParams& params);
    bool SetExactTime(const ProjectParams& params);
    // Clears every sensor assignment and then, when that was confirmed, the project name.
    void ClearSensors();

    // ---- sensors and chambers ----
    bool ReadSensor(SensorDef& out, int slot);
    bool WriteSensor(const SensorDef* def, int slot);  // nullptr: the slot's default or clear line
    bool ReadChamber(ChamberDef& out, int chamber, ProjectParams& params);
    bool WriteChamber(const ChamberDef* def, int chamber, const ProjectParams& params);  // nullptr: default

    // ---- records ----
    bool CheckRecords();
    // As CheckRecords, keeping the number of records the instrument holds.
    bool HeldRecordCount(int& count);
    // Reads up to 15 lines for the count that follows "record;s" cut to keyLength characters.
    bool ReadRecordCount(int& count, int keyLength);
    // Asks for the records after `from`; the instrument sends `count` record lines afterwards.
    bool RequestRecordsFrom(int& count, const CalendarTime& from);

    // ---- live status and switches ----
    // Fetches a status line ("data" when full, else "data;s") into the document and tells the views
    // (HintStatus); false at once when already running. What the caller must act on is left in
    // lastStatusChange.
    bool GetData(int full);
    bool SetPower(int device, bool on);
    bool SetChamber(int chamber, int state);  // chamber 1..4

    // True once when the data log started a new file since the last call: the caller then sends
    // GetData(1), outside any other exchange.
    bool TakeFullDataRequest();

    // GetData is running.
    int dataBusy = 0;

    // Set by every GetData that decoded its line: the mode moved away from status.lastMode (the
    // caller calls SetDeviceMode), or the pump switched (the caller refreshes the control panel).
    struct StatusChange {
        bool modeChanged = false;
        int mode = 0;
        bool pumpChanged = false;
    } lastStatusChange;

    CPacketLink& link() { return link_; }
    CProjectDoc& document() { return document_; }
    Clock& clock() { return clock_; }

private:
    struct Reply {
        char text[kReplyBufferSize];
    };
    // Transact with 3 attempts, then the reply's data; nullptr when either fails.
    const char* query(const std::string& command, Reply& reply);
    bool confirmed(const std::string& command, unsigned waitMs);
    bool confirmedTwice(const std::string& command, unsigned waitMs);
    bool acceptedByAnyReply(const std::string& command);

    CPacketLink& link_;
    CProjectDoc& document_;
    Clock& clock_;
    bool fullDataRequested_ = false;
};

}  // namespace vrx
