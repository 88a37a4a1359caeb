#include "connection/project_sensors.h"

#include "platform/codepage.h"
#include "platform/strings.h"
#include "records/sensor_ids.h"

namespace vrx {

bool CheckProjectSensors(const ProjectParams& params, const CSensorsDb& sensors, Prompts& prompts) {
    for (const auto& slotId : params.slotId) {
        const std::string id = fieldText(slotId);
        if (id.empty() || id == kPlugAndPlay) continue;
        if (sensors.Find(id) == nullptr) {
            prompts.Show(10035, PromptIcon::Warning, PromptButtons::Ok, FormatMessage(10035));
            return false;
        }
    }
    return true;
}

}  // namespace vrx
