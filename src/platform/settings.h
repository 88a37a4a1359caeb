#pragma once
// The settings file "viridex.ini" in the data folder, shared by every program of the system.
// Sections and keys; integer, string and structure values. Unknown sections and keys are kept
// when the file is written; every write replaces the file through a temporary file and a rename.
#include <cstddef>
#include <string>
#include <string_view>

namespace vrx {

class Settings {
public:
    explicit Settings(std::string path);
    const std::string& path() const { return path_; }

    int GetInt(std::string_view section, std::string_view key, int def) const;
    std::string GetString(std::string_view section, std::string_view key, std::string_view def) const;
    // Structure value: two hexadecimal digits per byte plus two for the checksum (sum of the bytes
    // modulo 256). False (and `data` untouched) when missing or when its length or checksum is wrong.
    bool GetStruct(std::string_view section, std::string_view key, void* data, std::size_t size) const;

    // Each write goes straight to the file; false when the file could not be replaced.
    bool WriteInt(std::string_view section, std::string_view key, int value);
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool WriteStruct(std::string_view section, std::string_view key, const void* data, std::size_t size);

private:
    std::string path_;
};

// The settings file of the data folder.
Settings& settings();

}  // namespace vrx
