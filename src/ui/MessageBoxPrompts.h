#pragma once
// The program's prompts: every message of the system as a modal QMessageBox over the active window,
// or over the main window when no window is active.
#include "platform/prompts.h"

namespace vrx::ui {

class MessageBoxPrompts final : public Prompts {
public:
    int Show(int id, PromptIcon icon, PromptButtons buttons, const std::string& text) override;
};

}  // namespace vrx::ui
