/*
 * Puts one question after another to a connected instrument and keeps what was answered. Each
 * call's result passes through one Unanswered object, which notes a failure by its label and hands
 * the result back, so a failure costs its own fields and the questions go on. The identity is
 * applied to the document before the chambers are read, since their line form depends on it.
 */
#include "connection/probe_snapshot.h"

#include "commands/reply_parsing.h"
#include "platform/codepage.h"

namespace vrx {
namespace {

class Unanswered {
public:
    // Keeps a reference, so the snapshot must outlive this object.
    explicit Unanswered(ProbeSnapshot& s) : s_(s) {}
    bool operator()(const char* what, bool answered) {
        if (!answered) s_.unanswered.push_back(what);
        return answered;
    }

private:
    ProbeSnapshot& s_;
};

}  // namespace

ProbeSnapshot TakeProbeSnapshot(CDeviceCommands& commands, CProjectDoc& doc) {
    ProbeSnapshot s;
    Unanswered ask(s);

    // The monitor goes off first: no unasked status lines between the replies.
    const Result<Identification> identified = IdentifyInstrument(commands);
    if (ask("identification", identified.ok())) {
        ApplyIdentity(doc, *identified);
        s.identification = *identified;
    }

    int mode = 0;
    if (ask("mode", commands.GetMode(mode))) s.mode = mode;

    CalendarTime t;
    if (ask("clock", commands.GetClock(t))) {
        s.clock = t;
        // Compared with the link's own clock; an implausible time leaves the offset empty.
        const ClockCheck check = CheckClock(t, commands.link().clock().Now());
        s.clockPlausible = check.plausible;
        if (check.plausible) s.clockOffsetSeconds = check.offsetSeconds;
        s.clockOffsetTooLarge = check.askToSet;
    }

    char name[32];
    if (ask("project name", commands.GetProjectId(name))) s.projectName = fieldText(name);
    RecordTime configured{};
    if (ask("configuration time", commands.GetConfigTime(configured))) s.configTime = configured;
    int first = 0, interval = 0;
    if (ask("interval", commands.GetPeriod(0, first, interval))) s.interval = interval;
    if (ask("exact time", commands.GetExactTime(s.params))) s.exactTime = s.params.exactTime != 0;

    for (int c = 0; c < kChambers; ++c) {
        // A fresh definition for each chamber. Failures share one label, so the empty entry in the
        // array tells which chamber did not answer.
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
