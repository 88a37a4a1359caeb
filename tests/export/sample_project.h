#pragma once
// A project "Beans" in a copy of the sample installation: a normal and a dark chamber, a leaf
// temperature input, the template's RTH slots, and full-size records. For the tests that run
// vrxtool or the window on the same data folder.
#include <stdexcept>
#include <string>

#include "full_record_line.h"
#include "platform/codepage.h"
#include "platform/data_dir.h"
#include "platform/safe_file.h"
#include "project/database_lookup.h"
#include "project/document.h"
#include "refdb/chambers_db.h"
#include "refdb/sensors_db.h"
#include "test_support.h"

namespace vrx::test {

class SampleProject {
public:
    explicit SampleProject(int records = 5) {
        for (const char* name : {"sensors.dat", "chambers.xcfg", "net.xcfg"}) {
            std::string content;
            if (!readFile(std::string(VIRIDEX_SAMPLE_DATA) + "/" + name, content) ||
                !replaceFile(data.file(name), content))
                throw std::runtime_error(std::string("sample data: ") + name);
        }
        if (!sensors.Load() || !chambers.Load()) throw std::runtime_error("sample databases");
        doc.setPath(*CProjectDoc::projectPath(dataDir(), "Beans"));
        setField(doc.params.chamberType[0], "LC-4 Broad");
        setField(doc.params.chamberType[1], "LC-4D Dark");
        setField(doc.params.slotId[0], "LT-LC 1");
        setField(doc.params.slotId[1], "CV/VPD");
        doc.params.ltInput[0] = 0;
        if (doc.save() != FileOk) throw std::runtime_error("sample project");
        for (int i = 0; i < records; ++i) {
            if (!doc.AddData(fullRecordLine(i * 37)).stored()) throw std::runtime_error("sample record");
        }
    }

    ScopedDataDir data;
    CSensorsDb sensors{dataPath(kSensorsFileName)};
    CChambersDb chambers{dataPath(kChambersFileName)};
    DatabaseLookup lookup{sensors, chambers};
    CProjectDoc doc{&lookup};
};

}  // namespace vrx::test
