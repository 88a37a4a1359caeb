#pragma once
// What the instrument measures at a given moment: the weather around it, the gas exchange of each
// leaf chamber and the readings of its input slots. Every value is a pure function of the time and
// the seed, so a record reads the same however often and in whatever order it is asked for.
#include <array>
#include <cstdint>
#include <ctime>

#include "setup.h"

namespace vrx::sim {

// Chamber quantities in the order the data lines carry them.
enum ValueKey { CO2o, CO2c, CO2c2, CO2o2, AF, H, TR, VCD, SC, EX, DRSP, PRSP, TRSP, RA, kValueKeys };

struct ChamberReading {
    std::array<double, kValueKeys> value{};
    std::uint32_t present = 0;  // bit k: value k is reported
    void set(ValueKey k, double v) {
        value[k] = v;
        present |= 1u << k;
    }
    bool has(ValueKey k) const { return (present >> k) & 1u; }
};

struct Weather {
    double par;       // photosynthetically active radiation, umol/m2*s
    double airTemp;   // C
    double humidity;  // relative, %
};

// The parts of the instrument whose state shows in the flags and in which channels it reports.
struct Hardware {
    bool rth = true;       // radiation/temperature/humidity unit with soil sensors
    bool analyzer = true;  // gas analyzer switched on
    bool warmingUp = false;
    bool pump = false;
};

// The device-flag keywords in index order; a record carries them all.
inline constexpr int kFlagCount = 21;
extern const char* const kFlagKeywords[kFlagCount];

struct Measurement {
    std::time_t time = 0;
    std::array<ChamberReading, kChamberCount> chamber{};
    std::array<double, kSlotCount> slot{};
    std::uint32_t slotsPresent = 0;  // bit k: slot k is reported
    std::array<int, kFlagCount> flag{};
};

Weather weatherAt(std::time_t t, std::uint64_t seed);
// Everything the instrument measures at t with its present setup.
Measurement measure(std::time_t t, std::uint64_t seed, const std::array<ChamberSetup, kChamberCount>& chambers,
                    const std::array<SensorSlot, kSlotCount>& sensors, const Hardware& hw);

}  // namespace vrx::sim
