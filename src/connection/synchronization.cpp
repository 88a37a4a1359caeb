#include "connection/synchronization.h"

#include <cstring>

#include "platform/c_number.h"
#include "platform/codepage.h"
#include "project/value_texts.h"
#include "connection/connection_writer.h"
#include "connection/poll_state.h"
#include "connection/serial_devices.h"
#include "platform/strings.h"
#include "platform/text_ids.h"

namespace vrx {
namespace {

template <std::size_t N> std::string utf8(const char (&field)[N]) { return cp1252ToUtf8(fieldText(field)); }

// The entries of a database added or replaced since `before`, found by their key field.
template <class Def, std::size_t N>
void entryChanges(std::vector<std::string>& out, const char* database, const std::vector<Def>& before,
                  const std::vector<Def>& now, char (Def::*key)[N]) {
    for (const Def& entry : now) {
        const Def* old = nullptr;
        for (const Def& e : before)
            if (std::strncmp(e.*key, entry.*key, N) == 0) old = &e;
        if (old == nullptr) out.push_back(std::string(database) + ": added \"" + utf8(entry.*key) + "\"");
        else if (std::memcmp(old, &entry, sizeof entry) != 0)
            out.push_back(std::string(database) + ": replaced \"" + utf8(entry.*key) + "\"");
    }
}

std::string timeText(const RecordTime& t) {
    return cformat("%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

constexpr int kOpenHoldTicks = 10;
// After a batch cut short the instrument goes on sending the rest of it; what comes meanwhile is
// read away before the next question, so that no record line is taken for its answer.
constexpr unsigned kCutBatchDrainMs = 3000;

// The database that could not be written, or nothing.
std::optional<Problem> saveDatabases(const CSyncEngine& engine, SyncContext& ctx) {
    auto failed = [](const char* file) { return Problem(text_id::kFileSaveError, Severity::Error, {file}); };
    if (engine.chambersChanged && !ctx.chambers.Save()) return failed(kChambersFileName);
    if (engine.sensorsChanged && !ctx.sensors.Save()) return failed(kSensorsFileName);
    return std::nullopt;
}

// Outcome 3 of a full synchronization: what the instrument side won reaches the files.
SyncResult commit(CSyncEngine& engine, SyncContext& ctx) {
    CProjectDoc& doc = ctx.document;
    // A database that cannot be written leaves the project as it was on disk, unsynchronized.
    if (std::optional<Problem> unsaved = saveDatabases(engine, ctx)) {
        ConnectionWriter(doc)->synchronized = false;
        return {false, std::move(unsaved), true};
    }
    if (engine.deviceToAllParams || engine.projectChanged) {
        doc.params = engine.workParams;
        if (doc.save() != FileOk) {
            doc.reset();  // the project is closed
            const int clear = ctx.prompts.Show(text_id::kSaveFailedClear, PromptIcon::Question, PromptButtons::YesNo,
                                               FormatMessage(text_id::kSaveFailedClear));
            if (clear == AnswerYes) ctx.commands.ClearSensors();
            // Nothing of this synchronization is on the PC: it failed, whatever the answer, which
            // the question itself has told.
            ConnectionWriter(doc)->synchronized = false;
            return {false, std::nullopt, true};
        }
    }
    ConnectionWriter(doc)->synchronized = true;
    return {true, std::nullopt, false};
}

}  // namespace

std::vector<std::string> PcChanges(const ProjectParams& a, bool newProject, const CProjectDoc& doc,
                                   const std::vector<SensorDef>& sensorsBefore, const CSensorsDb& sensors,
                                   const std::vector<ChamberDef>& chambersBefore, const CChambersDb& chambers) {
    std::vector<std::string> out;
    const ProjectParams& b = doc.params;
    if (newProject) out.push_back("new project \"" + doc.projectName() + "\"");
    if (std::memcmp(&a.configTime, &b.configTime, sizeof a.configTime) != 0)
        out.push_back("configuration time " + timeText(b.configTime));
    if (a.exactTime != b.exactTime) out.push_back(std::string("exact time ") + (b.exactTime ? "on" : "off"));
    if (a.interval != b.interval) out.push_back("interval " + intervalText(int(b.interval)));
    for (int c = 0; c < kChambers; ++c) {
        if (std::strncmp(a.chamberType[c], b.chamberType[c], sizeof a.chamberType[c]) != 0)
            out.push_back(cformat("chamber %d: \"", c + 1) + utf8(b.chamberType[c]) + "\"");
        if (a.cover[c] != b.cover[c]) out.push_back(cformat("chamber %d: cover %.2f", c + 1, double(b.cover[c])));
        if (a.ltInput[c] != b.ltInput[c])
            out.push_back(cformat("chamber %d: LT-LC ", c + 1) +
                          (b.ltInput[c] < kUserInputs ? cformat("S%d", b.ltInput[c] + 1) : std::string("none")));
    }
    for (int s = 0; s < kSlots; ++s)
        if (std::strncmp(a.slotId[s], b.slotId[s], sizeof a.slotId[s]) != 0)
            out.push_back(cformat("slot %d: \"", s + 1) + utf8(b.slotId[s]) + "\"");
    entryChanges(out, "sensors database", sensorsBefore, sensors.Sensors(), &SensorDef::id);
    entryChanges(out, "chambers database", chambersBefore, chambers.Chambers(), &ChamberDef::name);
    return out;
}

SyncResult RunSynchronization(SyncContext& ctx, ChoiceSurface& surface) {
    CProjectDoc& doc = ctx.document;
    // A transfer without a project has nothing to send: the PC side winning everything would clear
    // the instrument's project and sensors for an empty one.
    if (!doc.hasProject()) ConnectionWriter(doc)->transferPending = false;
    CSyncEngine engine(ctx);
    const bool records = doc.connection().pollState == DownloadManual || doc.connection().pollState == DownloadAuto;
    engine.initialMode = ModeManual;
    engine.currentMode = ModeManual;
    engine.holdTicks = 0;
    if (!records) {
        int mode = ModeStart;
        if (!ctx.commands.GetMode(mode)) mode = ModeStart;
        engine.initialMode = mode;
        if (mode != ModeManual && doc.connection().transferPending) {
            ctx.commands.SetMode(ModeManual);
            mode = ModeManual;
        }
        engine.currentMode = mode;
        engine.holdTicks = kOpenHoldTicks;
    }

    const std::vector<SensorDef> sensorsBefore = ctx.sensors.Sensors();
    const std::vector<ChamberDef> chambersBefore = ctx.chambers.Chambers();
    surface.Run(engine);
    if (!engine.finished()) engine.Cancel();  // a surface that gave up is a Cancel

    SyncResult result{false, engine.refusal, engine.fileFailed};
    switch (engine.outcome) {
        case OutcomeSuccess:
            result = records ? SyncResult{true, std::nullopt, false} : commit(engine, ctx);
            break;
        case OutcomeCancelled:
            if (records) {
                ctx.link.Drain(kCutBatchDrainMs);
                ctx.commands.CheckRecords();
                result.done = true;  // the records already added stay
            } else {
                ConnectionWriter(doc)->synchronized = false;
            }
            break;
        case OutcomeNoProject:
            result.problem = Problem(text_id::kNoInstrumentProject, Severity::Error);
            [[fallthrough]];
        default:
            // The time budget ran out (the instrument fell silent or kept sending what cannot be read).
            if (!records && engine.outcome == OutcomeFailed && !result.problem)
                result.problem = Problem(text_id::kSyncNotInTime, Severity::Error);
            if (ctx.link.deviceGone()) result.problem = DeviceGoneProblem(ctx.link.devicePath());
            if (records) {
                ctx.link.Drain(kCutBatchDrainMs);
                ctx.commands.CheckRecords();
            } else {
                ConnectionWriter(doc)->synchronized = false;
            }
            break;
    }
    // An instrument that was measuring automatically is restarted.
    if (engine.initialMode == ModeStart && engine.currentMode != ModeStart) ctx.commands.SetMode(ModeStart);
    ConnectionWriter(doc)->transferPending = false;
    result.outcome = engine.outcome;
    result.differences = engine.differences();
    result.instrumentChanges = engine.instrumentChanges();
    if (result.done && !records)
        result.pcChanges = PcChanges(engine.pcParamsBefore, engine.newProject, doc, sensorsBefore, ctx.sensors,
                                     chambersBefore, ctx.chambers);
    return result;
}

SyncResult SynchronizeProject(SyncContext& ctx, ChoiceSurface& surface) {
    ConnectionWriter(ctx.document)->pollState = Synchronize;
    return RunSynchronization(ctx, surface);
}

}  // namespace vrx
