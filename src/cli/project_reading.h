#pragma once
// A project opened only for reading, with the databases that evaluate its records: what the commands
// that write a project's records elsewhere (export, graph) start from.
#include <string>

#include "project/database_lookup.h"
#include "project/document.h"
#include "refdb/chambers_db.h"
#include "refdb/sensors_db.h"

namespace vrx::cli {

struct ReadProject {
    CSensorsDb sensors;
    CChambersDb chambers;
    DatabaseLookup lookup{sensors, chambers};
    CProjectDoc doc{&lookup};
};

// Loads project NAME into `project` without taking its writer's lock. 0 when it is open; otherwise the
// exit code, the message said.
int openProjectForReading(const std::string& name, ReadProject& project);

}  // namespace vrx::cli
