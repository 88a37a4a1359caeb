#include "connection/probe_snapshot.h"

#include <cstdlib>
#include <ctime>

#include "commands/reply_parsing.h"
#include "connection/connection_writer.h"
#include "platform/codepage.h"

namespace vrx {
namespace {

std::time_t asLocalTime(const CalendarTime& t) {
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

class Unanswered {
public:
    explicit Unanswered(ProbeSnapshot& s) : s_(s) {}
    bool operator()(const char* what, bool answered) {
        if (!answered) s_.unanswered.push_back(what);
        return answered;
    }

private:
    ProbeSnapshot& s_;
};

}  // namespace

bool PlausibleClock(const CalendarTime& t) {
    return t.year >= 1900 && t.year <= 2099 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 &&
           t.hour <= 23 && t.minute <= 59 && t.second <= 59;
}

ProbeSnapshot TakeProbeSnapshot(CDeviceCommands& commands, CProjectDoc& doc) {
    ProbeSnapshot s;
    Unanswered ask(s);

    commands.SetMonitor(0);  // no unasked status lines between the replies
    char info[kReplyBufferSize];
    InstrumentIdentity identity;
    if (ask("identification", commands.GetInfo(info, sizeof info) && ParseInstrumentInfo(info, identity))) {
        ConnectionWriter(doc)->deviceVersion = identity.controller.version;  // chooses the chamber line form
        s.foreignController = IsForeignController(identity.controller);
        s.newerFirmware = IsNewerFirmware(identity.controller.version);
        s.identity = identity;
    }

    int mode = 0;
    if (ask("mode", commands.GetMode(mode))) s.mode = mode;

    CalendarTime t;
    if (ask("clock", commands.GetClock(t))) {
        s.clock = t;
        s.clockPlausible = PlausibleClock(t);
        if (s.clockPlausible) {
            s.clockOffsetSeconds = long(commands.link().clock().Now() - asLocalTime(t));
            s.clockOffsetTooLarge = std::labs(*s.clockOffsetSeconds) >= kClockOffsetWarningSeconds;
        }
    }

    char name[32];
    if (ask("project name", commands.GetProjectId(name))) s.projectName = fieldText(name);
    RecordTime configured{};
    if (ask("configuration time", commands.GetConfigTime(configured))) s.configTime = configured;
    int first = 0, interval = 0;
    if (ask("interval", commands.GetPeriod(0, first, interval))) s.interval = interval;
    if (ask("exact time", commands.GetExactTime(s.params))) s.exactTime = s.params.exactTime != 0;

    for (int c = 0; c < kChambers; ++c) {
        ChamberDef def{};
        if (ask("chamber", commands.ReadChamber(def, c, s.params))) s.chambers[std::size_t(c)] = def;
    }
    for (int slot = 0; slot < kSlots; ++slot) {
        SensorDef def{};
        if (ask("sensor", commands.ReadSensor(def, slot))) s.sensors[std::size_t(slot)] = def;
    }

    int count = 0;
    if (ask("record count", commands.HeldRecordCount(count))) s.records = count;
    s.statusRead = ask("status line", commands.GetData(1));
    return s;
}

}  // namespace vrx
