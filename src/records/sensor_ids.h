#pragma once
// Sensor IDs: composing the full ID from type and short ID, the short-ID display rule, the ID
// families and their source labels, and the default IDs of the input slots.
#include <string>
#include <string_view>

namespace vrx {

enum class SensorFamily { PlugAndPlay, Sample, RthSmte, RthRadiation, Rth, Cv, Vrx, User };

// Full ID from the type and the short ID the user typed, cut to 31 characters.
std::string composeFullId(std::string_view type, std::string_view shortId);
// Short ID shown for a full ID: without the leading type and the blanks after it; "Sample" for templates.
std::string shortIdOf(std::string_view fullId, std::string_view type);

SensorFamily sensorFamily(std::string_view fullId);
bool isPlugAndPlay(std::string_view fullId);
bool isSampleSensor(std::string_view fullId);
bool isSoilMoisture(std::string_view fullId);  // "/VWC " anywhere
bool isCalibratedSoilMoisture(std::string_view fullId);  // "/VWC C" anywhere
bool isSoilConductivity(std::string_view fullId);  // "/PEC" anywhere
// Source label of a slot's sensor: "SMTE", "RTH", "CV", "VRX" or "S" + input number (slot + 1); empty for
// Plug and Play and Sample.
std::string sensorSourceLabel(std::string_view fullId, int slot);

// Default sensor ID of input slot 0..22 ("" for S1..S8, "RTH/R PAR", ..., "Plug and Play").
std::string_view defaultSlotId(int slot);

inline constexpr std::string_view kPlugAndPlay = "Plug and Play";

}  // namespace vrx
