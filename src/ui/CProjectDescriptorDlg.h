#pragma once
// "Project descriptor": the measurement interval and exact time, the sensors of S1..S8, the radiation
// and soil sensors, the leaf chambers with their covers, the LT-LC inputs and the notes. The dialog
// shows DescriptorRules and forwards every change to it; OK closes only when the rules' checks pass.
// Escape does not close it; Cancel does.
#include <QDialog>
#include <array>
#include <functional>
#include <vector>

#include "models/descriptor_rules.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vrx {

class CChambersDb;
class CProjectDoc;
class CSensorsDb;

class CProjectDescriptorDlg : public QDialog {
    Q_OBJECT
public:
    CProjectDescriptorDlg(DescriptorMembers members, std::vector<SensorDef> sensors, std::vector<ChamberDef> chambers,
                          QWidget* parent = nullptr);
    // The edited members; meaningful after OK.
    const DescriptorMembers& result() const { return rules_.members(); }
    DescriptorRules& rules() { return rules_; }
    // What "Help" runs (the main window's Help command); by default it reports that help is missing.
    void setHelp(std::function<void()> help) { help_ = std::move(help); }

public slots:
    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    void pull();
    void push();
    void fillIntervals();

    DescriptorRules rules_;
    std::function<void()> help_;

    QComboBox* interval_;
    QCheckBox* exactTime_;
    QComboBox* radiation_;
    QComboBox* soil_;
    std::array<QComboBox*, kUserInputs> input_{};
    std::array<QComboBox*, kUserInputs> ltChamber_{};
    std::array<QLineEdit*, kUserInputs> inputNote_{};
    std::array<QComboBox*, kChambers> chamber_{};
    std::array<QComboBox*, kChambers> cover_{};
    std::array<QLabel*, kChambers> ltText_{};
    std::array<QLineEdit*, kChambers> chamberNote_{};
    QLabel* ltTitle_;
};

// Project > Modify, as the connection's descriptor-dialog seam: runs the dialog on `params` (a copy of
// the open project's parameters) with the project's name and record times and copies of the
// databases. With OK the edited fields are in `params` and the result is true; the connection's
// ApplyDescriptor then clears the configuration time, saves and arranges the transfer.
bool EditProjectDescriptor(ProjectParams& params, const CProjectDoc& doc, const CSensorsDb& sensors,
                           const CChambersDb& chambers, QWidget* parent = nullptr, std::function<void()> help = {});

}  // namespace vrx
