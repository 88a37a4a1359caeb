#include "platform/settings.h"

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/c_number.h"
#include "platform/data_dir.h"
#include "platform/ini_text.h"
#include "platform/safe_file.h"

namespace vrx {
namespace {

constexpr std::string_view kFileName = "viridex.ini";

// The desktop program writes settings from the window and from its link thread: one change at a
// time, so that no read-modify-write of the file loses another's key.
std::mutex& writing() {
    static std::mutex m;
    return m;
}

std::optional<std::string> readValue(const std::string& path, std::string_view section, std::string_view key) {
    std::string content;
    if (!readFile(path, content)) return std::nullopt;
    return IniText(content).Get(section, key);
}

// A name with a line break, "=" in a key or "]" in a section would write a line that reads back as
// something else; such writes are refused.
bool usableName(std::string_view name, std::string_view forbidden) {
    return !name.empty() && name.find_first_of(forbidden) == std::string_view::npos;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

Settings::Settings(std::string path) : path_(std::move(path)) {}

int Settings::GetInt(std::string_view section, std::string_view key, int def) const {
    auto value = readValue(path_, section, key);
    if (!value) return def;
    long number = 0;
    if (parseCLong(*value, number) == 0) return def;
    if (number > INT_MAX) return INT_MAX;
    if (number < INT_MIN) return INT_MIN;
    return int(number);
}

std::string Settings::GetString(std::string_view section, std::string_view key, std::string_view def) const {
    auto value = readValue(path_, section, key);
    return value ? *value : std::string(def);
}

bool Settings::GetStruct(std::string_view section, std::string_view key, void* data, std::size_t size) const {
    auto value = readValue(path_, section, key);
    if (!value || value->size() != 2 * size + 2) return false;
    std::string bytes(size + 1, '\0');  // the data bytes, then the checksum byte
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        int hi = hexDigit((*value)[2 * i]), lo = hexDigit((*value)[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes[i] = char(hi * 16 + lo);
    }
    unsigned sum = 0;
    for (std::size_t i = 0; i < size; ++i) sum += static_cast<unsigned char>(bytes[i]);
    if ((sum & 0xFF) != static_cast<unsigned char>(bytes[size])) return false;
    std::copy_n(bytes.begin(), size, static_cast<char*>(data));
    return true;
}

bool Settings::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    if (!usableName(section, "]\r\n") || !usableName(key, "=\r\n[;#") || value.find_first_of("\r\n") != std::string_view::npos)
        return false;
    const std::lock_guard<std::mutex> lock(writing());
    std::string content;
    readFile(path_, content);  // a missing file starts empty
    IniText text(content);
    text.Set(section, key, value);
    return replaceFile(path_, text.Text());
}

bool Settings::WriteInt(std::string_view section, std::string_view key, int value) {
    return WriteString(section, key, cformat("%d", value));
}

bool Settings::WriteStruct(std::string_view section, std::string_view key, const void* data, std::size_t size) {
    static const char digits[] = "0123456789ABCDEF";
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::string hex;
    hex.reserve(2 * size + 2);
    unsigned sum = 0;
    for (std::size_t i = 0; i < size; ++i) {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 0xF];
        sum += bytes[i];
    }
    hex += digits[(sum >> 4) & 0xF];
    hex += digits[sum & 0xF];
    return WriteString(section, key, hex);
}

Settings& settings() {
    // One object per path, kept for the run: a reference taken before the data folder changed
    // stays valid (it keeps naming the old file).
    static std::map<std::string, std::unique_ptr<Settings>> byPath;
    const std::lock_guard<std::mutex> lock(writing());
    std::string path = dataPath(kFileName);
    auto& slot = byPath[path];
    if (!slot) slot = std::make_unique<Settings>(path);
    return *slot;
}

}  // namespace vrx
