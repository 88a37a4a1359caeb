/*
 * Holds the rules for editing a list of sensor definitions: what may be selected, changed, removed
 * and saved. One sensor at a time lives in work_; show copies it into controls_ as text, and take
 * reads the controls back. entries_ is a sorted list of indexes into sensors_, so it is rebuilt
 * after each change to them. Open starts the work, New or Modify begins an edit, and Save or
 * Cancel ends it; sensors_ receives the edit only once Save has accepted it.
 */
#include "models/sensor_editor_rules.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/c_number.h"
#include "platform/codepage.h"
#include "platform/strings.h"
#include "platform/text_ids.h"
#include "models/typed_numbers.h"
#include "project/value_texts.h"
#include "records/sensor_ids.h"
#include "refdb/sensors_db.h"

namespace vrx {
namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// The order of the sorted list: letter case ignored first, the bytes themselves only between equals.
bool listOrder(const std::string& a, const std::string& b) {
    auto key = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    auto ka = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) {
        return key(static_cast<unsigned char>(x)) < key(static_cast<unsigned char>(y));
    });
    if (ka) return true;
    bool kb = std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), [&](char x, char y) {
        return key(static_cast<unsigned char>(x)) < key(static_cast<unsigned char>(y));
    });
    if (kb) return false;
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

// Template sensors and the sensors of the instrument's own units keep their definitions. A soil
// sensor may be modified when calibrated ("/VWC C") or a conductivity one ("/PEC"), removed only when
// calibrated.
bool protectedSensor(std::string_view id, bool conductivityAllowed) {
    // The tests go from the general to the special. Any ID outside "RTH/" is free after this line,
    // as is one starting with "RTH/R ", and of the rest only the soil sensors named above are.
    // "RTH/SMTE/PEC" can thus be modified, where conductivity is allowed, but not removed.
    if (contains(id, "Sample") || id.starts_with("CV/")) return true;
    if (!id.starts_with("RTH/") || id.starts_with("RTH/R ")) return false;
    bool soil = contains(id, "RTH/SMTE") && (contains(id, "/VWC C") || (conductivityAllowed && contains(id, "/PEC")));
    return !soil;
}

bool isConductivity(std::string_view id) { return contains(id, "RTH/SMTE") && contains(id, "/PEC"); }

// What a sensor text may not hold, since the command set could not send it: a double quote would end
// the quoted field, a control character the line; in the type and the ID ";" would split the data lines.
bool sendable(std::string_view text, bool semicolonAllowed) {
    // The bytes are read as unsigned so that characters from 0x80 up pass; as signed values they
    // would be negative and fall under the limit of 0x20.
    for (unsigned char c : text) {
        if (c == '"' || c < 0x20 || c == 0x7F || (c == ';' && !semicolonAllowed)) return false;
    }
    return true;
}

void distinctSorted(std::vector<std::string>& texts) {
    std::sort(texts.begin(), texts.end(), listOrder);
    // std::unique drops only neighbours that are equal, so it depends on the sort before it. Texts
    // that differ in letter case both stay.
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
}

}  // namespace

// Index 0 and any index outside the table read "n/a"; the other choices are printed with one
// decimal.
std::string maxVoltsText(int index) {
    if (index <= 0 || index >= int(kMaxVoltsChoices.size())) return "n/a";
    return cformat("%0.1f", kMaxVoltsChoices[std::size_t(index)]);
}

// Takes the first choice that reaches the voltage within a margin of 0.1, which presumes rising
// choices. A choice of 2.5 would still accept 2.55, while 2.7 would go on to the next one. The
// result is -1 when the voltage lies above them all.
int maxVoltsIndex(double volts) {
    for (std::size_t i = 0; i < kMaxVoltsChoices.size(); ++i)
        if (kMaxVoltsChoices[i] + 0.1 > volts) return int(i);
    return -1;
}

