// The chambers and input slots of the synchronization: one item per tick, compared field by field
// between the instrument's definition and the PC's databases.
#include <cstring>

#include "commands/reply_parsing.h"
#include "connection/connection_writer.h"
#include "connection/poll_state.h"
#include "connection/sync_engine.h"
#include "connection/sync_engine_texts.h"
#include "platform/c_number.h"
#include "platform/codepage.h"
#include "platform/text_ids.h"
#include "project/value_texts.h"
#include "records/sensor_ids.h"
#include "records/vocabulary.h"

namespace vrx {
namespace {

constexpr int kInitHoldTicks = 33;  // about 10 s while the instrument reinitializes
// Slots 0 to 7. The limit decides what an empty slot is stored as and when the instrument is
// reinitialized.
constexpr int kAnalogueInputs = 8;
constexpr int kChamberSteps = 4;
constexpr int kSlotSteps = 23;

// For display only: comparisons and database searches use the unconverted field text.
template <std::size_t N> std::string text(const char (&field)[N]) { return cp1252ToUtf8(fieldText(field)); }
// Stops at the terminator, so leftover bytes behind it do not count as a difference, and reads at
// most N characters if a field is filled without one.
template <std::size_t N> bool sameField(const char (&a)[N], const char (&b)[N]) { return std::strncmp(a, b, N) == 0; }

std::string kindText(std::int32_t kind) { return std::string(keywordOrFirst(kChamberKindNames, kind)); }

// The first field in which two chamber definitions differ, as the texts of both sides.
bool ChamberDifference(const ChamberDef& device, const ChamberDef& pc, std::uint32_t version, std::string& deviceText,
                       std::string& pcText) {
    // Fills both texts from one format and returns true, so each test below can leave the function
    // with it. Only the first difference is reported, but taking a side replaces or writes the
    // whole definition, which settles the others too.
    auto put = [&](const char* format, std::string a, std::string b) {
        deviceText = sync_texts::Fill(format, {a});
        pcText = sync_texts::Fill(format, {b});
        return true;
    };
    if (device.kind != pc.kind) return put("Type: %s", kindText(device.kind), kindText(pc.kind));
    if (device.tOpen != pc.tOpen) return put("Topen: %s", cformat("%d", device.tOpen), cformat("%d", pc.tOpen));
    if (device.tClose != pc.tClose) return put("Tclose: %s", cformat("%d", device.tClose), cformat("%d", pc.tClose));
    // The stored values are compared, not the rounded texts: 1.001 and 1.002 differ although both
    // are shown as 1.00.
    if (device.flowMin != pc.flowMin)
        return put("FlowMin: %s", cformat("%.2f", device.flowMin), cformat("%.2f", pc.flowMin));
    if (device.flowMax != pc.flowMax)
        return put("FlowMax: %s", cformat("%.2f", device.flowMax), cformat("%.2f", pc.flowMax));
    if (device.square != pc.square) return put("Square: %s", cformat("%.4f", device.square), cformat("%.4f", pc.square));
    if (device.tau != pc.tau) return put("Tau: %s", cformat("%.5e", device.tau), cformat("%.5e", pc.tau));
    // Instruments without the long chamber line are not compared in this field, so a value held
    // only in the PC's database raises no question.
    if (UsesLongChamberLine(version) && device.dfuRes != pc.dfuRes)
        return put("DfuRes: %s", cformat("%.3f", device.dfuRes), cformat("%.3f", pc.dfuRes));
    return false;
}

// Limits the value to 0..kMaxDecimals before it is used for formatting, since it comes from a
// definition and may be outside: -1 becomes 0.
int shownDecimals(std::int32_t decimals) { return decimals < 0 ? 0 : decimals > kMaxDecimals ? kMaxDecimals : decimals; }

std::string measurementText(std::int32_t mode) { return std::string(keywordOrFirst(kSensorModeNames, mode)); }

// The first field in which two sensor definitions differ, as the texts of both sides.
bool SensorDifference(const SensorDef& device, const SensorDef& pc, std::string& deviceText, std::string& pcText) {
    auto put = [&](const char* format, std::string a, std::string b) {
        deviceText = sync_texts::Fill(format, {a});
        pcText = sync_texts::Fill(format, {b});
        return true;
    };
    if (!sameField(device.description, pc.description))
        return put("Description: %s", text(device.description), text(pc.description));
    if (!sameField(device.units, pc.units)) return put("Units: %s", text(device.units), text(pc.units));
    // Fill() puts text in for %d as well, so the numbers are formatted first.
    if (device.decimals != pc.decimals)
        return put("Precision: %d", cformat("%d", device.decimals), cformat("%d", pc.decimals));
    // Both sides use the same number of decimals here, because a difference in precision has
    // already returned above.
    if (device.minimum != pc.minimum)
        return put("Minimum: %s", numberText(device.minimum, shownDecimals(device.decimals)),
                   numberText(pc.minimum, shownDecimals(pc.decimals)));
    if (device.maximum != pc.maximum)
        return put("Maximum: %s", numberText(device.maximum, shownDecimals(device.decimals)),
                   numberText(pc.maximum, shownDecimals(pc.decimals)));
    if (device.mode != pc.mode) return put("Measurement type: %s", measurementText(device.mode), measurementText(pc.mode));
    if (device.maxVolts != pc.maxVolts)
        return put("Max Volts: %s", numberText(device.maxVolts, 1), numberText(pc.maxVolts, 1));
    for (int i = 0; i < 6; ++i) {
        if (device.coef[i] == pc.coef[i]) continue;
        // Filled in two rounds: for i = 2 the first gives "Coefficient 2: %s", as the inserted
        // "%s" is not scanned again, and put() then fills in the value of each side.
        const std::string format = sync_texts::Fill("Coefficient %d: %s", {cformat("%d", i), "%s"});
        return put(format.c_str(), numberText(device.coef[i], 5), numberText(pc.coef[i], 5));
    }
    return false;
}

// The sensor type of a new database entry: its ID up to the first blank.
std::string typeOfId(std::string_view id) { return std::string(id.substr(0, id.find(' '))); }

}  // namespace

// ---- phase 3: leaf chambers ----

void CSyncEngine::ChamberStep() {
    // Runs in three parts: read the instrument's chamber, compare it and perhaps ask, then apply
    // the chosen side. The tick after an answer skips the read and works on the chamberBuffer that
    // the question was about.
    CProjectDoc& doc = ctx_.document;
    // Being offline alone does not end this phase; it ends here only if there is no project
    // either.
    if (!doc.connection().online && !doc.hasProject()) return End(OutcomeOffline);
    const int c = step;
    bool device = deviceSide();
    const bool pc = pcSide();
    if (answer == AnswerNone) {
        // Emptied first, so that nothing of the previous chamber remains when the PC's side is
        // taken and the read is left out.
        chamberBuffer = ChamberDef{};
        if (!pc) {
            // A rejected line may have stored some fields already: only a whole read counts.
            ProjectParams read = workParams;
            if (!ctx_.commands.ReadChamber(chamberBuffer, c, read)) return;
            workParams = read;
        }
    }
    const std::string deviceName = fieldText(chamberBuffer.name);
    // A reference into workParams: setField() below changes the working copy, while the document
    // keeps its own chamber type.
    char (&type)[32] = workParams.chamberType[c];
    if (device) setField(type, deviceName);
    // An empty type means no chamber is assigned and is not looked up.
    const ChamberDef* known = type[0] ? ctx_.chambers.Find(fieldText(type)) : nullptr;
    if (type[0] && known == nullptr && !pc) {
        device = true;  // a type the database does not know takes the instrument's chamber
        setField(type, deviceName);
        known = type[0] ? ctx_.chambers.Find(fieldText(type)) : nullptr;
    }

    bool differ = false;
    if (!pc) {
        std::string deviceText, pcText;
        const std::string name = cp1252ToUtf8(deviceName);
        if (deviceName != fieldText(type)) {
            // Set even when no question is asked, because the lines below use it to decide whether
            // a database entry is replaced.
            differ = true;
            if (!device) {
                const std::string number = cformat("%d", c + 1);
                Ask(sync_texts::Question(text_id::kSyncChamberList, {number, name, number, text(type)}), kMaskAll);
            }
        } else if (known != nullptr && !deviceName.empty() &&
                   ChamberDifference(chamberBuffer, *known, doc.connection().deviceVersion, deviceText, pcText)) {
            differ = true;
            if (!device) Ask(sync_texts::Question(text_id::kSyncChamberEntry, {name, deviceText, pcText}), kMaskAll);
        }
        // Looked at only when name and definition agree, so that at most one question is asked per
        // tick. These two values belong to the project, not to the database entry, and are
        // compared with the document.
        if (!differ && !device && UsesLongChamberLine(doc.connection().deviceVersion)) {
            if (doc.params.cover[c] != workParams.cover[c]) {
                differ = true;
                Ask(sync_texts::Question(text_id::kSyncChamberEntry, {name, cformat("Cover: %.2f", double(workParams.cover[c])),
                                                 cformat("Cover: %.2f", double(doc.params.cover[c]))}),
                    kMaskAll);
            } else if (doc.params.ltInput[c] != workParams.ltInput[c]) {
                differ = true;
                // The input is stored from 0 and shown from 1: a stored 0 reads "LT-LC: 1".
                Ask(sync_texts::Question(text_id::kSyncChamberEntry, {name, cformat("LT-LC: %d", workParams.ltInput[c] + 1),
                                                 cformat("LT-LC: %d", doc.params.ltInput[c] + 1)}),
                    kMaskAll);
            }
        }
    }
    // Nothing may be stored or written before the user has decided; the answer brings a later tick
    // back through this method.
    if (answer == AnswerSpecific || answer == AnswerGeneral) return;

    // An instrument chamber without a name has nothing to store, so the database stays as it is.
    if (device && !deviceName.empty()) {
        const ChamberDef* entry = ctx_.chambers.Find(deviceName);
        if (entry == nullptr) {
            ctx_.chambers.Append(chamberBuffer);
            chambersChanged = 1;
        } else if (differ) {
            // The index is the distance of the found entry from the start of the list, so the
            // pointer must come from this same list and be used before the list changes.
            ctx_.chambers.ReplaceAt(std::size_t(entry - ctx_.chambers.Chambers().data()), chamberBuffer);
            chambersChanged = 1;
        }
        doc.params.cover[c] = workParams.cover[c];
        doc.params.ltInput[c] = workParams.ltInput[c];
        // This phase reads deviceToAllChambers, so setting the parameters' flag here does not
        // answer later questions for the user.
        deviceToAllParams = 1;  // so that the project is saved
    }
    if (pc && !differ) {
        // Restores the project's values over what was read, so that the command sends the PC's
        // side.
        workParams = doc.params;
        // A null definition stands for a chamber without a type, or with one the database does not
        // have; it is reported as "not used".
        const ChamberDef* def = workParams.chamberType[c][0] ? ctx_.chambers.Find(fieldText(workParams.chamberType[c])) : nullptr;
        // On failure step stays, and the chamber is handled again at the next tick. Noted()
        // follows the write, so the report lists only what succeeded.
        if (!ctx_.commands.WriteChamber(def, c, workParams)) return;
        Noted(cformat("chamber %d: ", c + 1) + (def ? "\"" + text(def->name) + "\"" : std::string("not used")));
    }
    if (differ) return;  // the instrument's side won: read and compared again at the next tick
    Advance();
    // After the fourth chamber the next tick continues with slot 0, and an "all" answer given so
    // far goes with it.
    if (step >= kChamberSteps) {
        ConnectionWriter(doc)->pollState = SyncSensors;
        step = 0;
        deviceToAllSensors = deviceToAllChambers;
        pcToAllSensors = pcToAllChambers;
    }
}

// ---- phase 4: input slots ----

void CSyncEngine::SlotStep() {
    CProjectDoc& doc = ctx_.document;
    if (!doc.connection().online && !doc.hasProject()) return End(OutcomeOffline);
    const int s = step;
    // The instrument decides these slots itself.
    const bool assigned = !(s <= 8 || s == 11) || fieldText(doc.params.slotId[s]) == kPlugAndPlay;
    // For an assigned slot the instrument's side is forced and the PC's ruled out, so no question
    // is asked. Index 9 is always such a slot; index 11 or 0 to 8 is one only if the project has
    // kPlugAndPlay there.
    bool device = assigned || deviceSide();
    const bool pc = !assigned && pcSide();
    if (answer == AnswerNone) {
        sensorBuffer = SensorDef{};
        // Not read when the PC's side is taken. A failed read is repeated at the next tick, as
        // step has not moved.
        if (!pc && !ctx_.commands.ReadSensor(sensorBuffer, s)) return;
        if (assigned && sensorBuffer.id[0] != '\0') {
            setField(workParams.slotId[s], fieldText(sensorBuffer.id));
            projectChanged = 1;
        }
    }
    const std::string deviceId = fieldText(sensorBuffer.id);
    char (&slotId)[32] = workParams.slotId[s];
    // An empty ID is copied too and clears the slot in the working copy; the branch for empty IDs
    // below may fill it again.
    if (device) setField(slotId, deviceId);
    const SensorDef* known = slotId[0] ? ctx_.sensors.Find(fieldText(slotId)) : nullptr;
    // Not applied when the PC's side is taken, since the instrument's sensor was then not chosen.
    if (slotId[0] && known == nullptr && !pc) {
        device = true;  // an ID the database does not know takes the instrument's sensor
        setField(slotId, deviceId);
        known = slotId[0] ? ctx_.sensors.Find(fieldText(slotId)) : nullptr;
    }

    bool differ = false;
    if (!pc) {
        std::string deviceText, pcText;
        // After the copy above, the instrument's side normally agrees here, and what remains to
        // compare is the sensor's definition.
        if (deviceId != fieldText(slotId)) {
            differ = true;
            if (!device) {
                const std::string number = cformat("%d", s + 1);
                Ask(sync_texts::Question(text_id::kSyncSensorList, {number, cp1252ToUtf8(deviceId), number, text(slotId)}), kMaskAll);
            }
        } else if (known != nullptr && !deviceId.empty() && SensorDifference(sensorBuffer, *known, deviceText, pcText)) {
            differ = true;
            if (!device) Ask(sync_texts::Question(text_id::kSyncSensorEntry, {cp1252ToUtf8(deviceId), deviceText, pcText}), kMaskAll);
        }
    }
    // As with the chambers, the slot is left untouched while its question waits, and sensorBuffer
    // keeps the sensor for the answer.
    if (answer == AnswerSpecific || answer == AnswerGeneral) return;

    if (device) {
        const SensorDef* entry = deviceId.empty() ? nullptr : ctx_.sensors.Find(deviceId);
        if (deviceId.empty()) {
            // An empty slot from index 8 upwards is stored as plug and play, while an empty
            // analogue input stays empty.
            if (s >= kAnalogueInputs) setField(slotId, kPlugAndPlay);
        } else if (entry == nullptr) {
            SensorDef added = sensorBuffer;
            // An ID without a blank becomes the type as a whole, because substr() then runs to the
            // end.
            setField(added.type, typeOfId(deviceId));
            added.standard = 1;
            ctx_.sensors.Append(added);
            sensorsChanged = 1;
        } else if (differ) {
            SensorDef replaced = sensorBuffer;
            // Keeps the type of the database entry, which the instrument's definition would
            // otherwise overwrite. It must be copied before ReplaceAt() changes the entry.
            std::memcpy(replaced.type, entry->type, sizeof replaced.type);
            ctx_.sensors.ReplaceAt(std::size_t(entry - ctx_.sensors.Sensors().data()), replaced);
            sensorsChanged = 1;
        }
    }
    if (pc && !differ) {
        workParams = doc.params;
        // A slot without an ID, or with one the database does not have, is written with a null
        // definition and reported as "cleared".
        const SensorDef* def = workParams.slotId[s][0] ? ctx_.sensors.Find(fieldText(workParams.slotId[s])) : nullptr;
        if (!ctx_.commands.WriteSensor(def, s)) return;
        Noted(cformat("slot %d: ", s + 1) + (def ? "\"" + text(def->id) + "\"" : std::string("cleared")));
    }
    if (differ) return;  // the instrument's side won: read and compared again at the next tick
    Advance();
    // Tested after Advance(), so step 8 means that slots 0 to 7 are done. RunTick() then counts
    // holdTicks down before slot 8 is touched.
    if (step == kAnalogueInputs && pcToAllParams) {
        // After the analogue inputs of a transferred project the instrument reinitializes.
        ctx_.commands.SetMode(ModeInit);
        currentMode = ModeInit;
        holdTicks = kInitHoldTicks;
    }
    // The slots are the last phase of a full run and the only one of a sensor run, so both end
    // here.
    if (step >= kSlotSteps) End(OutcomeSuccess);
}

}  // namespace vrx
