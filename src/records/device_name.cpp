/*
 * Checks an instrument's network name before it is stored for use in command lines. setDeviceName
 * relies on deviceNameProblem for both the characters and the length, and copies only after it
 * found nothing.
 */
#include "records/device_name.h"

#include <cstring>

#include "platform/c_number.h"
#include "platform/strings.h"
#include "platform/text_ids.h"

namespace vrx {
namespace {

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The name as a person can read it in one line: control characters as \xHH.
std::string shown(std::string_view name) {
    // Bytes are taken unsigned, so a line feed becomes "\x0A" and bytes from 0x80 up are kept as
    // text.
    std::string text;
    for (unsigned char c : name) text += isControl(c) ? cformat("\\x%02X", unsigned(c)) : std::string(1, char(c));
    return text;
}

bool breaksLine(unsigned char c) { return isControl(c) || c == ';' || c == ':' || c == '"'; }

}  // namespace

bool isWireSafeName(std::string_view name) {
    for (unsigned char c : name)
        if (breaksLine(c)) return false;
    return true;
}

// Only the first reason is reported, and length comes first: a name of 40 characters with a ";" in
// it is refused as too long.
std::string deviceNameProblem(std::string_view name) {
    std::string reason;
    if (name.size() > kMaxDeviceNameChars) reason = std::string(LoadText(text_id::kDeviceNameTooLong));
    for (unsigned char c : name) {
        if (!reason.empty()) break;
        if (isControl(c)) reason = std::string(LoadText(text_id::kDeviceNameControl));
        else if (c == ';' || c == ':' || c == '"') reason = FormatMessage(text_id::kDeviceNameSeparator, {std::string_view(reinterpret_cast<const char*>(&c), 1)});
    }
    return reason.empty() ? std::string() : FormatMessage(text_id::kDeviceNameRefused, {shown(name), reason});
}

bool setDeviceName(InstrumentSelection& selection, std::string_view name, std::string& why) {
    why = deviceNameProblem(name);
    if (!why.empty()) return false;
    // Clearing the whole field removes the tail of a longer old name and leaves a NUL after the
    // new one. name must not point into this field, as it would be wiped before the copy.
    std::memset(selection.deviceName, 0, sizeof selection.deviceName);
    std::memcpy(selection.deviceName, name.data(), name.size());
    return true;
}

}  // namespace vrx
