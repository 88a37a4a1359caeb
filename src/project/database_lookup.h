#pragma once
// The loaded sensors and chambers databases as the decoder and the evaluation look them up.
#include "records/reference_lookup.h"
#include "refdb/chambers_db.h"
#include "refdb/sensors_db.h"

namespace vrx {

class DatabaseLookup final : public ReferenceLookup {
public:
    DatabaseLookup(const CSensorsDb& sensors, const CChambersDb& chambers) : sensors_(sensors), chambers_(chambers) {}
    const SensorDef* findSensor(std::string_view id) const override { return sensors_.Find(id); }
    const ChamberDef* findChamber(std::string_view name) const override { return chambers_.Find(name); }

private:
    const CSensorsDb& sensors_;
    const CChambersDb& chambers_;
};

}  // namespace vrx
