#pragma once
// What the fuzz targets share: references that know every sensor and chamber, and a scratch folder
// for what a harness must write, made once per run and removed with everything in it when the run
// ends. It lies in memory (/dev/shm) where it can, as a disk's file system may write a file back at
// every close, which a harness does thousands of times a second; $TMPDIR, when set, chooses another
// place.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/data_dir.h"
#include "records/records.h"
#include "records/reference_lookup.h"

namespace vrx::fuzz {

class ScratchFolder {
public:
    ScratchFolder() {
        std::error_code error;
        std::filesystem::path parent = "/dev/shm";
        if (std::getenv("TMPDIR") != nullptr || ::access(parent.c_str(), W_OK) != 0)
            parent = std::filesystem::temp_directory_path(error);
        removeOrphans(parent);
        std::string pattern = (parent / (kPrefix + std::to_string(::getpid()) + "-XXXXXX")).string();
        if (error || !mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    static inline const std::string kPrefix = "viridex-fuzz-";

    // A run that ended in a finding ends without exit(): the folders of runs whose process is gone
    // are removed by the next one.
    static void removeOrphans(const std::filesystem::path& parent) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(parent, error)) {
            const std::string name = entry.path().filename().string();
            if (!name.starts_with(kPrefix)) continue;
            const long pid = std::strtol(name.c_str() + kPrefix.size(), nullptr, 10);
            if (pid <= 0 || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)) std::filesystem::remove_all(entry.path(), error);
        }
    }

    std::string path_;
};

// The run's scratch folder; libFuzzer and the seed replay both end with exit(), which removes it.
inline const std::string& scratchFolder() {
    static const ScratchFolder folder;
    return folder.path();
}

// Makes the scratch folder the data folder, so that settings, logs and projects never touch the
// folder of the program.
inline const std::string& useScratchDataFolder() {
    static const bool set = (setDataDir(scratchFolder()), true);
    (void)set;
    return scratchFolder();
}

// Every sensor and chamber a file names is known, so that the evaluation's range and flow rules run;
// the chamber's kind follows the name's first byte, so that every kind's columns appear.
class EveryReference final : public ReferenceLookup {
public:
    EveryReference() {
        sensor_.decimals = 2;
        sensor_.minimum = -10;
        sensor_.maximum = 100;
        for (int kind = 0; kind < 3; ++kind) {
            chambers_[kind].kind = kind;
            chambers_[kind].flowMin = 0.5;
            chambers_[kind].flowMax = 1.5;
        }
    }
    const SensorDef* findSensor(std::string_view) const override { return &sensor_; }
    const ChamberDef* findChamber(std::string_view name) const override {
        return name.empty() ? nullptr : &chambers_[static_cast<unsigned char>(name[0]) % 3];
    }

private:
    SensorDef sensor_{};
    ChamberDef chambers_[3]{};
};

}  // namespace vrx::fuzz
