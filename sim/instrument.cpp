/*
 * Simulates one instrument that has no thread or timer of its own: time passes for it when a call
 * comes in. Handle, Poll, live and the accessors that depend on time first run Update, which ends
 * INIT, applies due clock jumps and takes the records that have fallen due since the last call.
 * Handle then splits the command line and passes it to the method for that command, which changes
 * the configuration or builds the reply, each line ended by CR. The instrument's clock is the
 * simulator's clock plus clockOffset_, while INIT, zeroing, the monitor and clock jumps run on the
 * tick count, so setting the clock does not disturb them. In START, nextRecord_ ties the parts
 * together: whatever changes the clock or the record spacing has to compute it again.
 */
#include "instrument.h"

#include <algorithm>
#include <stdexcept>

#include "platform/c_number.h"
#include "platform/clock.h"
#include "wire_text.h"

namespace vrx::sim {

// Power finds a device by its position here and uses that position as the index into power_, so
// the order must agree with the PowerDevice values: GA at 5, PUMP at 6, RTH at 7, ZERO at 11.
const char* const kPowerKeywords[kPowerDevices] = {"SLOW", "FAST", "FM",   "JR",   "GPRS", "GA",    "PUMP",
                                                   "RTH",  "FAN",  "SMTE", "HSHT", "ZERO", "J-HSHT"};

namespace {

constexpr unsigned kZeroingMs = 30000;  // the analyzer warms up again after zeroing
constexpr const char* kRthVersion = "1.1.0.3";

std::string reply(std::string text) { return text + "\r"; }
// Setting commands are confirmed in upper case: an exact copy would be taken for an echo of the
// line and skipped by the PC.
std::string confirm(std::string_view line) { return upperCase(line) + "\r"; }
std::string error() { return "ERROR\r"; }

// The number must take up the whole field: "12x" fails because parsing stops after 2 of 3
// characters. The check for an empty field is needed because 0 characters read would equal its
// size of 0.
bool wholeLong(std::string_view field, long& out) { return !field.empty() && parseCLong(field, out) == field.size(); }

// Takes the offset in force at t itself, so summer time counts where the process's time zone has
// it.
long gmtOffset(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_gmtoff;
}

}  // namespace

bool parseFirmware(std::string_view text, std::uint32_t& packed) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        long n = 0;
        std::size_t used = parseCLong(text, n);
        // A part has to begin with a digit, which rules out a sign or a leading blank, and has to
        // fit in the one byte it gets.
        if (used == 0 || text.front() < '0' || text.front() > '9' || n > 255) return false;
        text.remove_prefix(used);
        if (i < 3) {
            if (text.empty() || text.front() != '.') return false;
            text.remove_prefix(1);
        }
        value = (value << 8) | std::uint32_t(n);
    }
    if (!text.empty()) return false;
    packed = value;
    return true;
}

