#pragma once
// Project synchronization between the PC and the instrument, and the download of a batch of
// records: the runner around the synchronization engine. The polling loop calls it with the
// document's pollState at Synchronize (a full synchronization) or at a download state (records mode).
#include <optional>
#include <string>
#include <vector>

#include "connection/choice_surface.h"
#include "connection/project_sensors.h"
#include "connection/sync_engine.h"
#include "platform/problem.h"

namespace vrx {

// How a synchronization ended: whether it did its work, and the error that stopped it, for the
// caller to show (none when it was cancelled, or the user chose what ended it). fileFailed: the
// error is a file of the PC that could not be read or written, which trying again at once would
// only repeat. And what changed on each side, one line per item, for a report of the changes.
struct [[nodiscard]] SyncResult {
    bool done = false;
    std::optional<Problem> problem = {};
    bool fileFailed = false;
    int outcome = OutcomeCancelled;  // how the dialog ended (SyncOutcome)
    int differences = 0;             // the differences put to the user
    std::vector<std::string> instrumentChanges = {};  // written to the instrument
    std::vector<std::string> pcChanges = {};  // what the PC's project and databases took (a full synchronization that was done)
    explicit operator bool() const { return done; }
};

// What the PC side took from the instrument: the project's parameters against `before` (and the
// project itself when it is new), the sensors and chambers added or replaced against the databases
// as they were.
std::vector<std::string> PcChanges(const ProjectParams& before, bool newProject, const CProjectDoc& doc,
                                   const std::vector<SensorDef>& sensorsBefore, const CSensorsDb& sensors,
                                   const std::vector<ChamberDef>& chambersBefore, const CChambersDb& chambers);

// Prepares the instrument's operating mode, runs the engine on the surface, commits the result
// (databases and project saved only on success; question 10106 when the project cannot be saved,
// 10108 when neither side has a project, 10401 when the time budget ran out) and restores the
// operating mode.
SyncResult RunSynchronization(SyncContext& context, ChoiceSurface& surface);

// A full synchronization whatever the polling state: RunSynchronization from its first phase.
SyncResult SynchronizeProject(SyncContext& context, ChoiceSurface& surface);

}  // namespace vrx