// Takes over the sensors and sorts the entries, but selects nothing and leaves the controls
// unfilled; Open does that.
SensorEditorRules::SensorEditorRules(std::vector<SensorDef> sensors, bool unlocked)
    : sensors_(std::move(sensors)), unlocked_(unlocked) {
    rebuildEntries();
}

// Goes from the position in the sorted list to the sensor's index and from there to its ID. An
// index out of range throws std::out_of_range.
std::string SensorEditorRules::EntryText(std::size_t i) const { return fieldText(sensors_.at(entries_.at(i)).id); }

// Needed after every insertion, removal or change of an ID, since the stored indexes or their
// order would no longer fit sensors_. The stable sort keeps sensors with the same ID in the order
// of sensors_.
void SensorEditorRules::rebuildEntries() {
    entries_.resize(sensors_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) entries_[i] = i;
    std::stable_sort(entries_.begin(), entries_.end(), [&](std::size_t a, std::size_t b) {
        return listOrder(fieldText(sensors_[a].id), fieldText(sensors_[b].id));
    });
}

// Finds where a sensor ended up after a new sort; -1 if it has no entry.
int SensorEditorRules::entryOfSensor(std::size_t sensor) const {
    auto it = std::find(entries_.begin(), entries_.end(), sensor);
    return it == entries_.end() ? -1 : int(it - entries_.begin());
}

void SensorEditorRules::refillChoices() {
    typeChoices_.clear();
    unitsChoices_.clear();
    for (const SensorDef& s : sensors_) {
        if (std::string t = fieldText(s.type); !t.empty()) typeChoices_.push_back(t);
        if (std::string u = fieldText(s.units); !u.empty()) unitsChoices_.push_back(u);
    }
    distinctSorted(typeChoices_);
    distinctSorted(unitsChoices_);
}

std::string SensorEditorRules::coefficientName(int row) const { return "C" + std::to_string(row); }

std::string SensorEditorRules::coefficientText(int row) const {
    return row >= 0 && row < 6 ? sciText(work_.coef[row]) : std::string();
}

void SensorEditorRules::show() {
    std::string id = fieldText(work_.id);
    std::string type = fieldText(work_.type);
    controls_.shortId = shortIdOf(id, type);
    controls_.type = type;
    controls_.units = fieldText(work_.units);
    controls_.description = fieldText(work_.description);
    controls_.decimals = std::clamp(int(work_.decimals), 0, kMaxDecimals);
    controls_.mode = work_.mode == SensorModeComp ? 1 : 0;
    // A voltage above all choices has no index, and the control then keeps the choice it had.
    if (int volts = maxVoltsIndex(work_.maxVolts); volts >= 0) controls_.maxVolts = volts;
    controls_.standard = work_.standard != 0;
    showRange(true, true);
}

void SensorEditorRules::showRange(bool minimum, bool maximum) {
    if (minimum) controls_.minimum = numberText(work_.minimum, int(work_.decimals));
    if (maximum) controls_.maximum = numberText(work_.maximum, int(work_.decimals));
}

// Reports the first limit that cannot be read, minimum before maximum. Save asks this before take,
// because take passes over unreadable numbers silently.
std::optional<Problem> SensorEditorRules::unreadRange() const {
    const SensorControls& k = controls_;
    if (TypedNumber minimum = readTypedNumber(k.minimum); !minimum.ok())
        return typedNumberProblem(minimum, k.minimum, "Minimum");
    if (TypedNumber maximum = readTypedNumber(k.maximum); !maximum.ok())
        return typedNumberProblem(maximum, k.maximum, "Maximum");
    return std::nullopt;
}

