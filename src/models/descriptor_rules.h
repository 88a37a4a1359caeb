#pragma once
// The rules of the project descriptor dialog (CProjectDescriptorDlg) without a window: the lists it
// offers, the exchange between its members and its controls, the LT-LC bookkeeping, "Clear All" and
// the checks of OK. The dialog shows `controls()`, writes what the user chose back into it and calls
// the event operations; every decision is taken here.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/problem.h"
#include "records/records.h"

namespace vrx {

// What the dialog edits: the project's name and record times (shown only) and the fields of
// ProjectParams it changes. Texts are in the records' 8-bit code page.
struct DescriptorMembers {
    std::string title;  // the project's name, UTF-8 (a file name); the other texts are Windows-1252 fields
    int interval = 1800;
    std::array<std::string, kSlots> slotId;
    std::array<std::string, kUserInputs> inputNote;
    std::array<std::string, kChambers> chamberType;
    std::array<std::uint8_t, kChambers> ltInput{kNoLtInput, kNoLtInput, kNoLtInput, kNoLtInput};
    std::array<float, kChambers> cover{1, 1, 1, 1};
    std::array<std::string, kChambers> chamberNote;
    RecordTime firstTime{};
    RecordTime lastTime{};
    bool exactTime = true;
};

DescriptorMembers descriptorFromParams(const ProjectParams& params, std::string title, const RecordTime& firstTime,
                                       const RecordTime& lastTime);
// Copies the edited fields into `params` (notes cut to their fields); true when any of them changed.
bool applyDescriptor(const DescriptorMembers& members, ProjectParams& params);

// An entry of a list that stands for a database element (`ref` indexes the sensor or chamber copy).
struct DescriptorEntry {
    std::string text;
    int ref = -1;  // -1: the empty or "Plug and Play" entry
};

struct DescriptorLists {
    std::vector<std::string> input;      // S1..S8: "", then user sensors
    std::vector<std::string> radiation;  // slot 8: "", "Plug and Play", then "RTH/R " sensors
    std::vector<DescriptorEntry> soil;   // slot 11: "", "Plug and Play", then soil-moisture sensors
    std::vector<DescriptorEntry> chamber;
    std::vector<std::string> intervals;  // the offered intervals as "hh:mm:ss"
    std::vector<std::string> covers;     // "1.00" ... "0.50" in the user's decimal form
};

DescriptorLists buildDescriptorLists(const std::vector<SensorDef>& sensors, const std::vector<ChamberDef>& chambers);
// The soil list's text for a sensor: its description, with what follows "RTH/SMTE" and "/VWC " for a
// calibrated one ("Soil C5").
std::string soilEntryText(const SensorDef& sensor);
// Any cover below 0.49999 or above 1 is taken as 1.0.
float coverRule(double cover);

// The state of the dialog's controls. Selections index the lists (-1: nothing selected).
struct DescriptorControls {
    std::string intervalText;  // as typed
    bool exactTime = true;
    std::array<int, kUserInputs> input{};
    int radiation = -1;
    int soil = -1;
    std::array<int, kUserInputs> ltChamber{};  // 0..3 for chambers 1..4
    std::array<int, kChambers> chamber{};
    std::array<std::string, kChambers> coverText;  // as typed, in the user's decimal form
    std::array<std::string, kUserInputs> inputNote;
    std::array<std::string, kChambers> chamberNote;

    // What the dialog shows or hides, set by the rules.
    std::array<bool, kUserInputs> ltListShown{};
    std::array<bool, kChambers> ltTextShown{};
    std::array<std::string, kChambers> ltText;  // the input number 1..8 of the chamber's LT-LC sensor
    bool ltTitleShown = false;
    std::array<bool, kChambers> coverEnabled{};
};

class DescriptorRules {
public:
    DescriptorRules(DescriptorMembers members, std::vector<SensorDef> sensors, std::vector<ChamberDef> chambers);

    const DescriptorLists& lists() const { return lists_; }
    const DescriptorMembers& members() const { return members_; }
    DescriptorControls& controls() { return controls_; }
    const DescriptorControls& controls() const { return controls_; }
    // The read-only texts of the project area.
    std::string firstRecordText() const;
    std::string lastRecordText() const;

    // Opening: the members into the controls, the cover enables and the LT-LC opening rule.
    void Open();
    // After the user changed the sensor list of input 0..7, or its LT-LC chamber list.
    void InputSensorChanged(int input);
    void LtChamberChanged(int input);
    // After the user changed the chamber list of chamber 0..3.
    void ChamberChanged(int chamber);
    // Asks 10097; on Yes clears the sensors and input notes and sets exact time and 30 s. True on Yes.
    bool ClearAll(Asker& asker);
    // Reads the controls and runs the checks of OK in their order, putting its questions (a sensor
    // used twice, an LT-LC chamber taken twice, an opaque chamber) to `asker`. True: the dialog may
    // close, members() holds the result; false: a question was answered No; a problem: a check
    // failed, which the dialog shows before it goes on.
    [[nodiscard]] Result<bool> Ok(Asker& asker);

private:
    void showSelections();
    void readSelections();
    std::optional<Problem> readNumbers();
    void recalculateLtLc();
    bool isLtLcInput(int input) const;

    DescriptorMembers members_;
    std::vector<SensorDef> sensors_;
    std::vector<ChamberDef> chambers_;
    DescriptorLists lists_;
    DescriptorControls controls_;
};

}  // namespace vrx
