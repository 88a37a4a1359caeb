#pragma once
// Project synchronization between the PC and the instrument, and the download of a batch of
// records: the runner around the synchronization engine. The polling loop calls it with the
// document's pollState at Synchronize (a full synchronization) or at a download state (records mode).
#include "connection/choice_surface.h"
#include "connection/project_sensors.h"
#include "connection/sync_engine.h"

namespace vrx {

// Prepares the instrument's operating mode, runs the engine on the surface, commits the result
// (databases and project saved only on success; 10106 when the project cannot be saved, 10108
// when neither side has a project) and restores the operating mode. True on success.
bool RunSynchronization(SyncContext& context, ChoiceSurface& surface);

// A full synchronization whatever the polling state: RunSynchronization from its first phase.
bool SynchronizeProject(SyncContext& context, ChoiceSurface& surface);

}  // namespace vrx
