/*
 * Makes project files for store tests: a full day downloaded through the connection rig, then
 * variants built from that day's bytes. The variants take the file as a ProjectParams header
 * followed by DataRecord entries of fixed size, so they cut or append at record boundaries without
 * parsing.
 */
#include "simulator_day.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "connection_fixture.h"
#include "platform/safe_file.h"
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
    // Idle alone says nothing of how many records came, so both conditions are awaited; after a
    // timeout the count below decides.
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

bool writeFirstRecords(const std::string& project, const std::string& dayFile, std::size_t records) {
    // substr clamps, so a count above the day's own writes the whole file.
    return replaceFile(project, std::string_view(dayFile).substr(0, sizeof(ProjectParams) + sizeof(DataRecord) * records));
}

bool writeDayAndATwin(const std::string& project, const std::string& dayFile, std::size_t twin) {
    DataRecord extra;
    // `twin` must index a record inside dayFile. The bytes are copied out because the string gives
    // no alignment for a DataRecord.
    std::memcpy(&extra, dayFile.data() + sizeof(ProjectParams) + sizeof(DataRecord) * twin, sizeof extra);
    extra.chamber[0].cell[CellCo2Ref].value += 1.5;
    return replaceFile(project, dayFile + std::string(reinterpret_cast<const char*>(&extra), sizeof extra));
}

}  // namespace vrx::test
