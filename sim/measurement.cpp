/*
 * Derives a full set of instrument readings for one second from simple formulas plus seeded
 * jitter, keeping no state between calls. measure works out the weather first, then fills the
 * chambers in index order, because a dark chamber draws on the last lit one before it, and then
 * the slots and flags. The hardware switches decide which readings are marked present. Jitter is
 * selected by channel number, so a quantity that should vary on its own needs a number of its own.
 */
#include "measurement.h"

#include <algorithm>
#include <cmath>

namespace vrx::sim {

// The position is the flag index, and measure sets flags by bare number, so moving a keyword here
// means renumbering there: index 11 is GA, 15 is PUMP.
const char* const kFlagKeywords[kFlagCount] = {
    "RTH-LW", "RTH-FAN", "RTH-MFAN", "RTH-SHT", "RTH-HSHT", "RTH-SMTE", "RTH", "FM-AL", "T-AL", "FM", "GA-AL",
    "GA",     "SHT",     "HSHT",     "JR",      "PUMP",     "BL",       "BF",  "SGA-W", "SLOW", "FAST"};

namespace {

constexpr double kPi = 3.14159265358979323846;

// Reproducible jitter in [-1, 1] for one channel at one second.
double jitter(std::uint64_t seed, std::time_t t, std::uint64_t channel) {
    std::uint64_t z = seed * 0x9E3779B97F4A7C15ull + std::uint64_t(t) * 0xBF58476D1CE4E5B9ull + channel * 0x94D049BB133111EBull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 53 bits fit a double exactly; dividing by 2^52 gives [0, 2), so the result can be -1
    // but stays below 1.
    return double(z >> 11) / double(1ull << 52) - 1.0;
}

// Clouds drift over some minutes rather than flicker every second.
double cloudiness(std::uint64_t seed, std::time_t t) {
    // Blends the jitter of two neighbouring ten-minute slots, so a slot starts at the value the
    // previous one ended on. At t = 900 the slot is 1 and f is 0.5, midway between a and b. The
    // factor stays within 0.6 to 1.0.
    std::time_t slot = t / 600;
    double f = double(t % 600) / 600.0;
    double a = jitter(seed, slot, 1), b = jitter(seed, slot + 1, 1);
    return 0.8 + 0.2 * (a + (b - a) * f);
}

// Local time, so the course of the day follows the time zone of the process.
double hourOfDay(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_hour + tm.tm_min / 60.0 + tm.tm_sec / 3600.0;
}

// Water vapour in air, g/m3, at temperature c and relative humidity rh (%).
double absoluteHumidity(double c, double rh) {
    return 6.112 * std::exp(17.67 * c / (c + 243.5)) * rh * 2.1674 / (273.15 + c);
}

double dewPoint(double c, double rh) {
    // The floor of 1 % keeps the logarithm finite. At rh 100 the logarithm is zero and the dew
    // point comes out as c itself.
    double g = std::log(std::max(rh, 1.0) / 100.0) + 17.67 * c / (c + 243.5);
    return 243.5 * g / (17.67 - g);
}

double leafTemperature(const Weather& w, int kind) {
    return kind == KindDrk ? w.airTemp - 0.3 : w.airTemp + w.par / 600.0;
}

// Respiration doubles with every 10 C.
double respiration(double base, double leafC) { return base * std::pow(2.0, (leafC - 20.0) / 10.0); }

ChamberReading lightChamber(const ChamberSetup& c, const Weather& w, std::uint64_t seed, std::time_t t, int ch) {
    double n = c.kind == KindAvg ? 0.3 : 1.0;  // an averaging chamber smooths its readings
    // A chamber has twenty jitter channels starting at 100 + ch * 20, so channel must stay below
    // 20 or it runs into the next chamber's.
    auto noise = [&](int channel, double amplitude) { return amplitude * n * jitter(seed, t, 100 + ch * 20 + channel); };
    double leafC = leafTemperature(w, c.kind);
    // Uptake saturates with light: 11 at par 300, half the limit of 22. At par 0 it is zero, so
    // exchange goes negative and CO2c ends above CO2o.
    double gross = 22.0 * w.par / (w.par + 300.0);
    double exchange = gross - respiration(1.2, leafC) + noise(0, 0.3);
    double conductance = 0.5 + 6.0 * w.par / (w.par + 400.0) + noise(1, 0.1);
    double airWater = absoluteHumidity(w.airTemp, w.humidity);
    // In nearly saturated air the difference approaches zero; the floor keeps transpiration above
    // zero.
    double deficit = std::max(0.1, absoluteHumidity(leafC, 100.0) - airWater);
    double transpiration = conductance * deficit;
    ChamberReading r;
    r.set(CO2o, 410.0 + noise(2, 3.0));
    r.set(CO2c, r.value[CO2o] - exchange * 2.2);
    r.set(AF, 0.5 * (c.flowMin + c.flowMax) + noise(3, 0.02));
    r.set(H, airWater + transpiration * 0.05);
    r.set(TR, transpiration);
    r.set(VCD, deficit);
    r.set(SC, conductance);
    r.set(EX, exchange);
    return r;
}

// A dark chamber measures respiration only; together with the light chamber before it the
// instrument works out real assimilation and photorespiration.
ChamberReading darkChamber(const ChamberSetup& c, const Weather& w, const ChamberReading* light, std::uint64_t seed,
                           std::time_t t, int ch) {
    auto noise = [&](int channel, double amplitude) { return amplitude * jitter(seed, t, 100 + ch * 20 + channel); };
    double dark = respiration(1.4, leafTemperature(w, KindDrk)) + noise(0, 0.05);
    double lightExchange = light ? light->value[EX] : 0.0;
    // Photorespiration is a quarter of the net uptake, and zero at night or when the lit chamber
    // gives off CO2. With EX 16 and dark 2, photo is 4, TRSP 6 and RA 22.
    double photo = w.par > 0 ? 0.25 * std::max(0.0, lightExchange) : 0.0;
    ChamberReading r;
    r.set(CO2o, 410.0 + noise(2, 3.0));
    r.set(CO2c, r.value[CO2o] + dark * 2.2);
    r.set(CO2c2, light ? light->value[CO2c] : r.value[CO2o]);
    r.set(CO2o2, light ? light->value[CO2o] : r.value[CO2o]);
    r.set(AF, 0.5 * (c.flowMin + c.flowMax) + noise(3, 0.02));
    r.set(DRSP, dark);
    r.set(PRSP, photo);
    r.set(TRSP, dark + photo);
    r.set(RA, lightExchange + dark + photo);
    return r;
}

}  // namespace

Weather weatherAt(std::time_t t, std::uint64_t seed) {
    double h = hourOfDay(t);
    // The range check also keeps the sine from going negative, where a power of 1.3 would give
    // NaN. The peak of 1 falls at 13:00.
    double sun = h > 6.0 && h < 20.0 ? std::pow(std::sin(kPi * (h - 6.0) / 14.0), 1.3) : 0.0;
    Weather w;
    w.par = 1600.0 * sun * cloudiness(seed, t);
    w.airTemp = 16.0 + 7.0 * std::sin(kPi * (h - 9.0) / 12.0) + 0.2 * jitter(seed, t, 2);
    w.humidity = std::clamp(95.0 - 3.2 * (w.airTemp - 12.0) + jitter(seed, t, 3), 30.0, 99.0);
    return w;
}

Measurement measure(std::time_t t, std::uint64_t seed, const std::array<ChamberSetup, kChamberCount>& chambers,
                    const std::array<SensorSlot, kSlotCount>& sensors, const Hardware& hw) {
    Measurement m;
    m.time = t;
    Weather w = weatherAt(t, seed);

    // Points into m.chamber at the latest chamber that is not dark, averaging ones included; null
    // until there is one, and darkChamber then falls back to zero exchange and its own CO2o.
    const ChamberReading* light = nullptr;
    for (int c = 0; c < kChamberCount; ++c) {
        const ChamberSetup& setup = chambers[std::size_t(c)];
        if (!setup.used()) continue;
        ChamberReading& r = m.chamber[std::size_t(c)];
        if (setup.kind == KindDrk) {
            r = darkChamber(setup, w, light, seed, t, c);
        } else {
            r = lightChamber(setup, w, seed, t, c);
            light = &r;
        }
        // Only the present bits are cleared; the numbers stay in value, so a later dark chamber
        // can still read them through light.
        if (!hw.analyzer) r.present &= 1u << AF;  // without the analyzer only the flow is measured
    }

    auto put = [&](int slot, double v) {
        m.slot[std::size_t(slot)] = v;
        m.slotsPresent |= 1u << slot;
    };
    for (int s = 0; s < 8; ++s) {
        const SensorSlot& sensor = sensors[std::size_t(s)];
        if (sensor.id.empty()) continue;
        double span = sensor.maximum - sensor.minimum;
        // Swings slowly between 30 and 50 % of the sensor's span, shifted in phase by slot: a
        // range of 0 to 100 reads 30 to 50, give or take 0.2.
        put(s, sensor.minimum + span * (0.4 + 0.1 * std::sin(double(t) / 3600.0 + s)) + span * 0.002 * jitter(seed, t, 10 + std::uint64_t(s)));
    }
    for (int c = 0; c < kChamberCount; ++c) {
        const ChamberSetup& setup = chambers[std::size_t(c)];
        // ltInput counts from 1, so input 3 writes slot 2. This runs after the sensor loop, so the
        // leaf temperature replaces a sensor reading in the same slot.
        if (setup.used() && setup.ltInput >= 1 && setup.ltInput <= 8)
            put(setup.ltInput - 1, leafTemperature(w, setup.kind) + 0.1 * jitter(seed, t, 40 + std::uint64_t(c)));
    }
    if (hw.rth) {
        double soilC = 14.0 + 0.4 * (w.airTemp - 16.0);
        // Runs from 0 to just under 14 and restarts, taking slot 11 from 0.34 down to about 0.17
        // and slot 13 from 1400 to about 700.
        double days = double(t % (86400 * 14)) / 86400.0;  // the soil dries out over a fortnight, then it rains
        put(8, w.par);
        put(9, w.airTemp);
        put(10, w.humidity);
        put(11, 0.34 - 0.012 * days);
        put(12, 0.45 + 0.01 * jitter(seed, t, 12));
        put(13, 1400.0 - 50.0 * days);
        put(14, soilC);
        put(21, dewPoint(w.airTemp, w.humidity));
        put(22, std::max(0.0, (absoluteHumidity(w.airTemp, 100.0) - absoluteHumidity(w.airTemp, w.humidity)) * 0.136));
    }
    // Falls evenly from 12.7 towards 12.4 over thirty days, then starts again; day 15 gives 12.55.
    double battery = 12.7 - 0.3 * double(t % (86400 * 30)) / (86400.0 * 30);
    put(15, 410.0 + 3.0 * jitter(seed, t, 15));
    put(16, w.airTemp + 4.0);
    put(17, std::clamp(w.humidity - 15.0, 5.0, 95.0));
    put(18, hw.pump ? 0.9 + 0.02 * jitter(seed, t, 18) : 0.0);
    put(19, 395.0 + 5.0 * jitter(seed, t, 19));
    put(20, battery);

    auto flag = [&](int index, int v) { m.flag[std::size_t(index)] = v; };
    int rth = hw.rth ? 1 : 0;
    flag(0, 0);  // RTH-LW: the leaves are dry
    flag(1, rth);
    flag(2, rth);
    flag(3, rth);
    flag(4, rth);
    flag(5, rth);
    flag(6, rth);
    flag(7, 0);
    flag(8, 0);
    flag(9, 1);
    flag(10, 0);
    flag(11, hw.analyzer ? 1 : 0);
    flag(12, 1);
    flag(13, 1);
    flag(14, 1);
    flag(15, hw.pump ? 1 : 0);
    flag(16, battery < 11.8 ? 1 : 0);
    flag(17, battery < 11.0 ? 1 : 0);
    flag(18, hw.warmingUp ? 1 : 0);
    flag(19, 1);
    flag(20, 0);
    return m;
}

}  // namespace vrx::sim