// clockOffset_ and exactTime_ are read from options_, not from the parameter, which has been moved
// from by then. This relies on options_ being declared before them in the class.
Instrument::Instrument(InstrumentOptions options)
    : options_(std::move(options)), clockOffset_(options_.clockOffset), exactTime_(options_.exactTime) {
    if (!parseFirmware(options_.firmware, firmware_)) throw std::invalid_argument("firmware version " + options_.firmware);
    if (options_.interval == 0) throw std::invalid_argument("interval 0");
    if (options_.capacity == 0) throw std::invalid_argument("capacity 0");
    options_.name = lowerCase(options_.name);
    powerUpMs_ = vrx::clock().TickMs();
    initEndsMs_ = powerUpMs_ + std::uint64_t(options_.initSeconds) * 1000;
    mode_ = options_.initSeconds > 0 ? ModeInit : ModeManual;
    // JumpClock stops at the first jump that is not yet due, so the list must be in time order.
    // The stable sort keeps jumps for the same second in the order given.
    std::stable_sort(options_.clockJumps.begin(), options_.clockJumps.end(),
                     [](const ClockJump& a, const ClockJump& b) { return a.afterSeconds < b.afterSeconds; });
    // Period 1 is the one interval() reads, so it is set before the record times below are worked
    // out. Sensors and chambers are likewise filled before MeasureAt uses them.
    periods_[1] = {0, long(options_.interval)};
    for (int s = 0; s < kSlotCount; ++s) sensors_[std::size_t(s)] = factorySensor(s, options_.rth);
    for (int c = 0; c < kChamberCount; ++c) chambers_[std::size_t(c)] = factoryChamber(c);
    for (int d : {2, 3, 5, 7, 8, 9}) power_[std::size_t(d)] = true;  // FM, JR, GA, RTH, FAN, SMTE
    power_[PowerRth] = options_.rth;
    power_[PowerGa] = !options_.analyzerOff;

    std::time_t now = instrumentTime();
    std::size_t history = std::min(options_.history, options_.capacity);
    // With an interval of 1800 and a local time of 5000 s, going back one interval gives 3200, and
    // the next multiple is 3600. At exactly 5400 the result is 5400 itself.
    std::time_t last = FollowingRecordTime(now - std::time_t(interval()));  // at or just before now
    // The history is measured with a fixed hardware state instead of hardware(), so an analyzer
    // switched off at power-up does not affect it.
    Hardware hw{options_.rth, true, false, true};
    for (std::size_t i = history; i > 0; --i)
        records_.push_back(MeasureAt(last - std::time_t((i - 1) * interval()), hw));
    configTime_ = now - std::time_t(history * interval()) - 3600;  // set up before the first record
}

std::time_t Instrument::instrumentTime() const { return vrx::clock().Now() + clockOffset_; }

// Falls back to the power-up interval if period 1 is missing or not positive. Callers divide by
// the result, so it must not be zero; the constructor refuses an interval of 0.
unsigned Instrument::interval() const {
    auto it = periods_.find(1);
    return it != periods_.end() && it->second.second > 0 ? unsigned(it->second.second) : options_.interval;
}

std::time_t Instrument::FollowingRecordTime(std::time_t after) const {
    auto step = std::time_t(interval());
    if (!exactTime_) return after + step;
    // Whole multiples of the interval on the instrument's local clock (1800 s: :00 and :30).
    long offset = gmtOffset(after);
    std::time_t local = after + offset;
    // The result lies strictly after the given time: with a step of 1800, local 5000 gives 5400,
    // and 5400 gives 7200. TakeRecordsUntil depends on this to move forward.
    return (local / step + 1) * step - offset;
}

int Instrument::cycleSeconds() const {
    int total = 0;
    for (const ChamberSetup& c : chambers_)
        if (c.used()) total += c.tOpen + c.tClose;
    // With no chamber in use a measurement still takes 30 seconds, so the pump has a time to run
    // before the record.
    return total > 0 ? total : 30;
}

// The chambers are measured one after the other, each for its open and closed phase, in the time
// that ends with the record; the pump runs all that time. A cycle longer than the interval fills
// it: the instrument then measures without a pause, and its pump never stops.
int Instrument::measuringSeconds() const { return std::min<int>(cycleSeconds(), int(interval())); }

void Instrument::JumpClock() {
    const std::uint64_t now = vrx::clock().TickMs();
    // Several jumps may have fallen due since the last call. They are applied one by one, and
    // jumpsDone_ makes sure that none is applied twice.
    while (jumpsDone_ < options_.clockJumps.size()) {
        const ClockJump& jump = options_.clockJumps[jumpsDone_];
        const std::uint64_t at = powerUpMs_ + std::uint64_t(jump.afterSeconds) * 1000;
        if (now < at) return;
        // As a clock set by hand: what fell due by the old clock up to that moment is taken, the
        // next record is due by the new clock.
        if (mode_ == ModeStart) TakeRecordsUntil(instrumentTime() - std::time_t((now - at) / 1000));
        clockOffset_ += jump.seconds;
        ++jumpsDone_;
        if (mode_ == ModeStart) nextRecord_ = FollowingRecordTime(instrumentTime() - std::time_t((now - at) / 1000));
    }
}

