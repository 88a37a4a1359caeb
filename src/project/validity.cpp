/*
 * Judges a record by its device flags: which flags stand for a fault, which faults raise an alarm,
 * and which values become invalid. faultRule is the base: evaluateRecord reaches it through
 * ruleSaysFault, and alarmActive through flagConfirmed, which also asks for a run of faulty status
 * lines when a DeviceStatus is given. The evaluation writes decimals and invalid marks into the
 * record in place and leaves the flags alone, so the flags must be filled in before evaluateRecord
 * is called.
 */
#include "project/validity.h"

#include <array>
#include <cmath>
#include <string_view>

#include "platform/codepage.h"
#include "platform/strings.h"
#include "platform/text_ids.h"
#include "project/document.h"
#include "records/record_cells.h"
#include "records/slot_roles.h"

namespace vrx {
namespace {

// Callers pass these numbers as plain ints, 0 to 11, so reordering the names changes what an
// existing number means.
enum AlarmCategory : int {
    AlarmLeafWetness, AlarmTemperature, AlarmController, AlarmSht, AlarmAnalyzer, AlarmFlowMeter, AlarmPower,
    AlarmRth, AlarmRthSht, AlarmRthFan, AlarmPump, AlarmSmte
};

// Indexed by flag keyword, so the entries must keep the keywords' order. With 5, a run of 4 faulty
// lines is not yet confirmed and a run of 5 is; with 0 the first faulty line is enough.
constexpr std::array<int, kFlagKeywords> kThreshold = {5, 0, 10, 16, 0, 7, 10, 10, 7, 10, 20,
                                                       12, 16, 0, 10, 0, 7, 7, 0, 0, 0};
constexpr double kRangeEndTolerance = 0.00001;

bool set(const DataRecord& r, int flag) { return flagSet(r, flag); }

// Without a status block a part counts as present; with one, its presence report decides.
bool present(const DeviceStatus* status, std::int32_t DeviceStatus::*report) { return !status || status->*report; }

// Passes no status, so parts count as present and no run is awaited: a single faulty flag in the
// record invalidates values at once.
bool ruleSaysFault(const DataRecord& r, int flag) { return faultRule(r, flag, flagValue(r, flag), nullptr); }

// The analyzer's warming-up text is printf-formatted with an empty insert.
std::string warmingUpText() {
    // LoadText's result is copied into a string of its own because the insert is cut out of it
    // below.
    std::string text(LoadText(text_id::kWarmingUp));
    if (auto at = text.find("%s"); at != std::string::npos) text.erase(at, 2);
    return text;
}

// Matches only readings pinned to an end of the range. With a range of 0 to 50, 49.999995 matches
// and 49.99 does not; a value far outside, such as 70, does not match either.
bool nearRangeEnd(double value, const SensorDef& sensor) {
    return std::fabs(value - sensor.minimum) <= kRangeEndTolerance || std::fabs(value - sensor.maximum) <= kRangeEndTolerance;
}

// Slots without an ID are skipped and keep the decimals and mark they came with. The same holds
// for a slot whose sensor is not found, except that the rules by slot number still apply to it.
void evaluateSlots(const ProjectParams& params, const ReferenceLookup* refs, DataRecord& r) {
    const bool fanFault = ruleSaysFault(r, FlagRthMfan);
    for (int k = 0; k < kSlots; ++k) {
        const std::string id = fieldText(params.slotId[k]);
        if (id.empty()) continue;
        DataValue& cell = r.slot[k];
        if (const SensorDef* sensor = refs ? refs->findSensor(id) : nullptr) {
            cell.decimals = sensor->decimals;
            cell.invalid = nearRangeEnd(cell.value, *sensor) ? 1 : 0;
        }
        // Runs after the range check because it overrides that result: a radiation value of 0 with
        // a sensor minimum of 0 was just marked invalid and is cleared again here.
        switch (k) {
            case kRadiationSlot:
                if (cell.value <= 0) cell.invalid = 0;  // darkness is a real reading, not a pinned one
                break;
            case kAirTemperatureSlot:
            case kHumiditySlot:
                if (fanFault) cell.invalid = 1;
                break;
            case kRthDerivedSlot:
            case kLastRthDerivedSlot:
                // Reads the marks of two other slots as they stand now, so those slots have to
                // come earlier in the loop for this pass's result to count.
                if (r.slot[kAirTemperatureSlot].invalid || r.slot[kHumiditySlot].invalid || fanFault) cell.invalid = 1;
                break;
            default: break;
        }
    }
}

// Which fault makes a chamber column invalid.
enum class ChamberFault { None, Analyzer, Flow, Either };

struct ColumnRule {
    int decimals;
    ChamberFault fault;
};

// In ChamberColumn order.
constexpr std::array<ColumnRule, kChamberColumns> kColumnRules = {{
    {1, ChamberFault::Either},    // ColRealAssimilation
    {0, ChamberFault::Analyzer},  // ColCo2Ref
    {0, ChamberFault::Analyzer},  // ColCo2Lc
    {0, ChamberFault::Analyzer},  // ColCo2Lc2
    {0, ChamberFault::Analyzer},  // ColCo2Ref2
    {1, ChamberFault::Either},    // ColTotalRespiration
    {1, ChamberFault::Either},    // ColDarkRespiration
    {1, ChamberFault::Either},    // ColPhotoRespiration
    {2, ChamberFault::Flow},      // ColAirFlow
    {2, ChamberFault::None},      // ColAbsHumidity
    {1, ChamberFault::Flow},      // ColTranspiration
    {2, ChamberFault::Flow},      // ColVcd
    {2, ChamberFault::Either},    // ColStomatalConductance
    {1, ChamberFault::Either},    // ColCo2Exchange
}};

// Unlike the slots, every chamber cell gets a fresh mark and precision, even in a chamber without
// a type. An analyzer alarm alone invalidates the CO2 columns and those marked Either, while air
// flow, transpiration and ColVcd stay valid.
void evaluateChambers(const ProjectParams& params, const ReferenceLookup* refs, DataRecord& r) {
    const bool gaFault = ruleSaysFault(r, FlagGaAl);
    const bool flowFault = ruleSaysFault(r, FlagFmAl);
    for (int c = 0; c < kChambers; ++c) {
        const std::string type = fieldText(params.chamberType[c]);
        const ChamberDef* def = refs && !type.empty() ? refs->findChamber(type) : nullptr;
        bool chamberFlowFault = flowFault;
        if (flowFault && def) {
            // The meter's alarm counts for this chamber only when its own flow is out of range.
            const double flow = r.chamber[c].cell[CellAirFlow].value;
            // The lower limit is tested in negated form so that a NaN flow also counts as out of
            // range. With limits 400 and 800, a flow of 500 clears the fault for this chamber and
            // 900 keeps it. Without a definition the meter's alarm stands.
            chamberFlowFault = flow > def->flowMax || !(flow >= def->flowMin);
        }
        for (int column = 0; column < kChamberColumns; ++column) {
            const ColumnRule rule = kColumnRules[column];
            bool invalid = false;
            switch (rule.fault) {
                case ChamberFault::None: break;
                case ChamberFault::Analyzer: invalid = gaFault; break;
                case ChamberFault::Flow: invalid = chamberFlowFault; break;
                case ChamberFault::Either: invalid = gaFault || chamberFlowFault; break;
            }
            // Cannot be null, since both loop bounds are the limits cellAddress checks against.
            DataValue* cell = cellAddress(r, c, column);
            cell->decimals = rule.decimals;
            cell->invalid = invalid ? 1 : 0;
        }
    }
}

}  // namespace

// Some flags fault when set and others when 0, and many count only while the part they depend on
// reports in. With FlagJr at 0, FlagFm at 0 is no fault, so a silent controller raises its own
// alarm and not the flow meter's too. v is passed separately from r, but the flags it depends on
// are read from r.
bool faultRule(const DataRecord& r, int flag, int v, const DeviceStatus* status) {
    const bool jr = set(r, FlagJr);
    const bool rth = set(r, FlagRth);
    switch (flag) {
        case FlagRthLw: return v != 0;
        case FlagRthMfan: return v == 0 && set(r, FlagRthFan) && rth;
        case FlagRthSht: return v == 0 && rth && present(status, &DeviceStatus::rthPresent);
        case FlagRthSmte: return v == 0 && rth;
        case FlagRth: return v == 0 && present(status, &DeviceStatus::rthPresent);
        case FlagFmAl: return v != 0 && present(status, &DeviceStatus::fmPresent) && jr;
        case FlagTAl: return v != 0 && jr;
        case FlagFm: return v == 0 && present(status, &DeviceStatus::fmPresent) && jr;
        case FlagGaAl: return v != 0 && present(status, &DeviceStatus::gaPresent);
        case FlagGa: return v == 0 && present(status, &DeviceStatus::gaPresent) && jr;
        case FlagSht: return v == 0 && jr && present(status, &DeviceStatus::jrPresent);
        case FlagJr: return v == 0;
        case FlagBl:
        case FlagBf:
        case FlagSgaW: return v != 0;
        default: return false;  // RTH-FAN, RTH-HSHT, HSHT, PUMP never; SLOW and FAST report presence only
    }
}

int confirmationThreshold(int flag) { return flag >= 0 && flag < kFlagKeywords ? kThreshold[flag] : 0; }

// Without a status the fault rule alone decides. A flag number outside the table gets no further
// than faultRule, whose default is false, so neither array below is read with it.
bool flagConfirmed(const DataRecord& r, int flag, const DeviceStatus* status) {
    const std::int32_t* stored = flagAddress(r, flag);
    if (!stored || !faultRule(r, flag, *stored, status)) return false;
    return !status || status->flagRun[flag] >= kThreshold[flag];
}

// Categories that combine two flags are active when either one is confirmed; each flag has its own
// run and threshold, and runs are not added together.
bool alarmActive(const DataRecord& r, int category, const DeviceStatus* status) {
    auto confirmed = [&](int flag) { return flagConfirmed(r, flag, status); };
    switch (category) {
        case AlarmLeafWetness: return confirmed(FlagRthLw);
        case AlarmTemperature: return confirmed(FlagTAl);
        case AlarmController: return confirmed(FlagJr);
        case AlarmSht: return confirmed(FlagSht);
        case AlarmAnalyzer: return confirmed(FlagGaAl) || confirmed(FlagGa);
        case AlarmFlowMeter: return confirmed(FlagFmAl) || confirmed(FlagFm);
        case AlarmPower: return confirmed(FlagBf) || confirmed(FlagBl);
        case AlarmRth: return confirmed(FlagRth);
        case AlarmRthSht: return confirmed(FlagRthSht);
        case AlarmRthFan: return confirmed(FlagRthMfan);
        case AlarmPump: return confirmed(FlagPump);
        case AlarmSmte: return confirmed(FlagRthSmte);
        default: return false;
    }
}

// Works without a status, so a fault shows in words before its run is long enough for alarmActive
// to report it with one.
std::string alarmText(const DataRecord& r, int category) {
    const bool active = alarmActive(r, category, nullptr);
    const bool jr = set(r, FlagJr);
    switch (category) {
        case AlarmLeafWetness: return active ? "Wetness" : "";
        case AlarmTemperature: return jr && set(r, FlagTAl) ? "Alarm" : "";
        case AlarmController: return jr ? "" : "Alarm";
        case AlarmSht:
        case AlarmRthSht: return active ? "Alarm" : "";
        case AlarmAnalyzer:
            if (!jr) return "";
            // The order sets the priority: an analyzer that is off shows "Off" whatever its other
            // flags say, and an error hides the warming-up text.
            if (!set(r, FlagGa)) return "Off";
            if (set(r, FlagGaAl)) return "Error";
            if (set(r, FlagSgaW)) return warmingUpText();
            return "On";
        case AlarmFlowMeter:
            if (!jr) return "";
            if (!set(r, FlagFm)) return "Off";
            return set(r, FlagFmAl) ? "Error" : "On";
        case AlarmPower:
            // An empty battery is tested first, so it wins when both battery flags are set.
            if (set(r, FlagBf)) return "Battery Empty";
            return set(r, FlagBl) ? "Battery Low" : "";
        case AlarmRth: return set(r, FlagRth) ? "On" : "Alarm";
        case AlarmRthFan: return active ? "Error" : "";
        case AlarmPump: return set(r, FlagPump) ? "On" : "Off";
        case AlarmSmte: return set(r, FlagRth) && set(r, FlagRthSmte) ? "Present" : "";
        default: return "";
    }
}

// The order of the two halves is free: neither writes anything the other reads.
void evaluateRecord(const ProjectParams& params, const ReferenceLookup* refs, DataRecord& r) {
    evaluateSlots(params, refs, r);
    evaluateChambers(params, refs, r);
}

void evaluateRecord(const CProjectDoc& doc, DataRecord& r) { evaluateRecord(doc.params, doc.references(), r); }

}  // namespace vrx
