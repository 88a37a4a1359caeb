#include "commands/command_identification.h"

#include <string_view>

#include "commands/reply_parsing.h"
#include "platform/strings.h"

namespace vrx {
namespace {

constexpr int kControllerNameText = 130;
constexpr int kRthNameText = 131;

bool nameBeginsWithText(const ModuleInfo& module, int textId) {
    return std::string_view(module.name).starts_with(LoadText(textId));
}

}  // namespace

bool ParseInstrumentInfo(const char* info, InstrumentIdentity& out) {
    const char* cursor = info;
    ModuleInfo controller;
    if (!ParseModuleInfo(cursor, controller.name, controller.id, controller.version)) return false;
    out.controller = controller;
    out.rthFitted = false;
    ModuleInfo second;
    if (cursor != nullptr && ParseModuleInfo(cursor, second.name, second.id, second.version) &&
        nameBeginsWithText(second, kRthNameText)) {
        out.rth = second;
        out.rthFitted = true;
    }
    return true;
}

bool IsForeignController(const ModuleInfo& controller) { return !nameBeginsWithText(controller, kControllerNameText); }

}  // namespace vrx
