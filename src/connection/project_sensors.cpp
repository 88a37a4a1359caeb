/*
 * Looks up a project's slot IDs in slot order and stops at the first one the database lacks, so
 * three unregistered sensors bring up one warning, not three.
 */
#include "connection/project_sensors.h"

#include "platform/codepage.h"
#include "platform/strings.h"
#include "platform/text_ids.h"
#include "records/sensor_ids.h"

namespace vrx {

bool CheckProjectSensors(const ProjectParams& params, const CSensorsDb& sensors, Prompts& prompts) {
    for (const auto& slotId : params.slotId) {
        const std::string id = fieldText(slotId);
        if (id.empty() || id == kPlugAndPlay) continue;
        if (sensors.Find(id) == nullptr) {
            prompts.Show(text_id::kSensorsNotRegistered, PromptIcon::Warning, PromptButtons::Ok, FormatMessage(text_id::kSensorsNotRegistered));
            return false;
        }
    }
    return true;
}

}  // namespace vrx