void Instrument::TakeRecordsUntil(std::time_t until) {
    auto step = std::time_t(interval());
    // With a capacity of 10 and nextRecord_ 25 steps behind, 15 steps are skipped and 11 records
    // taken, the oldest of which drops out again. Skipping whole steps keeps the spacing of the
    // records.
    if (nextRecord_ <= until) {
        // After a long gap only the newest records that fit in the memory are worth taking.
        std::time_t missing = (until - nextRecord_) / step;
        if (missing > std::time_t(options_.capacity)) nextRecord_ += (missing - std::time_t(options_.capacity)) * step;
    }
    while (nextRecord_ <= until) {
        TakeRecord(nextRecord_);
        nextRecord_ = FollowingRecordTime(nextRecord_);
    }
}

void Instrument::Update() {
    // INIT ends before the jumps and records are looked at, since both depend on the mode.
    if (mode_ == ModeInit && vrx::clock().TickMs() >= initEndsMs_) mode_ = ModeManual;
    JumpClock();
    if (mode_ != ModeStart) return;
    TakeRecordsUntil(instrumentTime());
}

void Instrument::TakeRecord(std::time_t at) {
    Hardware hw = hardware();
    hw.pump = true;  // a record ends a measurement, during which the pump runs
    // A time the memory holds already (the clock was set back) is a new measurement all the same.
    const auto again = std::count_if(records_.begin(), records_.end(), [&](const Measurement& m) { return m.time == at; });
    records_.push_back(measure(at, options_.seed + std::uint64_t(again) * 0x9E3779B97F4A7C15ull, chambers_, sensors_, hw));
    while (records_.size() > options_.capacity) records_.pop_front();
}

Measurement Instrument::MeasureAt(std::time_t t, const Hardware& hw) const {
    return measure(t, options_.seed, chambers_, sensors_, hw);
}

void Instrument::ConfigurationChanged() { configTime_ = instrumentTime(); }

int Instrument::mode() {
    Update();
    return mode_;
}

std::time_t Instrument::nextRecordTime() {
    Update();
    // Outside START nothing is scheduled, so this is the time a record would be due if START came
    // now.
    return mode_ == ModeStart ? nextRecord_ : FollowingRecordTime(instrumentTime());
}

const std::deque<Measurement>& Instrument::records() {
    Update();
    return records_;
}

// Works out the chamber and its remaining seconds from the time left until the next record, so no
// phase has to be stored. In MANUAL the last "ch" command decides instead.
LiveState Instrument::live() {
    Update();
    LiveState s;
    s.mode = mode_;
    s.rth = options_.rth;
    bool warming = mode_ == ModeInit || vrx::clock().TickMs() < zeroingEndsMs_;
    s.analyzerText = !power_[PowerGa] ? "OFF" : warming ? "MA-10 warming up" : "MA-10 ready";
    if (mode_ == ModeManual) {
        s.activeChamber = manualChamber_;
        s.chamberState = manualState_;
        return s;
    }
    if (mode_ != ModeStart) return s;  // chamber 1, OFF

    // The chambers are measured one after the other in the window that ends with the record.
    std::vector<int> used;
    for (int c = 0; c < kChamberCount; ++c)
        if (chambers_[std::size_t(c)].used()) used.push_back(c);
    int cycle = cycleSeconds();
    int window = measuringSeconds();
    long untilRecord = long(nextRecord_ - instrumentTime());
    s.activeChamber = used.empty() ? 0 : used.front();
    s.chamberState = used.empty() ? 0 : 1;
    // Before the window opens, the first chamber in use is shown as open, and the timer counts
    // down to the start of measuring.
    if (untilRecord > window) {
        s.chamberTimer = int(untilRecord - window);
        return s;
    }
    // Seconds into the cycle, counted back from the record. With two chambers of 60 s open and 120
    // s closed the cycle is 360 s; 300 s before the record the position is 60, so the first
    // chamber has just closed and its timer shows 120.
    long position = cycle - untilRecord;
    for (int c : used) {
        const ChamberSetup& setup = chambers_[std::size_t(c)];
        s.activeChamber = c;
        if (position < setup.tOpen) {
            s.chamberState = 1;
            s.chamberTimer = int(setup.tOpen - position);
            return s;
        }
        position -= setup.tOpen;
        if (position < setup.tClose) {
            s.chamberState = 2;
            s.chamberTimer = int(setup.tClose - position);
            return s;
        }
        position -= setup.tClose;
    }
    // Reached when no chamber is in use, or when the clock has moved on to the record time since
    // Update ran.
    s.chamberTimer = 0;
    return s;
}

