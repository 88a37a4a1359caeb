#pragma once
// The rules of the sensors database dialog (CSensorsDlg) without a window: the sorted list of full IDs,
// browsing and editing, the template of a type, the protections of template and instrument sensors and
// the "Input"/"Open" unlock, the checks of Save, and which controls are enabled. The dialog shows
// `controls()`, writes what the user typed back into it and calls the event operations.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/problem.h"
#include "records/records.h"

namespace vrx {

// The entries of the "Max Volts" list: "n/a", then these values written with "%0.1f".
inline constexpr std::array<double, 6> kMaxVoltsChoices = {0, 1.0, 2.5, 5.0, 10.0, 20.0};
inline constexpr std::array<const char*, 6> kFormatChoices = {"#", "#.#", "#.##", "#.###", "#.####", "#.#####"};
inline constexpr std::array<const char*, 2> kModeChoices = {"Normal", "Zeroing"};
std::string maxVoltsText(int index);  // "n/a", "1.0", ...
// The first entry whose value plus 0.1 exceeds `volts`; -1 when none does.
int maxVoltsIndex(double volts);

// The editable state of the dialog. Texts are in the records' 8-bit code page, except the typed
// numbers, which are as the user typed them.
struct SensorControls {
    std::string shortId;
    std::string type;
    std::string units;
    std::string description;
    int decimals = 0;   // index of the format list
    int mode = 0;       // index of the mode list
    int maxVolts = -1;  // index of the max-volts list, -1: none chosen
    std::string minimum;
    std::string maximum;
    bool standard = false;
};

class SensorEditorRules {
public:
    // `unlocked`: the settings file's "Input"/"Open" value, which lifts the protections.
    SensorEditorRules(std::vector<SensorDef> sensors, bool unlocked);

    // The list: full IDs, sorted; entry i stands for sensors()[entrySensor(i)].
    std::size_t EntryCount() const { return entries_.size(); }
    std::string EntryText(std::size_t i) const;
    std::size_t EntrySensor(std::size_t i) const { return entries_.at(i); }
    int ListSelection() const { return listSelection_; }

    const std::vector<SensorDef>& sensors() const { return sensors_; }
    const SensorDef& work() const { return work_; }
    bool editing() const { return editing_; }
    int selection() const { return selection_; }  // entry being modified; -1 for a new sensor
    bool unlocked() const { return unlocked_; }
    SensorControls& controls() { return controls_; }
    const SensorControls& controls() const { return controls_; }
    // The texts of the type and units lists, refilled on New and Modify.
    const std::vector<std::string>& typeChoices() const { return typeChoices_; }
    const std::vector<std::string>& unitsChoices() const { return unitsChoices_; }
    // Row i of the coefficient list: "C0".."C5" and the value in "%.5e" in the user's decimal form.
    std::string coefficientName(int row) const;
    std::string coefficientText(int row) const;

    // Events. Each returns whether it did what it was asked; a refusal the user is told of comes
    // back as the problem, for the dialog to show.
    void Open();
    bool Select(int entry);  // while browsing
    void New();
    [[nodiscard]] Result<bool> Modify();              // 10803 for a protected sensor
    [[nodiscard]] Result<bool> Remove(Asker& asker);  // 10053 for a protected sensor; asks 10004 first
    bool ChooseType(const std::string& type);  // a type taken from the type list
    bool Defaults();                          // the template of the type in the type box
    void FormatChanged();
    void UnitsChanged();
    bool SetCoefficient(int row, double value);
    [[nodiscard]] Result<bool> Save();  // the checks of Save in their order
    void Cancel();
    // The database as it stands when the dialog closes; an edit in progress is dropped.
    std::vector<SensorDef> Close();

    // Enabling.
    bool Browsing() const { return !editing_; }  // list, New, Remove, Modify, Close
    bool FullEdit() const;                       // standard, type, units, format, description, volts, range
    bool CoefficientsEditable() const;
    bool IdEditable() const;
    bool ModeEditable() const;

private:
    void rebuildEntries();
    void refillChoices();
    void show();
    void showRange(bool minimum, bool maximum);
    // Controls into work. Numbers that cannot be read keep work's value.
    void take();
    // The first range number that cannot be read, as the user is told of it.
    std::optional<Problem> unreadRange() const;
    bool applyTemplate(const std::string& type);
    std::optional<Problem> validate(bool voltsEnabled) const;
    int entryOfSensor(std::size_t sensor) const;

    std::vector<SensorDef> sensors_;
    std::vector<std::size_t> entries_;
    int listSelection_ = -1;
    SensorDef work_{};
    bool editing_ = false;
    int selection_ = -1;
    bool templateTaken_ = false;
    bool unlocked_ = false;
    SensorControls controls_;
    std::vector<std::string> typeChoices_;
    std::vector<std::string> unitsChoices_;
};

}  // namespace vrx
