/*
 * Builds a filled project in memory without reading a project file. The constructor enters made-up
 * chambers and sensors in the databases, decodes and evaluates 500 different records against them,
 * and then fills the document with copies that differ in their times. The data folder must be set
 * before a Project is created, because the database members ask for their paths during
 * construction.
 */
#pragma once
// A project for the table benchmarks: every chamber and slot in use and known, so Full mode shows
// every column it can, and as many records as asked, kept in memory as a loaded project is.
#include <string>
#include <vector>

#include "full_record_line.h"
#include "platform/codepage.h"
#include "platform/data_dir.h"
#include "project/database_lookup.h"
#include "project/document.h"
#include "project/line_decoder.h"
#include "project/validity.h"
#include "project_fixture.h"
#include "records/record_cells.h"
#include "refdb/chambers_db.h"
#include "refdb/sensors_db.h"

namespace vrx::bench {

struct Project {
    // The order of these members matters: refs is built from the two databases and doc takes the
    // address of refs, so each must exist before the next.
    test::TestReferences made;
    CSensorsDb sensors{dataPath(kSensorsFileName)};
    CChambersDb chambers{dataPath(kChambersFileName)};
    DatabaseLookup refs{sensors, chambers};
    CProjectDoc doc{&refs};

    explicit Project(int records) {
        made.addChamber("Normal", ChamberStd, 0.01, 100000);
        made.addChamber("Dark", ChamberDrk, 0.01, 100000);
        const char* types[] = {"Normal", "Dark", "Normal", "Dark"};
        for (int c = 0; c < kChambers; ++c) {
            setField(doc.params.chamberType[c], types[c]);
            doc.params.ltInput[c] = std::uint8_t(c);
        }
        for (int s = 0; s < kSlots; ++s) {
            // Slots 0 to 3 become "LT-LC 1" to "LT-LC 4"; the following ones start at "SENSOR 5".
            const std::string id = s < 4 ? "LT-LC " + std::to_string(s + 1) : "SENSOR " + std::to_string(s + 1);
            setField(doc.params.slotId[s], id);
            made.addSensor(id, s % 4, -1000, 1000);
        }
        // Must come before the decoding and evaluation below, which work with a document that
        // looks its references up here.
        sensors.SetSensors(made.sensors);
        chambers.SetChambers(made.chambers);
        // A few hundred different records, repeated with rising times.
        std::vector<DataRecord> distinct(500);
        for (int i = 0; i < int(distinct.size()); ++i) {
            DataRecord& r = distinct[std::size_t(i)];
            r = DataRecord{};
            const std::string line = test::fullRecordLine(i);
            std::string_view text = line;
            decodeLine(doc, r, text, nullptr);
            for (int f : {FlagJr, FlagRth, FlagRthSmte, FlagRthSht, FlagGa, FlagFm, FlagPump, FlagSht})
                *flagAddress(r, f) = 1;
            // Evaluated once per distinct record, so a project of a million records costs only
            // copies.
            evaluateRecord(doc, r);
        }
        doc.records.resize(std::size_t(records));
        for (int i = 0; i < records; ++i) {
            DataRecord& r = doc.records[std::size_t(i)];
            r = distinct[std::size_t(i) % distinct.size()];
            // The remainders keep each field in range, with days from 1 to 28 so that they exist
            // in every month. Record 100,000 gets 2001-01-22 03:46:40.
            r.time = RecordTime{std::uint16_t(2000 + i / 100000), std::uint8_t(1 + i / 8000 % 12),
                                std::uint8_t(1 + i / 280 % 28), std::uint8_t(i / 3600 % 24), std::uint8_t(i / 60 % 60),
                                std::uint8_t(i % 60), 0};
        }
    }
};

}  // namespace vrx::bench
