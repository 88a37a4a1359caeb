/*
 * Builds display texts from plain values and the command table, keeping no state between calls.
 * QueuedCommandsText() names its ids through CommandName(), which looks at the panel's button
 * range before it searches the table.
 */
#include "models/main_window_texts.h"

#include <utility>

#include "models/command_table.h"
#include "models/panel_model.h"
#include "platform/strings.h"
#include "platform/text_ids.h"

namespace vrx {

std::string MainWindowTitle(std::string_view deviceName, std::string_view projectName, bool hasProject) {
    std::string title(LoadText(text_id::kProgramTitle));
    if (!hasProject) return title;
    title += " - ";
    // A direct line has no name: no empty place before the project.
    if (!deviceName.empty()) title.append(deviceName).append(" ");
    return title + "[" + std::string(projectName) + "]";
}

std::string CommandName(int id) {
    if (id >= kFirstPanelButton && id < kFirstPanelButton + kPanelButtons)
        return std::string(kPanelButtonNames[std::size_t(id - kFirstPanelButton)]);
    const Command* command = findCommand(id);
    if (!command) return {};
    std::string name;
    const std::string_view caption = command->caption;
    // "Save && E&xit..." gives "Save & Exit": each "&" is skipped and the character after it is
    // kept, then the dots are cut below. A lone "&" at the end is dropped.
    for (std::size_t i = 0; i < caption.size(); ++i) {
        // "&&" stands for one "&"; a single one marks the access key.
        if (caption[i] == '&' && ++i == caption.size()) break;
        name += caption[i];
    }
    if (name.ends_with("...")) name.resize(name.size() - 3);
    return name;
}

std::string QueuedCommandsText(const std::vector<int>& ids) {
    // A vector with a linear search keeps the order first given, which a map sorted by id would
    // lose.
    std::vector<std::pair<int, int>> counted;  // id, times, in the order first given
    for (int id : ids) {
        bool found = false;
        for (auto& [known, times] : counted)
            if (known == id) {
                ++times;
                found = true;
            }
        if (!found) counted.emplace_back(id, 1);
    }
    std::string text;
    for (const auto& [id, times] : counted) {
        const std::string name = CommandName(id);
        if (name.empty()) continue;
        // Testing the text and not the position keeps the prefix right when the first ids have no
        // name and are skipped.
        text += text.empty() ? "Queued: " : ", ";
        text += name;
        if (times > 1) text += " \u00d7" + std::to_string(times);
    }
    return text;
}

}  // namespace vrx