// Reads nextRecord_ without calling Update, so callers bring the instrument up to date first. The
// pump follows its switch in MANUAL and the measuring window in START.
Hardware Instrument::hardware() {
    Hardware hw;
    hw.rth = options_.rth && power_[PowerRth];
    hw.analyzer = power_[PowerGa];
    hw.warmingUp = mode_ == ModeInit || vrx::clock().TickMs() < zeroingEndsMs_;
    if (mode_ == ModeManual) hw.pump = power_[PowerPump];
    if (mode_ == ModeStart) {
        long untilRecord = long(nextRecord_ - instrumentTime());
        hw.pump = untilRecord <= long(measuringSeconds());
    }
    return hw;
}

std::string Instrument::Handle(std::string_view line) {
    // Runs before the command is looked at, so records already due are measured with the settings
    // in force until now, not with those this line is about to bring.
    Update();
    if (line.empty()) return {};
    if (line == "+") return reply("OK");  // the wake line
    std::vector<std::string_view> f = splitFields(line);
    std::string command = lowerCase(f[0]);
    std::size_t n = f.size();
    if (command == "info" && n == 1) return Info();
    if (command == "mode" && n == 1) return reply(std::string("MODE;") + modeKeyword(mode_));
    if (command == "mode" && n == 2) return SetMode(line, f[1]);
    if (command == "time" && n == 1) return reply("TIME;" + formatDateTime(instrumentTime()));
    if (command == "time" && n == 2) {
        std::time_t t = 0;
        if (!parseDateTime(f[1], t)) return error();
        // Only the offset is kept, so the clock runs on from the time set. Records due by the old
        // clock were taken by Update above; the next one is due by the new clock.
        clockOffset_ = long(t - vrx::clock().Now());
        if (mode_ == ModeStart) nextRecord_ = FollowingRecordTime(instrumentTime());
        return confirm(line);
    }
    if (command == "cfgtime" && n == 1) return reply("CFGTIME;" + formatDateTime(configTime_));
    if (command == "record") return Record(f, line);
    if (command == "project") return Project(f, line);
    if (command == "sensor") return Sensor(f, line);
    if (command == "chamber") return Chamber(f, line);
    if (command == "data" && n == 1) return Status(true);
    if (command == "data" && n == 2 && equalsNoCase(f[1], "s")) return Status(false);
    if (command == "power") return Power(f, line);
    if (command == "ch") return SwitchChamber(f, line);
    if (command == "monitor") return Monitor(f, line);
    return error();
}

std::string Instrument::Poll() {
    Update();
    if (monitorSeconds_ == 0) return {};
    std::uint64_t now = vrx::clock().TickMs();
    // However many periods have passed since the last call, one status line is sent and the period
    // starts again from now.
    if (now - lastMonitorMs_ < std::uint64_t(monitorSeconds_) * 1000) return {};
    lastMonitorMs_ = now;
    return Status(false);
}

std::string Instrument::Info() const {
    std::string text = cformat("INFO;%s;%u.%u.%u.%u;\"%s\"", options_.model.c_str(), firmware_ >> 24,
                               (firmware_ >> 16) & 0xFF, (firmware_ >> 8) & 0xFF, firmware_ & 0xFF,
                               options_.serialNumber.c_str());
    if (options_.rth) text += cformat(";RTH;%s;\"R%s\"", kRthVersion, options_.serialNumber.c_str());
    return reply(text);
}

