/*
 * Splits the reply to "info" into one or two modules and compares their names with texts from the
 * string table. The same prefix test recognizes the RTH unit and a foreign controller.
 */
#include "commands/command_identification.h"

#include <string_view>

#include "commands/reply_parsing.h"
#include "platform/strings.h"
#include "platform/text_ids.h"

namespace vrx {
namespace {

bool nameBeginsWithText(const ModuleInfo& module, int textId) {
    return std::string_view(module.name).starts_with(LoadText(textId));
}

}  // namespace

bool ParseInstrumentInfo(const char* info, InstrumentIdentity& out) {
    const char* cursor = info;
    ModuleInfo controller;
    if (!ParseModuleInfo(cursor, controller.name, controller.id, controller.version)) return false;
    // Assigned only after a successful parse, so a failure leaves out untouched. out.rth keeps its
    // old content when no unit is found; rthFitted decides whether to read it.
    out.controller = controller;
    out.rthFitted = false;
    ModuleInfo second;
    if (cursor != nullptr && ParseModuleInfo(cursor, second.name, second.id, second.version) &&
        nameBeginsWithText(second, text_id::kRthName)) {
        out.rth = second;
        out.rthFitted = true;
    }
    return true;
}

bool IsForeignController(const ModuleInfo& controller) { return !nameBeginsWithText(controller, text_id::kControllerName); }

}  // namespace vrx
