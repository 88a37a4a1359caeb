#pragma once
// Link setup ("VRX-30N settings"): the serial device the instrument is on, from the devices that
// exist (their stable by-id names included), or a device path typed in.
#include <QDialog>
#include <string>
#include <vector>

#include "connection/serial_devices.h"

class QComboBox;

namespace vrx::ui {

class CLinkSetupDlg final : public QDialog {
    Q_OBJECT
public:
    CLinkSetupDlg(LinkSetupChoice present, const std::vector<std::string>& devices, QWidget* parent = nullptr);
    // The choice as the settings keep it: /dev/ttyS<n> in the index form, any other device by path.
    LinkSetupChoice chosen() const;
    QComboBox* deviceBox() const { return box_; }

private:
    LinkSetupChoice present_;
    QComboBox* box_;
};

}  // namespace vrx::ui
