#pragma once
// The rules of the Devices dialog without the dialog: the rows it shows, the row it opens on, and
// what choosing a row means. CDevicesDlg draws these rows and forwards the clicks.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/prompts.h"
#include "records/records.h"

namespace vrx {

// The dialog's results; it opens on the document's present selection.
struct DeviceChoice {
    std::string name;
    std::uint16_t address = 0;
};

// Row 0 "Direct connection", then one row per instrument: "%s [%d]" with name and decimal address,
// or the name alone when the address is 0.
std::vector<std::string> DeviceRows(const std::vector<NetDevice>& devices);

// The row whose name equals `chosenName` exactly (1 + the entry's index); -1 when none does.
int PreselectedRow(const std::vector<NetDevice>& devices, const std::string& chosenName);

// "&Select" or a double-click on `row` (-1: none selected). True when the dialog closes with OK,
// `choice` then holding the result. Row 0 asks question 32775 first; on No the dialog stays open.
bool ChooseDeviceRow(const std::vector<NetDevice>& devices, int row, DeviceChoice& choice, Prompts& prompts);

}  // namespace vrx
