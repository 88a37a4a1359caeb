// The loop's calls into the synchronization: the project or a batch of records, and the check of
// the project's sensors.
#include "connection/connection.h"
#include "connection/project_sensors.h"
#include "connection/synchronization.h"
#include "platform/text_ids.h"

namespace vrx {
namespace {

// Passes every message on and notes whether one was a file error.
class FileErrorWatch final : public Prompts {
public:
    explicit FileErrorWatch(Prompts& to) : to_(to) {}
    int Show(int id, PromptIcon icon, PromptButtons buttons, const std::string& text) override {
        if (id >= text_id::kFileOpenError && id <= text_id::kFileSaveError) seen = true;
        return to_.Show(id, icon, buttons, text);
    }
    bool seen = false;

private:
    Prompts& to_;
};

}  // namespace

bool CConnection::RunSynchronization() {
    std::unique_ptr<ChoiceSurface> surface = seams_.choiceSurface ? seams_.choiceSurface() : nullptr;
    if (!surface) return false;
    FileErrorWatch prompts(seams_.prompts);
    SyncContext context{*link_, *commands_, doc_, seams_.sensors, seams_.chambers, seams_.clock, prompts};
    const bool result = ::vrx::RunSynchronization(context, *surface);
    // The user has been told; asking again every tick would only repeat the message.
    if (prompts.seen) fileFailed_ = true;
    return result;
}

bool CConnection::CheckProjectSensors() {
    return ::vrx::CheckProjectSensors(doc_.params, seams_.sensors, seams_.prompts);
}

}  // namespace vrx
