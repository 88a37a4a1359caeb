#pragma once
// Project synchronization between the PC and the instrument, and the download of a batch of
// records: the runner around the synchronization engine. The polling loop calls it with the
// document's pollState at Synchronize (a full synchronization) or at a download state (records mode).
#include <optional>

#include "connection/choice_surface.h"
#include "connection/project_sensors.h"
#include "connection/sync_engine.h"
#include "platform/problem.h"

namespace vrx {

// How a synchronization ended: whether it did its work, and the error that stopped it, for the
// caller to show (none when it was cancelled, or the user chose what ended it). fileFailed: the
// error is a file of the PC that could not be read or written, which trying again at once would
// only repeat.
struct [[nodiscard]] SyncResult {
    bool done = false;
    std::optional<Problem> problem;
    bool fileFailed = false;
    explicit operator bool() const { return done; }
};

// Prepares the instrument's operating mode, runs the engine on the surface, commits the result
// (databases and project saved only on success; question 10106 when the project cannot be saved,
// 10108 when neither side has a project, 10401 when the time budget ran out) and restores the
// operating mode.
SyncResult RunSynchronization(SyncContext& context, ChoiceSurface& surface);

// A full synchronization whatever the polling state: RunSynchronization from its first phase.
SyncResult SynchronizeProject(SyncContext& context, ChoiceSurface& surface);

}  // namespace vrx
