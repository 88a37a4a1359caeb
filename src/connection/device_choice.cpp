#include "connection/device_choice.h"

#include <cstring>

#include "platform/c_number.h"
#include "platform/strings.h"
#include "platform/text_ids.h"

namespace vrx {
namespace {

std::string nameOf(const NetDevice& d) { return std::string(d.name, strnlen(d.name, sizeof d.name)); }

}  // namespace

std::vector<std::string> DeviceRows(const std::vector<NetDevice>& devices) {
    std::vector<std::string> rows;
    rows.reserve(devices.size() + 1);
    rows.emplace_back(LoadText(text_id::kDirectConnection));
    for (const NetDevice& d : devices)
        rows.push_back(d.address != 0 ? cformat("%s [%d]", nameOf(d).c_str(), int(d.address)) : nameOf(d));
    return rows;
}

int PreselectedRow(const std::vector<NetDevice>& devices, const std::string& chosenName) {
    for (std::size_t i = 0; i < devices.size(); ++i)
        if (nameOf(devices[i]) == chosenName) return int(i) + 1;
    return -1;
}

bool ChooseDeviceRow(const std::vector<NetDevice>& devices, int row, DeviceChoice& choice, Prompts& prompts) {
    if (row < 0 || row > int(devices.size())) return false;
    if (row > 0) {
        choice.name = nameOf(devices[std::size_t(row) - 1]);
        choice.address = devices[std::size_t(row) - 1].address;
        return true;
    }
    if (prompts.Show(text_id::kDirectConnectionQuestion, PromptIcon::Question, PromptButtons::YesNo,
                     FormatMessage(text_id::kDirectConnectionQuestion)) != AnswerYes)
        return false;
    // No name: lines go without address, and SelectDevice applies the choice even when an instrument of
    // the list was selected before (keeping its name would make the choice a silent no-op).
    choice.name.clear();
    choice.address = kDirectAddress;
    return true;
}

}  // namespace vrx
