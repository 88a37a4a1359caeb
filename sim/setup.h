#pragma once
// What the instrument is configured with: the sensors in its 23 input slots and its four leaf
// chambers, with the field forms of their "sensor" and "chamber" lines.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace vrx::sim {

inline constexpr int kSlotCount = 23;
inline constexpr int kChamberCount = 4;
inline constexpr std::size_t kMaxText = 31;
inline constexpr std::size_t kMaxUnits = 15;

struct SensorSlot {
    std::string id, description, units;  // an empty id: nothing assigned
    int decimals = 0;
    double minimum = 0, maximum = 0;
    std::string mode = "STD";  // STD, COMP or AVG
    double maxVolts = 0;
    std::array<double, 6> coef{};  // C0..C5
};

enum Kind { KindStd = 0, KindAvg = 1, KindDrk = 2 };

struct ChamberSetup {
    std::string name;  // empty: the chamber is not used
    int kind = KindStd;
    double square = 0.002;
    int tOpen = 30, tClose = 30;
    double flowMin = 0.8, flowMax = 1.0;
    double tau = 0;
    double cover = 1.0, dfuRes = 0;
    int ltInput = 0;  // 1..8 = S1..S8 measures the leaf temperature; 0 = none
    bool used() const { return !name.empty(); }
};

// The sensor an instrument fresh from the factory has in slot 0..22; slots 8 to 14, 21 and 22
// belong to the RTH unit and stay empty without it.
SensorSlot factorySensor(int slot, bool rth);
ChamberSetup factoryChamber(int chamber);

// The 14 fields that follow "SENSOR;n;" in a reply.
std::string sensorFields(const SensorSlot& s);
// Reads the 14 fields of a "sensor;n;..." line; false (and s untouched) when any is ill-formed.
bool parseSensorFields(const std::vector<std::string_view>& fields, SensorSlot& s);

// The fields that follow "CHAMBER;n;": the short line up to the time constant, or the long line
// with cover, coefficient and leaf-temperature input.
std::string chamberFields(const ChamberSetup& c, bool longLine);
// Reads the 8 fields of a short or the 11 of a long "chamber;n;..." line; false when ill-formed.
// A short line leaves cover, coefficient and leaf-temperature input as they were.
bool parseChamberFields(const std::vector<std::string_view>& fields, ChamberSetup& c);

const char* kindKeyword(int kind);

}  // namespace vrx::sim
