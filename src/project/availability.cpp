/*
 * Answers, from a project's parameters, a record's flags and the instrument's live status, which
 * slots and chamber columns to show, which are available and which cells hold a value. Shown and
 * available are separate questions: slotShown starts from the project's slot assignment, while
 * slotAvailable never sees the project and judges by the equipment alone. In slotAvailable a null
 * record or null live status drops the checks that need it. The overloads taking a document unpack
 * its parts and pass them on.
 */
#include "project/availability.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "platform/codepage.h"
#include "project/document.h"
#include "records/record_cells.h"
#include "records/sensor_ids.h"
#include "records/slot_roles.h"

namespace vrx {
namespace {

constexpr double kNoData = 0.001;

bool set(const DataRecord* r, int flag) { return flagSet(*r, flag); }

// A slot is assigned when its ID is neither empty nor the "Plug and Play" placeholder.
bool assigned(const ProjectParams& params, int slot) {
    // The length is bounded by the array size, so an ID that fills its array without a terminating
    // zero is still read correctly.
    const std::string_view id(params.slotId[slot], ::strnlen(params.slotId[slot], sizeof params.slotId[slot]));
    return !id.empty() && !id.starts_with(kPlugAndPlay);
}

bool analyzerChannelAvailable(const DataRecord* r, const DeviceStatus* live) {
    if (r && !set(r, FlagGa)) return false;
    // Once the record, if there is one, has FlagGa, the live status decides alone; the record's
    // pump flag counts only without it.
    if (live) return live->gaInfo[0] == 'M' || live->gaInfo[0] == 'E';
    return r ? set(r, FlagPump) : true;
}

bool controllerSlotAvailable(const DataRecord* r, int slot, const DeviceStatus* live) {
    if ((r && !set(r, FlagJr)) || (live && !live->jrPresent)) return false;
    switch (slot) {
        case kAnalyzerSlot: return analyzerChannelAvailable(r, live);
        case kControllerShtSlot:
        case kShtSlot: return !r || set(r, FlagSht);
        case kFlowMeterSlot:
            if (r && !set(r, FlagFm)) return false;
            return !live || live->fmPresent;
        case kAnalyzerFlowSlot:
            // Stricter than the analyzer channel alone: the record must have its pump flag set
            // even when a live status is given, and FlagGaAl rules the flow out.
            if (r && (set(r, FlagGaAl) || !set(r, FlagPump) || !set(r, FlagJr) || !set(r, FlagFm) || !set(r, FlagGa))) {
                return false;
            }
            if (live && !live->gaPresent) return false;
            return analyzerChannelAvailable(r, live);
        default: return true;  // kLastControllerSlot
    }
}

// The sign is ignored, so -2.5 counts as data, while 0.0005 counts as none.
bool has(const DataRecord& r, int chamber, int column) { return std::fabs(cellAddress(r, chamber, column)->value) > kNoData; }

const ChamberDef* chamberDef(const ProjectParams& params, const ReferenceLookup* refs, int chamber) {
    const std::string type = fieldText(params.chamberType[chamber]);
    return refs && !type.empty() ? refs->findChamber(type) : nullptr;
}

bool breathing(const ChamberDef* def) { return def && (def->kind == ChamberStd || def->kind == ChamberAvg); }

}  // namespace

bool slotShown(const ProjectParams& params, const DataRecord* record, int slot, const DeviceStatus* live) {
    if (slot < 0 || slot >= kSlots || !assigned(params, slot)) return false;
    if (live && isUserSlot(slot) && live->lastMode != ModeManual) return false;
    // Has to come before the next test, which would hide these two controller slots whenever the
    // question is about a stored record.
    if (slot == kAnalyzerSlot || slot == kLastControllerSlot) return true;
    if (isControllerSlot(slot)) return live != nullptr;
    if (isSoilSlot(slot)) {
        if (slot == kCalibratedSlot) return false;  // calibrated into its own value, never a column of its own
        if (record && (!set(record, FlagRth) || !set(record, FlagRthSmte))) return false;
        // The soil slots depend on kSoilSlot: one with an ID of its own stays hidden while
        // kSoilSlot is unassigned.
        return assigned(params, kSoilSlot);
    }
    return true;
}

bool slotAvailable(const DataRecord* record, int slot, const DeviceStatus* live) {
    if (slot < 0 || slot >= kSlots) return false;
    if (isControllerSlot(slot)) return controllerSlotAvailable(record, slot, live);
    if (record) {
        if (isSoilSlot(slot) && (!set(record, FlagRth) || !set(record, FlagRthSmte))) return false;
        if (isRthSlot(slot) && !set(record, FlagRth)) return false;
        if (isRthDerivedSlot(slot) && (!set(record, FlagRth) || !set(record, FlagRthSht))) return false;
        // Compared without taking the absolute value, so a negative reading also makes this slot
        // unavailable, unlike in has().
        if (slot == kSoilChannelSlot && record->slot[kSoilChannelSlot].value < kNoData) return false;
    }
    if (slot == kCalibratedSlot) return false;
    return !live || live->rthPresent;
}

bool columnAvailable(const ProjectParams& params, const ReferenceLookup* refs, int chamber, int column,
                     bool secondChannel) {
    if (chamber < 0 || chamber >= kChambers || column < 0 || column >= kChamberColumns) return false;
    const ChamberDef* def = chamberDef(params, refs, chamber);
    if (!def) return false;
    // A column must pass two switches: this one checks the kind of chamber, the next the
    // conditions of the single column. ColCo2Lc2, for instance, needs a ChamberDrk chamber here
    // and the second channel there.
    switch (column) {
        case ColCo2Ref:
        case ColCo2Lc:
        case ColAirFlow: break;
        case ColRealAssimilation:
        case ColCo2Lc2:
        case ColCo2Ref2:
        case ColTotalRespiration:
        case ColDarkRespiration:
        case ColPhotoRespiration:
            if (def->kind != ChamberDrk) return false;
            break;
        default:  // ColAbsHumidity to ColCo2Exchange
            if (!breathing(def)) return false;
            break;
    }
    switch (column) {
        case ColRealAssimilation: {
            // Real assimilation pairs a dark chamber with the breathing chamber measured before it.
            for (int before = chamber - 1; before >= 0; --before) {
                // The nearest earlier chamber with a type settles it, and empty positions are
                // skipped. For chamber 3 with position 2 empty and position 1 set, chamber 1 must
                // be a breathing one; chamber 0 is not tried.
                if (params.chamberType[before][0] != '\0') return breathing(chamberDef(params, refs, before));
            }
            return false;
        }
        case ColCo2Lc2:
        case ColCo2Ref2: return secondChannel;
        case ColVcd:
        case ColStomatalConductance: return params.ltInput[chamber] < kUserInputs;
        default: return true;
    }
}

bool cellHasData(const DataRecord& record, int chamber, int column) {
    if (chamber < 0 || chamber >= kChambers || column < 0 || column >= kChamberColumns) return false;
    auto hasGasPair = [&] { return has(record, chamber, ColCo2Ref) && has(record, chamber, ColCo2Lc); };
    switch (column) {
        case ColCo2Ref:
        case ColCo2Lc:
        case ColCo2Lc2:
        case ColCo2Ref2: return has(record, chamber, column);
        // A flow of zero still counts as data when the record's flags show the flow meter, so a
        // measured zero differs from a missing one.
        case ColAirFlow: return has(record, chamber, column) || slotAvailable(&record, kFlowMeterSlot, nullptr);
        case ColAbsHumidity:
        case ColTranspiration:
        case ColStomatalConductance:
            // With humidity sensor, flow meter and a positive flow, even a computed zero is a
            // result; otherwise the value itself has to differ from zero.
            if (slotAvailable(&record, kShtSlot, nullptr) && slotAvailable(&record, kFlowMeterSlot, nullptr) &&
                cellAddress(record, chamber, ColAirFlow)->value > kNoData) {
                return true;
            }
            return has(record, chamber, column);
        case ColVcd:
        // Judged by the two gas readings and not by the cell's own value, so an exchange of 0
        // still counts as data.
        case ColCo2Exchange: return hasGasPair();
        default:  // the respirations and the real assimilation need both channels
            return hasGasPair() && has(record, chamber, ColCo2Lc2) && has(record, chamber, ColCo2Ref2);
    }
}

int lastUsedChamber(const ProjectParams& params, int count) {
    // A count above kChambers is cut to it, which keeps the index inside the array; a count of 0
    // starts at -1, skips the loop and returns -1.
    for (int c = std::min(count, kChambers) - 1; c >= 0; --c) {
        if (params.chamberType[c][0] != '\0') return c;
    }
    return -1;
}

bool slotShown(const CProjectDoc& doc, const DataRecord* record, int slot, bool live) {
    // Without live the document's status is withheld as null, so a stored record is not judged by
    // what the instrument reports now.
    return slotShown(doc.params, record, slot, live ? &doc.status : nullptr);
}

bool slotAvailable(const CProjectDoc& doc, const DataRecord* record, int slot, bool live) {
    return slotAvailable(record, slot, live ? &doc.status : nullptr);
}

bool columnAvailable(const CProjectDoc& doc, int chamber, int column, bool secondChannel) {
    return columnAvailable(doc.params, doc.references(), chamber, column, secondChannel);
}

bool cellHasData(const CProjectDoc&, const DataRecord& record, int chamber, int column) {
    return cellHasData(record, chamber, column);
}

int lastUsedChamber(const CProjectDoc& doc, int count) { return lastUsedChamber(doc.params, count); }

}  // namespace vrx
