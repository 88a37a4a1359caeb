// The loop's calls into the synchronization: the project or a batch of records, and the check of
// the project's sensors.
#include "connection/connection.h"
#include "connection/project_sensors.h"
#include "connection/synchronization.h"

namespace vrx {

bool CConnection::RunSynchronization(RecordFetch* batch) {
    std::unique_ptr<ChoiceSurface> surface = seams_.choiceSurface ? seams_.choiceSurface() : nullptr;
    if (!surface) return false;
    SyncContext context{*link_, *commands_, doc_, seams_.sensors, seams_.chambers, seams_.clock, seams_.prompts,
                        &seams_.frame, batch};
    const SyncResult result = ::vrx::RunSynchronization(context, *surface);
    // A device that went away is told of by the loop, once.
    if (result.problem && !link_->deviceGone()) ShowProblem(seams_.prompts, *result.problem);
    // The user has been told; asking again every tick would only repeat the message.
    if (result.fileFailed) fileFailed_ = true;
    return result.done;
}

bool CConnection::CheckProjectSensors() {
    return ::vrx::CheckProjectSensors(doc_.params, seams_.sensors, seams_.prompts);
}

}  // namespace vrx
