#include "connection/synchronization.h"

#include "connection/connection_writer.h"
#include "connection/poll_state.h"
#include "platform/strings.h"
#include "platform/text_ids.h"

namespace vrx {
namespace {

constexpr int kOpenHoldTicks = 10;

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

SyncResult RunSynchronization(SyncContext& ctx, ChoiceSurface& surface) {
    CProjectDoc& doc = ctx.document;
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

    surface.Run(engine);
    if (!engine.finished()) engine.Cancel();  // a surface that gave up is a Cancel

    SyncResult result{false, engine.refusal, engine.fileFailed};
    switch (engine.outcome) {
        case OutcomeSuccess:
            result = records ? SyncResult{true, std::nullopt, false} : commit(engine, ctx);
            break;
        case OutcomeCancelled:
            if (records) {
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
            if (records)
                ctx.commands.CheckRecords();
            else
                ConnectionWriter(doc)->synchronized = false;
            break;
    }
    // An instrument that was measuring automatically is restarted.
    if (engine.initialMode == ModeStart && engine.currentMode != ModeStart) ctx.commands.SetMode(ModeStart);
    ConnectionWriter(doc)->transferPending = false;
    return result;
}

SyncResult SynchronizeProject(SyncContext& ctx, ChoiceSurface& surface) {
    ConnectionWriter(ctx.document)->pollState = Synchronize;
    return RunSynchronization(ctx, surface);
}

}  // namespace vrx
