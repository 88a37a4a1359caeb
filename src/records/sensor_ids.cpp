/*
 * Builds and takes apart sensor ID strings and classifies them by the text they contain.
 * Everything here is a stateless function of its arguments, so calls need no order. The source
 * label follows from the family, and the family from prefix and substring tests, so a changed ID
 * format affects both.
 */
#include "records/sensor_ids.h"

#include <array>

#include "records/records.h"

namespace vrx {
namespace {

constexpr std::size_t kIdChars = 31;  // a 32-byte field with its terminator
constexpr std::string_view kSample = "Sample";

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Indexed by slot: 0..7 are empty, 8..10 are RTH sensors and 11..22 Plug and Play. A missing entry
// would still compile and leave the last slot empty.
constexpr std::array<std::string_view, kSlots> kDefaultSlotId = {
    "", "", "", "", "", "", "", "", "RTH/R PAR", "RTH/AT", "RTH/RH", kPlugAndPlay, kPlugAndPlay, kPlugAndPlay,
    kPlugAndPlay, kPlugAndPlay, kPlugAndPlay, kPlugAndPlay, kPlugAndPlay, kPlugAndPlay, kPlugAndPlay,
    kPlugAndPlay, kPlugAndPlay};

}  // namespace

std::string composeFullId(std::string_view type, std::string_view shortId) {
    std::string id;
    // The template form starts with a blank, so it never begins with its type; shortIdOf and
    // sensorFamily find it by substring instead.
    if (contains(shortId, kSample)) {
        id = " Sample ";
        id += type;
    } else if (shortId == type) {
        id = type;
    } else {
        id = type;
        id += ' ';
        id += shortId;
    }
    if (id.size() > kIdChars) id.resize(kIdChars);
    return id;
}

std::string shortIdOf(std::string_view fullId, std::string_view type) {
    if (contains(fullId, kSample)) return std::string(kSample);
    // An ID that is the type alone shows as itself rather than as an empty short ID.
    if (fullId == type || type.empty() || !fullId.starts_with(type)) return std::string(fullId);
    std::string_view rest = fullId.substr(type.size());
    while (rest.starts_with(' ')) rest.remove_prefix(1);
    return std::string(rest);
}

SensorFamily sensorFamily(std::string_view fullId) {
    if (fullId.starts_with(kPlugAndPlay)) return SensorFamily::PlugAndPlay;
    if (contains(fullId, kSample)) return SensorFamily::Sample;
    // The order matters: "RTH/SMTE" and "RTH/R " must be tested before the general "RTH/". The
    // blank in "RTH/R " keeps "RTH/RH" in the Rth family, while "RTH/R PAR" counts as radiation.
    if (fullId.starts_with("RTH/SMTE")) return SensorFamily::RthSmte;
    if (fullId.starts_with("RTH/R ")) return SensorFamily::RthRadiation;
    if (fullId.starts_with("RTH/")) return SensorFamily::Rth;
    if (fullId.starts_with("CV/")) return SensorFamily::Cv;
    if (fullId.starts_with("VRX/")) return SensorFamily::Vrx;
    return SensorFamily::User;
}

bool isPlugAndPlay(std::string_view fullId) { return fullId.starts_with(kPlugAndPlay); }
bool isSampleSensor(std::string_view fullId) { return contains(fullId, kSample); }
bool isSoilMoisture(std::string_view fullId) { return contains(fullId, "/VWC "); }
// A calibrated ID also satisfies isSoilMoisture, so test this one first to tell them apart.
bool isCalibratedSoilMoisture(std::string_view fullId) { return contains(fullId, "/VWC C"); }
bool isSoilConductivity(std::string_view fullId) { return contains(fullId, "/PEC"); }

std::string sensorSourceLabel(std::string_view fullId, int slot) {
    switch (sensorFamily(fullId)) {
        case SensorFamily::PlugAndPlay:
        case SensorFamily::Sample: return {};
        case SensorFamily::RthSmte: return "SMTE";
        case SensorFamily::RthRadiation:
        case SensorFamily::Rth: return "RTH";
        case SensorFamily::Cv: return "CV";
        case SensorFamily::Vrx: return "VRX";
        case SensorFamily::User: break;
    }
    // Only the User family gets here; slot 0 gives "S1".
    return "S" + std::to_string(slot + 1);
}

std::string_view defaultSlotId(int slot) {
    return slot >= 0 && slot < int(kDefaultSlotId.size()) ? kDefaultSlotId[slot] : std::string_view{};
}

}  // namespace vrx
