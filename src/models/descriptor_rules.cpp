/*
 * Turns the stored project parameters into editable members, shows these as selections and texts
 * in the dialog's controls, and reads them back for the checks of OK. Control state flows both
 * ways: showSelections() writes the controls from members_, readSelections() does the reverse, and
 * the event methods read first so that a later redraw cannot overwrite a fresh choice. Typed
 * interval and cover texts stay out of that exchange and are read by readNumbers() in Ok(). Open()
 * has to run before the events, and applyDescriptor() belongs after Ok() has returned true.
 */
#include "models/descriptor_rules.h"

#include <algorithm>
#include <string_view>

#include "platform/codepage.h"
#include "platform/text_ids.h"
#include "models/typed_numbers.h"
#include "project/value_texts.h"
#include "records/sensor_ids.h"

namespace vrx {
namespace {

// Each of these divides 7200 without remainder, so an offered interval passes the exact-time check
// in Ok(); a new entry such as 700 would be offered and then refused.
constexpr int kIntervalChoices[] = {60, 120, 180, 240, 300, 360, 600, 720, 900, 1200, 1800, 2400, 3600, 7200};
constexpr double kCoverChoices[] = {1.0, 0.9, 0.8, 0.7, 0.6, 0.5};
// The slots the dialog edits: S1..S8, the radiation sensor and the soil sensor.
constexpr int kEditedSlots[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 11};
// Slots 9 and 10 are not edited here, so applyDescriptor() leaves whatever the parameters hold in
// them.
constexpr int kRadiationSlot = 8;
constexpr int kSoilSlot = 11;

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool isLtLcId(std::string_view id) { return id.starts_with("LT-LC"); }

// Building the list and finding the selection both go through this function; if they used
// different texts, showSelections() would find no entry.
std::string chamberEntryText(const ChamberDef& def) {
    std::string description = fieldText(def.description);
    return description.empty() ? fieldText(def.name) : description;
}

int indexOf(const std::vector<std::string>& list, std::string_view text) {
    auto it = std::find(list.begin(), list.end(), text);
    return it == list.end() ? -1 : int(it - list.begin());
}

// The first entry with the text wins, so two entries that read alike would both select the earlier
// one.
int indexOf(const std::vector<DescriptorEntry>& list, std::string_view text) {
    auto it = std::find_if(list.begin(), list.end(), [&](const DescriptorEntry& e) { return e.text == text; });
    return it == list.end() ? -1 : int(it - list.begin());
}

// The text goes through a field of the same size before the comparison, so a note too long for N
// counts as changed only if its cut form differs from what is stored.
template <std::size_t N> bool setChanged(char (&field)[N], const std::string& text) {
    char fresh[N];
    setField(fresh, text);
    if (std::equal(fresh, fresh + N, field)) return false;
    std::copy(fresh, fresh + N, field);
    return true;
}

// The value is converted to the field's type first, so the comparison is made on exactly what
// would be stored.
template <typename T, typename U> bool setChanged(T& field, U value) {
    if (field == T(value)) return false;
    field = T(value);
    return true;
}

}  // namespace

DescriptorMembers descriptorFromParams(const ProjectParams& params, std::string title, const RecordTime& firstTime,
                                       const RecordTime& lastTime) {
    DescriptorMembers m;
    m.title = std::move(title);
    // The stored interval is unsigned; without the cap a value above 0x7FFFFFFF would turn
    // negative as an int.
    m.interval = int(std::min<std::uint32_t>(params.interval, 0x7FFFFFFF));
    for (int s = 0; s < kSlots; ++s) m.slotId[std::size_t(s)] = fieldText(params.slotId[s]);
    for (int i = 0; i < kUserInputs; ++i) m.inputNote[std::size_t(i)] = fieldText(params.inputNote[i]);
    for (int c = 0; c < kChambers; ++c) {
        m.chamberType[std::size_t(c)] = fieldText(params.chamberType[c]);
        m.chamberNote[std::size_t(c)] = fieldText(params.chamberNote[c]);
        m.ltInput[std::size_t(c)] = params.ltInput[c];
        m.cover[std::size_t(c)] = params.cover[c];
    }
    m.firstTime = firstTime;
    m.lastTime = lastTime;
    m.exactTime = params.exactTime != 0;
    return m;
}

bool applyDescriptor(const DescriptorMembers& m, ProjectParams& params) {
    bool changed = false;
    // The |= matters: a short-circuiting || would stop copying fields after the first change. A
    // negative interval is raised to 0, since it would wrap to a huge unsigned number.
    changed |= setChanged(params.interval, std::uint32_t(std::max(m.interval, 0)));
    changed |= setChanged(params.exactTime, std::uint32_t(m.exactTime ? 1 : 0));
    for (int s : kEditedSlots) changed |= setChanged(params.slotId[s], m.slotId[std::size_t(s)]);
    for (int i = 0; i < kUserInputs; ++i) changed |= setChanged(params.inputNote[i], m.inputNote[std::size_t(i)]);
    for (int c = 0; c < kChambers; ++c) {
        changed |= setChanged(params.chamberType[c], m.chamberType[std::size_t(c)]);
        changed |= setChanged(params.chamberNote[c], m.chamberNote[std::size_t(c)]);
        changed |= setChanged(params.ltInput[c], m.ltInput[std::size_t(c)]);
        changed |= setChanged(params.cover[c], m.cover[std::size_t(c)]);
    }
    return changed;
}

// With the id "RTH/SMTE/VWC C5" and the description "Soil", substr(13) yields "C5" and the entry
// reads "Soil C5". The suffix also keeps entries apart that are later looked up by text alone.
std::string soilEntryText(const SensorDef& sensor) {
    std::string id = fieldText(sensor.id);
    std::string text = fieldText(sensor.description);
    // The calibrated variants differ only after "RTH/SMTE/VWC " (13 characters), so that part names them.
    if (contains(id, "/VWC C") && id.size() > 13) text += " " + id.substr(13);
    return text;
}

// The limit lies just below 0.5, so the smallest offered cover is kept, while 0.4 and 1.2 both
// become 1.0.
float coverRule(double cover) { return cover < 0.49999 || cover > 1 ? 1.0f : float(cover); }

// Index 0 of each sensor and chamber list is the empty entry, which is what an empty member
// selects. A `ref` counts positions in the vectors passed in, skipped sensors included, so it
// stays valid only while their order does.
DescriptorLists buildDescriptorLists(const std::vector<SensorDef>& sensors, const std::vector<ChamberDef>& chambers) {
    DescriptorLists lists;
    lists.input.push_back("");
    lists.radiation = {"", std::string(kPlugAndPlay)};
    lists.soil = {{"", -1}, {std::string(kPlugAndPlay), -1}};
    for (std::size_t i = 0; i < sensors.size(); ++i) {
        std::string id = fieldText(sensors[i].id);
        if (contains(id, "Sample")) continue;
        // The input list takes what the three prefixes do not exclude; an id starting with "RTH/R
        // " therefore appears among the radiation sensors and not here.
        if (!id.starts_with("CV/") && !id.starts_with("VRX/") && !id.starts_with("RTH/")) lists.input.push_back(id);
        if (id.starts_with("RTH/R ")) lists.radiation.push_back(id);
        if (contains(id, "RTH/SMTE") && contains(id, "/VWC ")) lists.soil.push_back({soilEntryText(sensors[i]), int(i)});
    }
    lists.chamber.push_back({"", -1});
    for (std::size_t i = 0; i < chambers.size(); ++i) lists.chamber.push_back({chamberEntryText(chambers[i]), int(i)});
    for (int seconds : kIntervalChoices) lists.intervals.push_back(intervalText(seconds));
    for (double cover : kCoverChoices) lists.covers.push_back(numberText(cover, 2));
    return lists;
}

// lists_ is declared after sensors_ and chambers_, so it is built from the copies already moved
// in. Its refs index these copies, which must keep their order for the object's lifetime.
DescriptorRules::DescriptorRules(DescriptorMembers members, std::vector<SensorDef> sensors,
                                 std::vector<ChamberDef> chambers)
    : members_(std::move(members)), sensors_(std::move(sensors)), chambers_(std::move(chambers)),
      lists_(buildDescriptorLists(sensors_, chambers_)) {}

std::string DescriptorRules::firstRecordText() const { return timeText(members_.firstTime, true); }
std::string DescriptorRules::lastRecordText() const { return timeText(members_.lastTime, true); }

// There is no range check, so callers must pass 0..7; input and slot numbers coincide there.
bool DescriptorRules::isLtLcInput(int input) const { return isLtLcId(members_.slotId[std::size_t(input)]); }

// Fills the typed texts and the LT-LC chamber choices, which showSelections() does not write. With
// an LT-LC sensor in slot 4 and ltInput[2] == 4, ltChamber[4] becomes 2 and chamber 3 shows the
// text "5".
void DescriptorRules::Open() {
    controls_.intervalText = intervalText(members_.interval);
    for (int c = 0; c < kChambers; ++c)
        controls_.coverText[std::size_t(c)] = numberText(coverRule(members_.cover[std::size_t(c)]), 2);
    controls_.ltTextShown = {};
    for (int i = 0; i < kUserInputs; ++i) {
        if (!isLtLcInput(i)) continue;
        // Chamber 0 stands when no chamber names this input; its text is then not switched on by
        // this input.
        controls_.ltChamber[std::size_t(i)] = 0;
        for (int c = 0; c < kChambers; ++c) {
            if (members_.ltInput[std::size_t(c)] == i) {
                controls_.ltChamber[std::size_t(i)] = c;
                controls_.ltTextShown[std::size_t(c)] = true;
                break;
            }
        }
    }
    showSelections();
}

// Leaves intervalText, coverText and ltChamber alone, so what the user is typing survives a
// redraw. ltTextShown must be up to date beforehand, because the title's visibility is derived
// from it.
void DescriptorRules::showSelections() {
    DescriptorControls& k = controls_;
    for (int i = 0; i < kUserInputs; ++i) {
        k.input[std::size_t(i)] = indexOf(lists_.input, members_.slotId[std::size_t(i)]);
        k.inputNote[std::size_t(i)] = members_.inputNote[std::size_t(i)];
        k.ltListShown[std::size_t(i)] = isLtLcInput(i);
    }
    k.radiation = indexOf(lists_.radiation, members_.slotId[kRadiationSlot]);
    const std::string& soil = members_.slotId[kSoilSlot];
    if (soil.empty() || soil == kPlugAndPlay) {
        k.soil = indexOf(lists_.soil, soil);
    } else {
        // The list shows descriptions while the member holds an id, so the sensor is found first
        // and its entry text looked up next. An id missing from the database selects nothing (-1).
        auto it = std::find_if(sensors_.begin(), sensors_.end(), [&](const SensorDef& s) { return fieldText(s.id) == soil; });
        k.soil = it == sensors_.end() ? -1 : indexOf(lists_.soil, soilEntryText(*it));
    }
    for (int c = 0; c < kChambers; ++c) {
        const std::string& type = members_.chamberType[std::size_t(c)];
        // An empty type selects the empty entry 0; a type that no chamber definition carries stays
        // at -1.
        int selected = type.empty() ? 0 : -1;
        for (const ChamberDef& def : chambers_) {
            if (!type.empty() && fieldText(def.name) == type) {
                selected = indexOf(lists_.chamber, chamberEntryText(def));
                break;
            }
        }
        k.chamber[std::size_t(c)] = selected;
        k.chamberNote[std::size_t(c)] = members_.chamberNote[std::size_t(c)];
        k.coverEnabled[std::size_t(c)] = !type.empty();
        std::uint8_t input = members_.ltInput[std::size_t(c)];
        k.ltText[std::size_t(c)] = input < kUserInputs ? std::to_string(input + 1) : std::string();
    }
    k.exactTime = members_.exactTime;
    k.ltTitleShown = std::any_of(k.ltTextShown.begin(), k.ltTextShown.end(), [](bool shown) { return shown; });
}

// An index outside its list, -1 included, reads as an empty text. Typed numbers and the LT-LC
// chamber lists are not read here.
void DescriptorRules::readSelections() {
    const DescriptorControls& k = controls_;
    auto pick = [](const std::vector<std::string>& list, int at) {
        return at >= 0 && at < int(list.size()) ? list[std::size_t(at)] : std::string();
    };
    for (int i = 0; i < kUserInputs; ++i) {
        members_.slotId[std::size_t(i)] = pick(lists_.input, k.input[std::size_t(i)]);
        members_.inputNote[std::size_t(i)] = k.inputNote[std::size_t(i)];
    }
    members_.slotId[kRadiationSlot] = pick(lists_.radiation, k.radiation);
    std::string soil;
    if (k.soil >= 0 && k.soil < int(lists_.soil.size())) {
        const DescriptorEntry& e = lists_.soil[std::size_t(k.soil)];
        // An entry without a sensor stores its own text, empty or "Plug and Play"; the others
        // store the sensor's id instead of the description shown.
        soil = e.ref < 0 ? e.text : fieldText(sensors_[std::size_t(e.ref)].id);
    }
    members_.slotId[kSoilSlot] = soil;
    for (int c = 0; c < kChambers; ++c) {
        int at = k.chamber[std::size_t(c)];
        std::string type;
        if (at >= 0 && at < int(lists_.chamber.size()) && lists_.chamber[std::size_t(at)].ref >= 0)
            type = fieldText(chambers_[std::size_t(lists_.chamber[std::size_t(at)].ref)].name);
        members_.chamberType[std::size_t(c)] = type;
        members_.chamberNote[std::size_t(c)] = k.chamberNote[std::size_t(c)];
    }
    members_.exactTime = k.exactTime;
}

// Needs readSelections() before it, since the chamber type decides whether an unreadable cover is
// a problem. Covers are gathered in a copy and stored with the interval at the end, so a problem
// leaves both members as they were.
std::optional<Problem> DescriptorRules::readNumbers() {
    TypedInterval interval = readTypedInterval(controls_.intervalText);
    if (!interval.ok()) return typedIntervalProblem(interval, controls_.intervalText);
    std::array<float, kChambers> covers = members_.cover;
    for (int c = 0; c < kChambers; ++c) {
        const std::string& text = controls_.coverText[std::size_t(c)];
        TypedNumber cover = readTypedNumber(text);
        if (cover.ok()) {
            covers[std::size_t(c)] = coverRule(cover.value);
        } else if (!members_.chamberType[std::size_t(c)].empty()) {
            // An unused chamber's cover box cannot be edited, so only a used one can be put right.
            return typedNumberProblem(cover, text, "Cover " + std::to_string(c + 1));
        }
    }
    members_.interval = interval.seconds;
    members_.cover = covers;
    return std::nullopt;
}

// Rebuilds the chamber assignments from scratch, so a chamber whose sensor was moved or removed
// loses it. Inputs are taken in ascending order and the lowest one keeps a contested chamber.
void DescriptorRules::recalculateLtLc() {
    members_.ltInput.fill(kNoLtInput);
    controls_.ltTextShown = {};
    for (int i = 0; i < kUserInputs; ++i) {
        if (!isLtLcInput(i)) continue;
        // A list without a selection (-1) counts as chamber 0. Ok() clamps in the same way, so
        // both look at the same chamber.
        int c = std::clamp(controls_.ltChamber[std::size_t(i)], 0, kChambers - 1);
        if (members_.ltInput[std::size_t(c)] != kNoLtInput) continue;  // taken: OK reports it
        members_.ltInput[std::size_t(c)] = std::uint8_t(i);
        controls_.ltTextShown[std::size_t(c)] = true;
    }
    showSelections();
}

// The choices are read first, so the test sees the newly chosen sensor. A new LT-LC sensor starts
// at chamber 0, whatever its list held before.
void DescriptorRules::InputSensorChanged(int input) {
    readSelections();
    if (input >= 0 && input < kUserInputs && isLtLcInput(input)) controls_.ltChamber[std::size_t(input)] = 0;
    recalculateLtLc();
}

// The input number is not needed, as the assignments of the other inputs may shift too and are all
// recalculated.
void DescriptorRules::LtChamberChanged(int) {
    readSelections();
    recalculateLtLc();
}

// Only the cover box depends on the chamber type, so no full redraw follows.
void DescriptorRules::ChamberChanged(int chamber) {
    readSelections();
    if (chamber >= 0 && chamber < kChambers)
        controls_.coverEnabled[std::size_t(chamber)] = !members_.chamberType[std::size_t(chamber)].empty();
}

// Chamber types and notes are kept, which is why the controls are read before the redraw. The
// interval text is set by hand because showSelections() does not write it.
bool DescriptorRules::ClearAll(Asker& asker) {
    if (!asker.Confirm(Question(text_id::kClearAll))) return false;
    readSelections();
    for (int s : kEditedSlots) members_.slotId[std::size_t(s)].clear();
    for (std::string& note : members_.inputNote) note.clear();
    members_.exactTime = true;
    members_.interval = 30;
    controls_.intervalText = intervalText(30);
    controls_.ltTextShown = {};  // no input holds an LT-LC sensor any more
    showSelections();
    return true;
}

// members_ already holds the new choices when a check fails or a question is answered No, so only
// a true result means they may be applied.
Result<bool> DescriptorRules::Ok(Asker& asker) {
    readSelections();
    if (std::optional<Problem> unread = readNumbers()) return *unread;

    const auto& ids = members_.slotId;
    bool anySensor = std::any_of(std::begin(kEditedSlots), std::end(kEditedSlots),
                                 [&](int s) { return !ids[std::size_t(s)].empty(); });
    if (!anySensor) return Problem(text_id::kSelectSensor, Severity::Warning);
    // The test for <= 0 comes first because a remainder by zero is undefined. 1800 fits 4 times
    // into 7200 and passes; 700 leaves 200 and is refused. Without exact time this check is
    // skipped.
    if (members_.exactTime && (members_.interval <= 0 || 7200 % members_.interval != 0))
        return Problem(text_id::kIntervalCycles, Severity::Warning);

    // Each question is asked once per OK; a Yes covers the later cases of the same kind.
    bool duplicateAccepted = false, chamberTwiceAccepted = false, opaqueAccepted = false;
    for (int j : kEditedSlots) {
        const std::string& id = ids[std::size_t(j)];
        if (id.empty() || id == kPlugAndPlay) continue;
        // Searching only the higher slots finds a pair once, at its lower slot. "Plug and Play"
        // was skipped above, so it may stand in both the radiation and the soil slot.
        if (!duplicateAccepted && std::find(ids.begin() + j + 1, ids.end(), id) != ids.end()) {
            if (!asker.Confirm(Question(text_id::kSensorTwice, {id}))) return false;
            duplicateAccepted = true;
        }
        if (j >= kUserInputs || !isLtLcId(id)) continue;
        int c = std::clamp(controls_.ltChamber[std::size_t(j)], 0, kChambers - 1);
        std::string input = std::to_string(j + 1);
        const std::string& type = members_.chamberType[std::size_t(c)];
        if (type.empty()) return Problem(text_id::kChamberForLtLc, Severity::Warning, {input, id});
        // With LT-LC sensors on inputs 1 and 2 both set to chamber 1, ltInput[0] is 0; at j = 1
        // the two differ and the question names chamber 1.
        if (members_.ltInput[std::size_t(c)] != j && !chamberTwiceAccepted) {
            if (!asker.Confirm(Question(text_id::kLtLcChamberTwice, {std::to_string(c + 1)}))) return false;
            chamberTwiceAccepted = true;
        }
        if (type.starts_with("LC-4D") && !opaqueAccepted) {
            if (!asker.Confirm(Question(text_id::kOpaqueChamber, {input, id}))) return false;
            opaqueAccepted = true;
        }
    }
    return true;
}

}  // namespace vrx
