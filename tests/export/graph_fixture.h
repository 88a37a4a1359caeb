#pragma once
// Small projects for the graph tests: chambers and sensors in a test database, and records built
// cell by cell with the time and flags each case needs.
#include <string>
#include <string_view>

#include "export/graph_curves.h"
#include "platform/codepage.h"
#include "project/document.h"
#include "project_fixture.h"
#include "records/record_cells.h"
#include "test_support.h"

namespace vrx::test {

inline RecordTime at(int year, int month, int day, int hour, int minute, int second = 0) {
    return RecordTime{std::uint16_t(year), std::uint8_t(month), std::uint8_t(day), std::uint8_t(hour),
                      std::uint8_t(minute), std::uint8_t(second), 0};
}

class GraphProject {
public:
    explicit GraphProject(std::string_view name = "Beans") {
        refs.addChamber("Normal", ChamberStd, 0.1, 10);
        refs.addChamber("Dark", ChamberDrk, 0.1, 10);
        for (int c = 0; c < kChambers; ++c) doc.params.ltInput[c] = kNoLtInput;
        // The template's sensors and chambers are left out: each case names its own.
        for (auto& id : doc.params.slotId) setField(id, "");
        for (auto& type : doc.params.chamberType) setField(type, "");
        doc.params.interval = 600;
        doc.setPath(data.file(std::string(name) + ".phj"));
    }

    void chamber(int c, std::string_view type) { setField(doc.params.chamberType[c], type); }
    SensorDef& sensor(int s, std::string_view id, std::string_view units, int decimals,
                      std::string_view description = "Test sensor") {
        setField(doc.params.slotId[s], id);
        SensorDef& def = refs.addSensor(id, decimals, -1e9, 1e9);
        setField(def.units, units);
        setField(def.description, description);
        return def;
    }
    // A new record at `time` with the RTH flag set (its slots are read); the time range follows.
    DataRecord& record(const RecordTime& time) {
        DataRecord r{};
        r.time = time;
        *flagAddress(r, FlagRth) = 1;
        doc.records.push_back(r);
        if (doc.records.size() == 1) doc.firstTime = time;
        doc.lastTime = time;
        return doc.records.back();
    }
    static void cell(DataRecord& r, int c, int q, double value, int decimals) {
        *cellAddress(r, c, q) = DataValue{value, decimals, 0};
    }
    static void slot(DataRecord& r, int s, double value, int decimals, int invalid = 0) {
        r.slot[s] = DataValue{value, decimals, invalid};
    }

    ScopedDataDir data;
    TestReferences refs;
    CProjectDoc doc{&refs};
};

}  // namespace vrx::test