std::string Instrument::SetMode(std::string_view line, std::string_view keyword) {
    // The position in this list is used as the mode number, so the order must match the Mode enum.
    static const char* const kModes[] = {"INIT", "MANUAL", "START", "STOP"};
    int mode = -1;
    for (int i = 0; i < 4; ++i)
        if (equalsNoCase(keyword, kModes[i])) mode = i;
    if (mode < 0) return error();
    if (mode == ModeInit) {
        initEndsMs_ = vrx::clock().TickMs() + std::uint64_t(options_.initSeconds) * 1000;
        mode_ = options_.initSeconds > 0 ? ModeInit : ModeManual;
    } else {
        // START sent again while already in START leaves the schedule alone. Coming from another
        // mode, the first record is the next one due after now, so the time spent outside START is
        // not filled in.
        if (mode == ModeStart && mode_ != ModeStart) nextRecord_ = FollowingRecordTime(instrumentTime());
        mode_ = mode;
    }
    return confirm(line);
}

std::string Instrument::Record(const std::vector<std::string_view>& f, std::string_view line) {
    if (f.size() == 1)
        return records_.empty() ? reply("RECORD;Empty") : reply(cformat("RECORD;%zu", records_.size()));
    if (f.size() == 2 && equalsNoCase(f[1], "time")) return reply("RECORD;TIME;" + formatDateTime(nextRecordTime()));
    if (f.size() == 4 && equalsNoCase(f[1], "s") && equalsNoCase(f[2], "from")) {
        std::time_t from = 0;
        if (!parseDateTime(f[3], from)) return error();
        // A clock set back leaves the memory out of time order, so every record is looked at.
        LineForm form = lineForm();
        std::size_t count = 0;
        std::string lines;
        for (const Measurement& m : records_) {
            if (m.time < from) continue;
            ++count;
            lines += recordLine(m, form);
        }
        // The confirmation comes first, then the count, then the records. As the count precedes
        // the lines it counts, those are collected in a string of their own.
        std::string out = confirm(line);
        out += count == 0 ? reply("RECORD;S;Empty") : reply(cformat("RECORD;S;%zu", count));
        return out + lines;
    }
    return error();
}

std::string Instrument::Project(const std::vector<std::string_view>& f, std::string_view line) {
    std::size_t n = f.size();
    if (n < 2) return error();
    std::string what = lowerCase(f[1]);
    if (what == "id" && n == 2) return reply("PROJECT;ID;\"" + project_ + "\"");
    if (what == "id" && n == 3) {
        std::string name;
        if (!unquote(f[2], kMaxText, name)) return error();
        project_ = name;
        ConfigurationChanged();
        return confirm(line);
    }
    long index = 0;
    // Checks the index for both the query and the setting, so neither reaches periods_ with an
    // index outside 1 to 4.
    if (what == "period" && n >= 3 && (!wholeLong(f[2], index) || index < 1 || index > 4)) return error();
    if (what == "period" && n == 3) {
        auto p = periods_[int(index)];
        return reply(cformat("PROJECT;PERIOD;%ld;%ld;%ld", index, p.first, p.second));
    }
    if (what == "period" && n == 5) {
        long first = 0, seconds = 0;
        if (!wholeLong(f[3], first) || !wholeLong(f[4], seconds) || seconds < 1 || seconds > 86400) return error();
        periods_[int(index)] = {first, seconds};
        // The old nextRecord_ belongs to the old spacing. Without this, the first record after the
        // change would still come at the time planned before it.
        if (mode_ == ModeStart) nextRecord_ = FollowingRecordTime(instrumentTime());
        ConfigurationChanged();
        return confirm(line);
    }
    if (what == "f" && n >= 3 && equalsNoCase(f[2], "exact")) {
        if (n == 3) return reply(std::string("PROJECT;F;EXACT;") + (exactTime_ ? "ON" : "OFF"));
        if (n == 4 && (equalsNoCase(f[3], "on") || equalsNoCase(f[3], "off"))) {
            exactTime_ = equalsNoCase(f[3], "on");
            if (mode_ == ModeStart) nextRecord_ = FollowingRecordTime(instrumentTime());
            ConfigurationChanged();
            return confirm(line);
        }
    }
    return error();
}

