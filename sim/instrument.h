#pragma once
// One simulated VRX-30C: its configuration, clock, operating mode, measurement cycle and record
// memory, answering the command lines of the PC. All time comes from vrx::clock(), so tests drive
// it with the fake clock.
#include <array>
#include <cstdint>
#include <ctime>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "data_lines.h"
#include "measurement.h"
#include "setup.h"

namespace vrx::sim {

// The instrument's clock moves by `seconds` (forward or back) once `afterSeconds` of the
// simulator's clock have passed since power-up, as if someone set it.
struct ClockJump {
    unsigned afterSeconds = 0;
    long seconds = 0;
};

struct InstrumentOptions {
    std::string name;           // network name (lower case); empty: wired directly
    std::uint16_t address = 0;  // radio address
    std::string model = "VRX-30C";  // the controller module's name in the "info" reply
    std::string firmware = "1.0.2.0";
    std::string serialNumber = "VX0001";
    bool rth = true;
    bool analyzerOff = false;  // the gas analyzer switched off at power-up (its alarm shows)
    unsigned initSeconds = 5;  // INIT after power-up, then MANUAL
    unsigned interval = 1800;  // seconds between records
    bool exactTime = true;     // records on whole multiples of the interval
    std::size_t capacity = 10000;
    std::size_t history = 0;   // records already in memory at power-up, the last one at or before now
    long clockOffset = 0;      // the instrument's clock minus the PC's, seconds
    std::vector<ClockJump> clockJumps;
    bool answerAnyName = false;  // answers lines addressed to any name, with its own prefix
    std::uint64_t seed = 1;
};

// Packs "a.b.c.d" with a in the most significant byte; false when it is not four numbers.
bool parseFirmware(std::string_view text, std::uint32_t& packed);
inline constexpr std::uint32_t kLongChamberFirmware = 0x01000200;  // 1.0.2.0

enum Mode { ModeInit = 0, ModeManual = 1, ModeStart = 2, ModeStop = 3 };

// Power devices in the order of the "power" command's keyword list.
inline constexpr int kPowerDevices = 13;
extern const char* const kPowerKeywords[kPowerDevices];
enum PowerDevice { PowerGa = 5, PowerPump = 6, PowerRth = 7, PowerZero = 11 };

class Instrument {
public:
    explicit Instrument(InstrumentOptions options);

    // One command line without CR and without address prefix; the reply lines, each ended by CR
    // (several for a record request, empty when the instrument says nothing).
    std::string Handle(std::string_view line);
    // Lines the instrument sends on its own (the monitor's status lines) since the last call.
    std::string Poll();

    const std::string& name() const { return options_.name; }
    std::uint16_t address() const { return options_.address; }
    bool answersAnyName() const { return options_.answerAnyName; }
    int mode();
    std::time_t instrumentTime() const;
    std::time_t nextRecordTime();
    const std::deque<Measurement>& records();
    std::time_t configTime() const { return configTime_; }
    LiveState live();

private:
    std::string Info() const;
    std::string SetMode(std::string_view line, std::string_view keyword);
    std::string Record(const std::vector<std::string_view>& f, std::string_view line);
    std::string Project(const std::vector<std::string_view>& f, std::string_view line);
    std::string Sensor(const std::vector<std::string_view>& f, std::string_view line);
    std::string Chamber(const std::vector<std::string_view>& f, std::string_view line);
    std::string Power(const std::vector<std::string_view>& f, std::string_view line);
    std::string SwitchChamber(const std::vector<std::string_view>& f, std::string_view line);
    std::string Monitor(const std::vector<std::string_view>& f, std::string_view line);
    std::string Status(bool full);

    // Brings mode and record memory up to the present moment.
    void Update();
    void TakeRecord(std::time_t at);
    std::time_t FollowingRecordTime(std::time_t after) const;
    void ConfigurationChanged();
    unsigned interval() const;
    int cycleSeconds() const;
    int measuringSeconds() const;
    void JumpClock();
    void TakeRecordsUntil(std::time_t until);
    Hardware hardware();
    Measurement MeasureAt(std::time_t t, const Hardware& hw) const;
    LineForm lineForm() const { return LineForm{firmware_ < kLongChamberFirmware}; }

    InstrumentOptions options_;
    std::uint32_t firmware_ = kLongChamberFirmware;
    int mode_ = ModeInit;
    std::uint64_t initEndsMs_ = 0;
    std::uint64_t powerUpMs_ = 0;
    std::size_t jumpsDone_ = 0;
    long clockOffset_;
    std::string project_ = "Field 1";
    std::time_t configTime_ = 0;
    std::map<int, std::pair<long, long>> periods_;  // index -> first, interval
    bool exactTime_;
    std::array<SensorSlot, kSlotCount> sensors_;
    std::array<ChamberSetup, kChamberCount> chambers_;
    std::deque<Measurement> records_;
    std::time_t nextRecord_ = 0;  // instrument time of the next record while in START
    std::array<bool, kPowerDevices> power_{};
    std::uint64_t zeroingEndsMs_ = 0;
    int manualChamber_ = 0;
    int manualState_ = 1;
    unsigned monitorSeconds_ = 0;
    std::uint64_t lastMonitorMs_ = 0;
};

}  // namespace vrx::sim
