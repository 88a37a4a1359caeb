#pragma once
// "Edit coefficient": one calibration coefficient of the sensor being edited, typed in the user's
// decimal form. OK is refused with a message while the text is not a number.
#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;

namespace vrx {

class CEditCoefDlg : public QDialog {
    Q_OBJECT
public:
    // `name`: "C0".."C5"; `text`: the value as the coefficient list shows it.
    CEditCoefDlg(const std::string& name, const std::string& text, QWidget* parent = nullptr);
    double value() const { return value_; }

public slots:
    void accept() override;

private:
    std::string name_;
    QLabel* label_;
    QLineEdit* edit_;
    double value_ = 0;
};

}  // namespace vrx