// Copies the controls into work_ without judging them; validate does that afterwards. A limit that
// cannot be read leaves the previous number in work_, and an unknown voltage choice becomes 2.5.
// The coefficients are not among the controls and stay untouched.
void SensorEditorRules::take() {
    const SensorControls& k = controls_;
    TypedNumber minimum = readTypedNumber(k.minimum);
    TypedNumber maximum = readTypedNumber(k.maximum);
    // An ID not typed yet stays empty, so a template can still give it its "#". An ID shown and left as
    // it was keeps its full form: "VRX/BAT" of type "VRX" shows as "/BAT", which composes to "VRX /BAT".
    std::string shown = fieldText(work_.id);
    if (k.shortId.empty()) setField(work_.id, "");
    else if (shown.empty() || shortIdOf(shown, k.type) != k.shortId) setField(work_.id, composeFullId(k.type, k.shortId));
    setField(work_.type, k.type);
    setField(work_.units, k.units);
    setField(work_.description, k.description);
    work_.decimals = std::clamp(k.decimals, 0, kMaxDecimals);
    work_.mode = k.mode == 1 ? SensorModeComp : SensorModeStd;
    work_.maxVolts = k.maxVolts >= 0 && k.maxVolts < int(kMaxVoltsChoices.size()) ? kMaxVoltsChoices[std::size_t(k.maxVolts)]
                                                                                  : 2.5;
    if (minimum.ok()) work_.minimum = minimum.value;
    if (maximum.ok()) work_.maximum = maximum.value;
    work_.standard = k.standard ? 1 : 0;
}

// Drops any edit under way and shows the first entry of the freshly sorted list. With no sensors
// the selection is -1 and a blank definition is shown.
void SensorEditorRules::Open() {
    editing_ = false;
    selection_ = -1;
    rebuildEntries();
    listSelection_ = entries_.empty() ? -1 : 0;
    work_ = entries_.empty() ? SensorDef{} : sensors_[entries_[0]];
    show();
}

bool SensorEditorRules::Select(int entry) {
    // Refused during an edit, since loading another sensor would overwrite the unsaved work_.
    if (editing_ || entry < 0 || entry >= int(entries_.size())) return false;
    listSelection_ = entry;
    work_ = sensors_[entries_[std::size_t(entry)]];
    show();
    return true;
}

void SensorEditorRules::New() {
    if (editing_) return;
    // A selection_ of -1 together with editing_ marks a new sensor: FullEdit then unlocks the
    // fields, validate compares the ID with every entry, and Save appends instead of replacing.
    selection_ = -1;
    editing_ = true;
    templateTaken_ = false;
    work_ = SensorDef{};
    listSelection_ = -1;
    refillChoices();
    show();
}

// Returns false when there is nothing to modify or an edit is already open, a Problem when the
// sensor is protected, and true once the edit has begun. templateTaken_ needs no reset here,
// because FullEdit looks at it only for a new sensor.
Result<bool> SensorEditorRules::Modify() {
    if (editing_ || listSelection_ < 0) return false;
    std::string id = EntryText(std::size_t(listSelection_));
    if (!unlocked_ && protectedSensor(id, true)) return Problem(text_id::kCannotModifySensor, Severity::Error);
    selection_ = listSelection_;
    work_ = sensors_[entries_[std::size_t(selection_)]];
    editing_ = true;
    refillChoices();
    show();
    return true;
}

Result<bool> SensorEditorRules::Remove(Asker& asker) {
    if (editing_ || listSelection_ < 0) return false;
    std::string id = EntryText(std::size_t(listSelection_));
    if (!unlocked_ && protectedSensor(id, false)) return Problem(text_id::kCannotDeleteSensor, Severity::Information);
    // The question comes after the protection test, so the user is asked only about a sensor that
    // may be removed. A refusal changes nothing.
    if (!asker.Confirm(Question(text_id::kConfirmDeleteSensor))) return false;
    auto first = std::find_if(sensors_.begin(), sensors_.end(), [&](const SensorDef& s) { return fieldText(s.id) == id; });
    if (first != sensors_.end()) sensors_.erase(first);
    int at = listSelection_;
    rebuildEntries();
    if (entries_.empty()) {
        listSelection_ = -1;
        work_ = SensorDef{};
    } else {
        // The selection stays at the same position, which now holds the following sensor, or moves
        // to the new last one: after removing entry 4 of five, min(4, 3) selects entry 3.
        listSelection_ = std::min(at, int(entries_.size()) - 1);
        work_ = sensors_[entries_[std::size_t(listSelection_)]];
    }
    show();
    return true;
}

