#pragma once
// A project with known chamber types and sensors for the table and export tests.
#include <memory>
#include <string>
#include <string_view>

#include "export/table_columns.h"
#include "platform/codepage.h"
#include "platform/settings.h"
#include "project/document.h"
#include "project_fixture.h"
#include "test_support.h"

namespace vrx::test {

class TableProject {
public:
    TableProject() {
        refs.addChamber("Normal", ChamberStd, 0.1, 10);
        refs.addChamber("Average", ChamberAvg, 0.1, 10);
        refs.addChamber("Dark", ChamberDrk, 0.1, 10);
        for (int c = 0; c < kChambers; ++c) doc.params.ltInput[c] = kNoLtInput;
    }

    void chambers(const char* c1, const char* c2, const char* c3, const char* c4) {
        const char* types[] = {c1, c2, c3, c4};
        for (int c = 0; c < kChambers; ++c) setField(doc.params.chamberType[c], types[c]);
    }
    // Puts sensor `id` into slot s; with a range, the sensors database knows it too.
    void slot(int s, std::string_view id) { setField(doc.params.slotId[s], id); }
    SensorDef& sensor(int s, std::string_view id, int decimals, double minimum, double maximum) {
        slot(s, id);
        return refs.addSensor(id, decimals, minimum, maximum);
    }
    // Adds one record line (fields after the time stamp, each beginning with ";").
    // Records are kept only in an open project, so the first one opens "table" in the data folder.
    void add(std::string_view fields, int minute = 0) {
        if (!doc.hasProject()) {
            doc.setPath(data.file("table.phj"));
            if (doc.save() != FileOk) throw std::runtime_error("cannot create table.phj");
        }
        if (!doc.AddData(recordLine(fields, minute)).stored())
            throw std::runtime_error("record line rejected: " + std::string(fields));
    }

    ScopedDataDir data;
    TestReferences refs;
    CProjectDoc doc{&refs};
    Settings settings{data.file("viridex.ini")};
    CTableColumns table{&doc, &settings};
};

}  // namespace vrx::test
