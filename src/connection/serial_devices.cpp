/*
 * Lists serial devices, ties their nodes to the stable names, keeps the chosen port in the
 * settings and words open errors. Nodes and stable names are matched by resolving both to the real
 * path. The folder walks and lookups take an error_code, so a missing folder or device gives an
 * empty result instead of an exception.
 */
#include "connection/serial_devices.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/settings.h"
#include "platform/strings.h"
#include "platform/text_ids.h"

namespace vrx {
namespace {

// The order here is the order of the families in the list.
constexpr std::string_view kFamilies[] = {"ttyS", "ttyUSB", "ttyACM"};

// ttyUSB2 before ttyUSB10: by the number after the family name.
unsigned long numberAfter(std::string_view name, std::size_t prefix) {
    // Needs a name that digitsOnly has passed, as other characters would spoil the sum. For
    // ttyUSB10 the prefix is 6 and n goes 0, 1, 10.
    unsigned long n = 0;
    for (std::size_t i = prefix; i < name.size(); ++i) n = n * 10 + unsigned(name[i] - '0');
    return n;
}

bool digitsOnly(std::string_view text) {
    // all_of holds for an empty text, hence the separate test.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::vector<std::string> ListSerialDevices(const std::string& root) {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    std::error_code ec;
    for (std::string_view family : kFamilies) {
        std::vector<std::pair<unsigned long, std::string>> found;
        // The constructor and increment share ec, so a failure in either ends the walk and keeps
        // what was found so far.
        for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.size() > family.size() && name.compare(0, family.size(), family) == 0 &&
                digitsOnly(std::string_view(name).substr(family.size())))
                found.emplace_back(numberAfter(name, family.size()), it->path().string());
        }
        std::sort(found.begin(), found.end());
        for (auto& [number, path] : found) out.push_back(std::move(path));
    }
    std::vector<std::string> stable;
    for (fs::directory_iterator it(root + "/serial/by-id", ec), end; !ec && it != end; it.increment(ec))
        stable.push_back(it->path().string());
    std::sort(stable.begin(), stable.end());
    out.insert(out.end(), stable.begin(), stable.end());
    return out;
}

std::string StableDeviceName(const std::string& device, const std::string& root) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Fails when the device does not exist, so a device that is gone has no stable name, even if
    // it was given as one.
    const fs::path node = fs::canonical(device, ec);
    if (ec) return std::string();
    const fs::path folder = fs::path(root) / "serial" / "by-id";
    if (fs::path(device).parent_path() == folder) return device;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Its own error code: a dangling link is passed over, while an error in ec would end the
        // walk.
        std::error_code each;
        if (fs::canonical(it->path(), each) == node && !each) return it->path().string();
    }
    return std::string();
}

std::string ReturnedDevice(const std::string& device, const std::string& stable) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path node = fs::canonical(device, ec);
    if (!ec) {
        if (stable.empty() || stable == device) return device;
        std::error_code other;
        // If another adapter has taken the node, say ttyUSB0, the stable name resolves elsewhere
        // or not at all, and the old path is not returned.
        if (fs::canonical(stable, other) == node && !other) return device;
    }
    // exists follows the link, so a stable name whose node is missing does not count as back.
    if (!stable.empty() && stable != device && fs::exists(stable, ec)) return stable;
    return std::string();
}

LinkSetupChoice ReadLinkSetup(const Settings& settings) {
    LinkSetupChoice choice;
    const int index = settings.GetInt("Port", "PortNo", 0);
    choice.portIndex = index < 0 || index > kMaxPortIndex ? 0 : index;
    choice.devicePath = settings.GetString("Port", "Device", "");
    return choice;
}

void WriteLinkSetup(Settings& settings, const LinkSetupChoice& choice) {
    settings.WriteInt("Port", "PortNo", choice.portIndex);
    // An empty Device lets PortNo name the port.
    settings.WriteString("Port", "Device", choice.devicePath);
}

std::string SerialOpenReason(int error) {
    // Errors that call for the same action share a text; the rest are given in the system's words.
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO: return std::string(LoadText(text_id::kNoSuchDevice));
    case EACCES:
    case EPERM: return std::string(LoadText(text_id::kPermissionDenied));
    case EBUSY: return std::string(LoadText(text_id::kDeviceHeld));
    default: return FormatText(LoadText(text_id::kSystemSays), {std::strerror(error)});
    }
}

std::string SerialOpenMessage(const std::string& devicePath, int error) {
    return FormatMessage(text_id::kSerialPortError, {devicePath}) + "\n\n" + SerialOpenReason(error);
}

Problem DeviceGoneProblem(const std::string& devicePath) {
    return Problem(text_id::kDeviceGone, Severity::Error, {devicePath});
}

}  // namespace vrx