// Looks for a sensor of the given type to copy from, preferring the first whose ID contains
// "Sample" and otherwise taking the first of that type. Returns false, with work_ unchanged,
// outside an edit or for a type that no sensor had when the edit began.
bool SensorEditorRules::applyTemplate(const std::string& type) {
    if (!editing_ || std::find(typeChoices_.begin(), typeChoices_.end(), type) == typeChoices_.end()) return false;
    const SensorDef* found = nullptr;
    for (const SensorDef& s : sensors_) {
        if (fieldText(s.type) != type) continue;
        if (contains(fieldText(s.id), "Sample")) {
            found = &s;
            break;
        }
        if (!found) found = &s;
    }
    if (!found) return false;
    SensorDef chosen = *found;
    // The controls are taken first, so that what the user typed is in work_ before the template
    // overwrites its first kSensorPart1 bytes. In the other order take would put the old control
    // texts over the template.
    take();
    std::memcpy(&work_, &chosen, kSensorPart1);
    // An ID still empty gets the type and "#" as a placeholder: type "AB" gives "AB #".
    if (fieldText(work_.id).empty()) setField(work_.id, type + " #");
    templateTaken_ = true;
    show();
    return true;
}

bool SensorEditorRules::ChooseType(const std::string& type) {
    // The type stays in the control even if no template is found for it, which lets the user enter
    // a new type.
    controls_.type = type;
    return applyTemplate(type);
}

bool SensorEditorRules::Defaults() { return applyTemplate(controls_.type); }

// take brings the new number of decimals into work_, and the limits are then written again in that
// format. Whether each limit could be read is noted beforehand and decides which texts are
// replaced.
void SensorEditorRules::FormatChanged() {
    TypedNumber minimum = readTypedNumber(controls_.minimum);
    TypedNumber maximum = readTypedNumber(controls_.maximum);
    take();
    // A number that cannot be read stays as typed, for Save to report.
    showRange(minimum.ok(), maximum.ok());
}

void SensorEditorRules::UnitsChanged() { take(); }

bool SensorEditorRules::SetCoefficient(int row, double value) {
    // The value goes straight into work_, past the controls, so there is no text to take later.
    // Rows 0 to 5 exist; any other is refused.
    if (!CoefficientsEditable() || row < 0 || row >= 6) return false;
    work_.coef[row] = value;
    return true;
}

// Expects take to have run, since it reads the stored fields of work_ along with the typed texts
// in controls_. The checks run in a fixed order and the first failure is the one reported. An
// unlocked editor skips the voltage and coefficient checks but none of the others.
std::optional<Problem> SensorEditorRules::validate(bool voltsEnabled) const {
    const SensorControls& k = controls_;
    auto stop = [](int id, std::initializer_list<std::string_view> args = {}) {
        return std::optional<Problem>(Problem(id, Severity::Error, args));
    };
    if (fieldText(work_.type).empty()) return stop(text_id::kChooseType);
    if (fieldText(work_.units).empty()) return stop(text_id::kEnterUnits);
    if (k.shortId.empty()) return stop(text_id::kEnterId);
    const std::string noSemicolon = "\";\", double quotes or control characters";
    const std::string noQuote = "double quotes or control characters";
    if (!sendable(k.type, false)) return stop(text_id::kSensorTextRefused, {"The sensor type", k.type, noSemicolon});
    if (!sendable(k.shortId, false)) return stop(text_id::kSensorTextRefused, {"The sensor ID", k.shortId, noSemicolon});
    if (!sendable(k.units, true)) return stop(text_id::kSensorTextRefused, {"The units", k.units, noQuote});
    if (!sendable(k.description, true)) return stop(text_id::kSensorTextRefused, {"The description", k.description, noQuote});
    if (!unlocked_ && voltsEnabled && !(work_.maxVolts > 0 && work_.maxVolts <= 20)) return stop(text_id::kMaxVolts);
    // Equal limits are refused too, and because the comparison is negated, so is a limit that is
    // not a number.
    if (!(work_.minimum < work_.maximum)) return stop(text_id::kMaxAboveMin);
    std::string id = fieldText(work_.id);
    for (std::size_t e = 0; e < entries_.size(); ++e) {
        // IDs that differ only in letter case count as the same. The entry being modified is
        // passed over, or it would collide with itself; for a new sensor selection_ is -1 and no
        // entry is skipped.
        if (int(e) != selection_ && equalIgnoringCase(EntryText(e), id)) return stop(text_id::kIdExists);
    }
    if (!unlocked_ && std::all_of(std::begin(work_.coef), std::end(work_.coef), [](double c) { return c == 0; }))
        return stop(text_id::kDefineCoefficients);
    return std::nullopt;
}

