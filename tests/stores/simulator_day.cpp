#include "simulator_day.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "connection_fixture.h"
#include "project/database_lookup.h"

namespace vrx::test {

bool writeSimulatorDay(const std::string& folder) {
    sim::InstrumentOptions options = loop::quickInstrument();
    options.history = kDayRecords;
    loop::ConnectionRig rig({options});
    // Records are evaluated as the window evaluates them, against the databases the synchronization fills.
    DatabaseLookup lookup{rig.sensors, rig.chambers};
    rig.doc.setReferences(&lookup);
    rig.openProject(kDayProject);
    if (!rig.connect()) {
        ADD_FAILURE() << "the simulator did not synchronize";
        return false;
    }
    rig.connection.RequestDownload(true);
    rig.tickUntil([&] { return rig.doc.connection().pollState == PollState::Idle && rig.doc.records.size() == kDayRecords; }, 2000);
    if (rig.doc.records.size() != std::size_t(kDayRecords)) {
        ADD_FAILURE() << "downloaded " << rig.doc.records.size() << " records";
        return false;
    }
    rig.connection.DisconnectDevice(false);
    for (const std::string& name : {std::string(kDayProject) + ".phj", std::string("sensors.dat"), std::string("chambers.xcfg")}) {
        std::error_code ec;
        std::filesystem::copy_file(rig.data.file(name), folder + "/" + name,
                                   std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) {
            ADD_FAILURE() << name << ": " << ec.message();
            return false;
        }
    }
    return true;
}

}  // namespace vrx::test
