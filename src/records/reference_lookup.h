#pragma once
// The reference databases as the decoder and the record evaluation see them: find a sensor by its
// full ID and a chamber definition by its name. The application adapts its loaded databases; tests
// pass small tables of their own.
#include <string_view>

#include "records/records.h"

namespace vrx {

class ReferenceLookup {
public:
    virtual ~ReferenceLookup() = default;
    // The first definition whose key equals the text exactly (case-sensitive), or nullptr.
    virtual const SensorDef* findSensor(std::string_view id) const = 0;
    virtual const ChamberDef* findChamber(std::string_view name) const = 0;
};

}  // namespace vrx
