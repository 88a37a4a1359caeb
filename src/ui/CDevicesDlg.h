#pragma once
// The instruments of the radio network and "Direct connection": the user picks the one to talk to.
// The rows and what choosing one means are the core's rules; the dialog draws and forwards.
#include <QDialog>
#include <vector>

#include "connection/device_choice.h"
#include "records/records.h"

class QTreeWidget;

namespace vrx {
class Prompts;
}

namespace vrx::ui {

class CDevicesDlg final : public QDialog {
    Q_OBJECT
public:
    CDevicesDlg(const std::vector<NetDevice>& devices, DeviceChoice chosen, Prompts& prompts, QWidget* parent = nullptr);
    const DeviceChoice& chosen() const { return chosen_; }
    QTreeWidget* list() const { return list_; }
    void OnSelect();  // "&Select" or a double-click

private:
    const std::vector<NetDevice>& devices_;
    DeviceChoice chosen_;
    Prompts& prompts_;
    QTreeWidget* list_;
};

}  // namespace vrx::ui