std::string Instrument::Sensor(const std::vector<std::string_view>& f, std::string_view line) {
    std::size_t n = f.size();
    if (n < 2) return error();  // "sensor" alone names no slot
    if (n == 2 && equalsNoCase(f[1], "clear")) {
        sensors_.fill(SensorSlot{});
        ConfigurationChanged();
        return confirm(line);
    }
    long slot = 0;
    bool clearOne = n == 3 && equalsNoCase(f[1], "clear");
    // The slot number is in the second field, or in the third after "clear". Slots count from 1 on
    // the line and from 0 in the array.
    if (!wholeLong(clearOne ? f[2] : f[1], slot) || slot < 1 || slot > kSlotCount) return error();
    SensorSlot& s = sensors_[std::size_t(slot - 1)];
    if (clearOne) {
        s = SensorSlot{};
        ConfigurationChanged();
        return confirm(line);
    }
    if (n == 2) return reply(cformat("SENSOR;%ld;", slot) + sensorFields(s));
    if (!parseSensorFields({f.begin() + 2, f.end()}, s)) return error();
    ConfigurationChanged();
    return confirm(line);
}

std::string Instrument::Chamber(const std::vector<std::string_view>& f, std::string_view line) {
    long chamber = 0;
    if (f.size() < 2 || !wholeLong(f[1], chamber) || chamber < 1 || chamber > kChamberCount) return error();
    ChamberSetup& c = chambers_[std::size_t(chamber - 1)];
    bool longLine = firmware_ >= kLongChamberFirmware;
    if (f.size() == 2) return reply(cformat("CHAMBER;%ld;", chamber) + chamberFields(c, longLine));
    std::vector<std::string_view> fields(f.begin() + 2, f.end());
    if (!longLine && fields.size() == 11) fields.resize(8);  // older firmware knows the short line only
    if (!parseChamberFields(fields, c)) return error();
    ConfigurationChanged();
    return confirm(line);
}

std::string Instrument::Power(const std::vector<std::string_view>& f, std::string_view line) {
    if (f.size() != 3 || !(equalsNoCase(f[2], "on") || equalsNoCase(f[2], "off"))) return error();
    std::string device = upperCase(f[1]);
    auto it = std::find(std::begin(kPowerKeywords), std::end(kPowerKeywords), device);
    if (it == std::end(kPowerKeywords)) return error();
    auto index = std::size_t(it - std::begin(kPowerKeywords));
    bool on = equalsNoCase(f[2], "on");
    // Zeroing is an action, not a switch: "on" starts the warm-up time anew, and "off" is
    // confirmed without changing anything.
    if (index == PowerZero) {
        if (on) zeroingEndsMs_ = vrx::clock().TickMs() + kZeroingMs;
    } else {
        power_[index] = on;
    }
    return confirm(line);
}

std::string Instrument::SwitchChamber(const std::vector<std::string_view>& f, std::string_view line) {
    static const char* const kStates[] = {"OFF", "OPEN", "CLOSE"};
    long chamber = 0;
    if (f.size() != 3 || !wholeLong(f[1], chamber) || chamber < 1 || chamber > kChamberCount) return error();
    int state = -1;
    for (int i = 0; i < 3; ++i)
        if (equalsNoCase(f[2], kStates[i])) state = i;
    if (state < 0) return error();
    manualChamber_ = int(chamber - 1);
    manualState_ = state;
    return confirm(line);
}

std::string Instrument::Monitor(const std::vector<std::string_view>& f, std::string_view line) {
    if (f.size() != 2) return error();
    long seconds = 0;
    if (equalsNoCase(f[1], "off")) {
        monitorSeconds_ = 0;
    } else if (wholeLong(f[1], seconds) && seconds >= 1 && seconds <= 3600) {
        monitorSeconds_ = unsigned(seconds);
        // Counting starts at the command, so the first status line comes one full period after it.
        lastMonitorMs_ = vrx::clock().TickMs();
    } else {
        return error();
    }
    return confirm(line);
}

std::string Instrument::Status(bool full) {
    // live() has to come first: it runs Update, and hardware() then sees the current mode and
    // nextRecord_.
    LiveState s = live();
    Measurement m = MeasureAt(instrumentTime(), hardware());
    return statusLine(m, s, full, lineForm());
}

}  // namespace vrx::sim
