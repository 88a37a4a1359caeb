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

constexpr int kAirFlowColumn = 8;
constexpr double kNoData = 0.001;

bool set(const DataRecord* r, int flag) { return flagSet(*r, flag); }

// A slot is assigned when its ID is neither empty nor the "Plug and Play" placeholder.
bool assigned(const CProjectDoc& doc, int slot) {
    const std::string_view id(doc.params.slotId[slot], ::strnlen(doc.params.slotId[slot], sizeof doc.params.slotId[slot]));
    return !id.empty() && !id.starts_with(kPlugAndPlay);
}

bool analyzerChannelAvailable(const CProjectDoc& doc, const DataRecord* r, bool live) {
    if (r && !set(r, FlagGa)) return false;
    if (live) return doc.status.gaInfo[0] == 'M' || doc.status.gaInfo[0] == 'E';
    return r ? set(r, FlagPump) : true;
}

bool controllerSlotAvailable(const CProjectDoc& doc, const DataRecord* r, int slot, bool live) {
    if ((r && !set(r, FlagJr)) || (live && !doc.status.jrPresent)) return false;
    switch (slot) {
        case kAnalyzerSlot: return analyzerChannelAvailable(doc, r, live);
        case 16:
        case 17: return !r || set(r, FlagSht);
        case kFlowMeterSlot:
            if (r && !set(r, FlagFm)) return false;
            return !live || doc.status.fmPresent;
        case kAnalyzerFlowSlot:
            if (r && (set(r, FlagGaAl) || !set(r, FlagPump) || !set(r, FlagJr) || !set(r, FlagFm) || !set(r, FlagGa))) {
                return false;
            }
            if (live && !doc.status.gaPresent) return false;
            return analyzerChannelAvailable(doc, r, live);
        default: return true;  // slot 20
    }
}

bool has(const DataRecord& r, int chamber, int column) { return std::fabs(cellAddress(r, chamber, column)->value) > kNoData; }

const ChamberDef* chamberDef(const CProjectDoc& doc, int chamber) {
    const ReferenceLookup* refs = doc.references();
    const std::string type = fieldText(doc.params.chamberType[chamber]);
    return refs && !type.empty() ? refs->findChamber(type) : nullptr;
}

bool breathing(const ChamberDef* def) { return def && (def->kind == ChamberStd || def->kind == ChamberAvg); }

}  // namespace

bool slotShown(const CProjectDoc& doc, const DataRecord* record, int slot, bool live) {
    if (slot < 0 || slot >= kSlots || !assigned(doc, slot)) return false;
    if (live && slot < kUserInputs && doc.status.lastMode != ModeManual) return false;
    if (slot == 15 || slot == 20) return true;
    if (slot >= 16 && slot <= 19) return live;
    if (slot >= kSoilSlot && slot <= 14) {
        if (slot == kCalibratedSlot) return false;  // calibrated into its own value, never a column of its own
        if (record && (!set(record, FlagRth) || !set(record, FlagRthSmte))) return false;
        return assigned(doc, kSoilSlot);
    }
    return true;
}

bool slotAvailable(const CProjectDoc& doc, const DataRecord* record, int slot, bool live) {
    if (slot < 0 || slot >= kSlots) return false;
    if (slot >= 15 && slot <= 20) return controllerSlotAvailable(doc, record, slot, live);
    if (record) {
        if (slot >= kSoilSlot && slot <= 14 && (!set(record, FlagRth) || !set(record, FlagRthSmte))) return false;
        if (slot >= 8 && slot <= 14 && !set(record, FlagRth)) return false;
        if (slot >= 21 && (!set(record, FlagRth) || !set(record, FlagRthSht))) return false;
        if (slot == kSoilChannelSlot && record->slot[kSoilChannelSlot].value < kNoData) return false;
    }
    if (slot == kCalibratedSlot) return false;
    return !live || doc.status.rthPresent;
}

bool columnAvailable(const CProjectDoc& doc, int chamber, int column, bool secondChannel) {
    if (chamber < 0 || chamber >= kChambers || column < 0 || column >= kChamberColumns) return false;
    const ChamberDef* def = chamberDef(doc, chamber);
    if (!def) return false;
    switch (column) {
        case 1:
        case 2:
        case kAirFlowColumn: break;
        case 0:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
            if (def->kind != ChamberDrk) return false;
            break;
        default:  // 9 to 13
            if (!breathing(def)) return false;
            break;
    }
    switch (column) {
        case 0: {
            // Real assimilation pairs a dark chamber with the breathing chamber measured before it.
            for (int before = chamber - 1; before >= 0; --before) {
                if (doc.params.chamberType[before][0] != '\0') return breathing(chamberDef(doc, before));
            }
            return false;
        }
        case 3:
        case 4: return secondChannel;
        case 11:
        case 12: return doc.params.ltInput[chamber] < kUserInputs;
        default: return true;
    }
}

bool cellHasData(const CProjectDoc& doc, const DataRecord& record, int chamber, int column) {
    if (chamber < 0 || chamber >= kChambers || column < 0 || column >= kChamberColumns) return false;
    switch (column) {
        case 1:
        case 2:
        case 3:
        case 4: return has(record, chamber, column);
        case kAirFlowColumn: return has(record, chamber, column) || slotAvailable(doc, &record, kFlowMeterSlot, false);
        case 9:
        case 10:
        case 12:
            if (slotAvailable(doc, &record, kShtSlot, false) && slotAvailable(doc, &record, kFlowMeterSlot, false) &&
                cellAddress(record, chamber, kAirFlowColumn)->value > kNoData) {
                return true;
            }
            return has(record, chamber, column);
        case 11:
        case 13: return has(record, chamber, 1) && has(record, chamber, 2);
        default:  // 0, 5, 6, 7
            return has(record, chamber, 1) && has(record, chamber, 2) && has(record, chamber, 3) && has(record, chamber, 4);
    }
}

int lastUsedChamber(const CProjectDoc& doc, int count) {
    for (int c = std::min(count, kChambers) - 1; c >= 0; --c) {
        if (doc.params.chamberType[c][0] != '\0') return c;
    }
    return -1;
}

}  // namespace vrx
