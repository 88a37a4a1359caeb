// Fuzz target: the values the program reads from its settings file (anybody's editor can change it):
// Link setup's port, the data table's "Mode", "Custom" and column widths, the control panel's mode and
// list widths. The input is the file. Checked against the harness's own rule of what their users can
// take: a port number whose COM number (one more) is still an int and names a serial device below
// /dev/ttyS256, a table mode of the four, and widths a screen can show (0 to 10,000 pixels), so that
// no sum of a view's widths overflows. What was read, written back by the program's own writers,
// reads back the same.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "connection/serial_devices.h"
#include "fuzz_support.h"
#include "models/panel_model.h"
#include "models/table_view_columns.h"
#include "platform/settings.h"
#include "project/document.h"

namespace {

constexpr int kWidestColumn = 10000;
constexpr int kHighestPortIndex = 255;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "settings values: %s\n", what);
    std::abort();
}

void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || (size > 0 && ::write(fd, data, size) != ssize_t(size))) std::abort();
    ::close(fd);
}

struct TableState {
    int mode;
    vrx::ColumnMask custom;
    std::vector<int> widths;
};

// The table's settings as the table of the project sees them: its mode, its custom set, and the width
// of every column of the diagnostic set, which holds those of every other set.
TableState readTable(vrx::CProjectDoc& doc, vrx::Settings& settings) {
    vrx::CTableViewColumns table(&doc, &settings);
    table.LoadSettings();
    TableState state{table.table().mode(), table.table().customMask(), {}};
    table.setMode(vrx::ModeDiagnostic);
    for (int p = 0; p < table.table().columnCount(); ++p) state.widths.push_back(table.columnWidth(p));
    return state;
}

std::vector<int> panelWidths(const vrx::CPanelModel& panel) {
    std::vector<int> widths;
    for (int list = 0; list < vrx::kPanelLists; ++list)
        for (int column = 0; column < panel.columnCount(list); ++column) widths.push_back(panel.columnWidth(list, column));
    return widths;
}

void checkWidths(const std::vector<int>& widths) {
    for (int width : widths)
        if (width < 0 || width > kWidestColumn) fail("a column width no screen can show");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = vrx::fuzz::useScratchDataFolder() + "/viridex.ini";
    static const vrx::fuzz::EveryReference refs;
    static vrx::CProjectDoc doc(&refs);
    static const bool prepared = [] {
        // A normal and a dark chamber (see EveryReference) with their LT-LC inputs, and a few slots: every
        // kind of column, few enough that each run stays quick (each width is one read of the file).
        std::snprintf(doc.params.chamberType[0], 32, "B normal");
        std::snprintf(doc.params.chamberType[1], 32, "A dark");
        for (int s : {0, 1, 9, 14}) std::snprintf(doc.params.slotId[s], 32, "LT-LC %d", s);
        doc.params.ltInput[0] = 0;
        doc.params.ltInput[1] = 1;
        return true;
    }();
    (void)prepared;
    writeFile(path, data, size);
    vrx::Settings settings(path);

    const vrx::LinkSetupChoice link = vrx::ReadLinkSetup(settings);
    if (link.portIndex < 0 || link.portIndex > kHighestPortIndex) fail("a port number no serial device has");

    const TableState table = readTable(doc, settings);
    if (table.mode < vrx::ModeFull || table.mode > vrx::ModeDiagnostic) fail("a table mode the table does not know");
    checkWidths(table.widths);

    vrx::CPanelModel panel(doc, &settings);
    panel.LoadSettings();
    const std::vector<int> widths = panelWidths(panel);
    checkWidths(widths);
    const int panelMode = panel.mode();

    // Written back by the program's own writers, what was read reads back the same.
    vrx::WriteLinkSetup(settings, link);
    const vrx::LinkSetupChoice linkAgain = vrx::ReadLinkSetup(settings);
    if (linkAgain.portIndex != link.portIndex || linkAgain.devicePath != link.devicePath) fail("Link setup does not read back");
    {
        vrx::CTableViewColumns written(&doc, &settings);  // widths are written only where the user changed them
        written.LoadSettings();
        written.SaveSettings();
    }
    vrx::CTableViewColumns reread(&doc, &settings);
    reread.LoadSettings();
    if (reread.table().mode() != table.mode || !(reread.table().customMask() == table.custom))
        fail("the table's settings do not read back");
    panel.SaveSettings();
    vrx::CPanelModel again(doc, &settings);
    again.LoadSettings();
    if (panelWidths(again) != widths || again.mode() != panelMode) fail("the panel's settings do not read back");
    return 0;
}
