#pragma once
// Whether every sensor a project names is in the sensors database.
#include "platform/prompts.h"
#include "records/records.h"
#include "refdb/sensors_db.h"

namespace vrx {

// Looks up every slot's ID that is neither empty nor "Plug and Play"; when one is missing, warns
// with message 10035. True when none is missing.
bool CheckProjectSensors(const ProjectParams& params, const CSensorsDb& sensors, Prompts& prompts);

}  // namespace vrx
