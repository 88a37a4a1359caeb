/*
 * Words the state of a long step as one line chosen by its kind, and names the instrument a
 * connection reaches.
 */
#include "connection/step_progress.h"

#include <algorithm>

#include "platform/c_number.h"
#include "platform/codepage.h"
#include "platform/strings.h"
#include "platform/text_ids.h"

namespace vrx {

// With 4 of 31 done the text says item 5; with all 31 done, 32 is held at 31. A total of 0 gives
// 1, because max keeps the upper bound of clamp from falling below the lower one.
std::string StepProgressText(const StepProgress& p) {
    // The item under way is the one after those done; a finished step names its last.
    const int current = std::clamp(p.done + 1, 1, std::max(1, p.total));
    std::string text;
    switch (p.kind) {
    case StepProgress::Connecting:
        text = std::string(LoadText(text_id::kConnecting)) + std::string(LoadText(text_id::kTo)) + p.name;
        break;
    case StepProgress::Synchronizing:
        text = cformat("Synchronizing item %d of %d", current, p.total);
        if (!p.name.empty()) text += ": " + p.name;
        break;
    case StepProgress::Downloading:
        text = cformat("Downloading record %d of %d", current, p.total);
        if (!p.name.empty()) text += ", last stored: " + p.name;
        break;
    }
    if (p.waiting) text += " (waiting for the instrument)";
    return text;
}

std::string ConnectTarget(const InstrumentSelection& selection, const std::string& port) {
    const std::string name = fieldText(selection.deviceName);
    if (!name.empty()) return name;
    std::string target(LoadText(text_id::kControllerName));
    // Without a port the controller's name stands alone.
    if (!port.empty()) target += " on " + port;
    return target;
}

}  // namespace vrx
