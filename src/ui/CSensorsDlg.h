#pragma once
// "Sensors database": browse, add, modify and remove sensor definitions and edit their coefficients.
// The dialog shows SensorEditorRules and forwards every click to it; what it may do is decided there.
// However it ends (Close or the close box), sensors() is the database to keep; an edit in progress is
// dropped. Return and Escape do nothing here.
#include <QDialog>
#include <vector>

#include "models/sensor_editor_rules.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace vrx {

class CSensorsDlg : public QDialog {
    Q_OBJECT
public:
    // `unlocked`: the settings file's "Input"/"Open" value.
    CSensorsDlg(std::vector<SensorDef> sensors, bool unlocked, QWidget* parent = nullptr);
    // The database as the dialog leaves it.
    std::vector<SensorDef> sensors() { return rules_.Close(); }
    SensorEditorRules& rules() { return rules_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void pull();
    void push();
    void pushCoefficients(int selectRow);
    void editCoefficient();
    void pushUnits();

    SensorEditorRules rules_;
    bool pushing_ = false;

    QListWidget* list_;
    QPushButton *new_, *remove_, *modify_, *save_, *cancel_, *close_, *edit_, *defaults_;
    QComboBox *type_, *units_, *format_, *mode_, *maxVolts_;
    QLineEdit *id_, *description_, *minimum_, *maximum_;
    QLabel *minUnits_, *maxUnits_;
    QCheckBox* standard_;
    QTreeWidget* coefficients_;
};

// Project > Sensors database, as the connection's sensors-dialog seam: runs the dialog on `sensors` (a
// copy of the database) with the unlock of the settings file, and leaves in it what the dialog returns,
// however it ended. The connection then keeps and saves it (saveEditedSensors).
void EditSensorsList(std::vector<SensorDef>& sensors, QWidget* parent = nullptr);

}  // namespace vrx
