#pragma once
// The keyword lists of the instrument's command lines, in the order of their program values.
#include <array>
#include <string_view>

namespace vrx {

inline constexpr std::array<std::string_view, 4> kOperatingModeKeywords = {"INIT", "MANUAL", "START", "STOP"};
inline constexpr std::array<std::string_view, 3> kChamberStateKeywords = {"OFF", "OPEN", "CLOSE"};
inline constexpr std::array<std::string_view, 3> kChamberKindKeywords = {"STD", "AVG", "DRK"};
inline constexpr std::array<std::string_view, 3> kSensorModeKeywords = {"STD", "COMP", "AVG"};
inline constexpr std::array<std::string_view, 13> kPowerDeviceKeywords = {
    "SLOW", "FAST", "FM", "JR", "GPRS", "GA", "PUMP", "RTH", "FAN", "SMTE", "HSHT", "ZERO", "J-HSHT"};

// Power devices by their program value.
enum PowerDevice : int {
    PowerSlow, PowerFast, PowerFm, PowerJr, PowerGprs, PowerGa, PowerPump, PowerRth, PowerFan, PowerSmte,
    PowerHsht, PowerZero, PowerJHsht
};

}  // namespace vrx