// A refusal returns before editing_ is cleared, so the edit stays open with the controls as typed
// and can be corrected and saved again. sensors_ is written only after all checks.
Result<bool> SensorEditorRules::Save() {
    if (!editing_) return false;
    bool voltsEnabled = FullEdit();  // as the user saw the list, before the type is taken
    if (std::optional<Problem> unread = unreadRange()) return *unread;
    take();
    if (std::optional<Problem> refused = validate(voltsEnabled)) return *refused;
    std::size_t saved;
    if (selection_ >= 0) {
        saved = entries_[std::size_t(selection_)];
        sensors_[saved] = work_;
    } else {
        sensors_.push_back(work_);
        saved = sensors_.size() - 1;
    }
    editing_ = false;
    selection_ = -1;
    rebuildEntries();
    // The sensor is found again by its index in sensors_, which the sort does not alter, while its
    // place in the list may have moved with a new ID.
    listSelection_ = entryOfSensor(saved);
    show();
    return true;
}

void SensorEditorRules::Cancel() {
    if (!editing_) return;
    // A cancelled modification returns to its own entry. A cancelled new sensor had none, so the
    // last entry is selected, or -1 when the list is empty.
    int entry = selection_ >= 0 ? selection_ : int(entries_.size()) - 1;
    editing_ = false;
    selection_ = -1;
    listSelection_ = entry;
    work_ = entry >= 0 ? sensors_[entries_[std::size_t(entry)]] : SensorDef{};
    show();
}

std::vector<SensorDef> SensorEditorRules::Close() {
    // An edit still open is discarded, so the returned list holds only saved changes.
    if (editing_) Cancel();
    return sensors_;
}

bool SensorEditorRules::FullEdit() const {
    // A new sensor is wholly editable until a type's template fills it. Keyed on the template rather
    // than on the type text, so a Save refused for missing units does not lock the units box.
    return editing_ && (unlocked_ || (selection_ == -1 && !templateTaken_));
}

// Outside full editing this follows the standard box as it stands in the controls, not the stored
// sensor, so clearing the box during an edit opens the coefficients at once.
bool SensorEditorRules::CoefficientsEditable() const { return FullEdit() || (editing_ && !controls_.standard); }

// The ID of a conductivity soil sensor stays fixed although Modify lets the sensor be edited,
// unless the editor is unlocked.
bool SensorEditorRules::IdEditable() const { return editing_ && (unlocked_ || !isConductivity(fieldText(work_.id))); }

bool SensorEditorRules::ModeEditable() const {
    // Outside full editing the mode can be changed only for types that start with "SF-". The type
    // is read from work_, so one just typed counts only after take has run.
    return FullEdit() || (editing_ && fieldText(work_.type).starts_with("SF-"));
}

}  // namespace vrx
