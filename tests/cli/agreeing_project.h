#pragma once
// A project on file that already agrees with the instrument vrx-sim plays (the same name and
// configuration time, as after an earlier synchronization), so that a download's synchronization is
// the short one. The instrument is asked with vrxtool probe; the project's name is returned.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "child_process.h"
#include "project/document.h"

namespace vrx::test {

// The project a probe's report names, written as agreeing; empty when the report does not say (the
// probe failed, or a line that spoils bytes spoiled its answer).
inline std::string agreeingProjectFrom(const std::string& dataDir, const Outcome& probed) {
    if (probed.exitCode != 0 || !nlohmann::json::accept(probed.out)) return {};
    const auto report = nlohmann::json::parse(probed.out);
    if (!report.contains("project") || !report["project"]["name"].is_string() || !report["project"]["configTime"].is_string())
        return {};
    const std::string name = report["project"]["name"], configured = report["project"]["configTime"];
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
    if (std::sscanf(configured.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &se) != 6) return {};
    CProjectDoc doc;
    doc.reset();
    doc.params.interval = 600;
    doc.params.configTime = RecordTime{std::uint16_t(y), std::uint8_t(mo), std::uint8_t(d), std::uint8_t(h),
                                       std::uint8_t(mi), std::uint8_t(se), 0};
    doc.setPath(dataDir + "/" + name + ".phj");
    return doc.save() == FileOk ? name : std::string();
}

inline std::string agreeingProject(const std::string& dataDir, const std::vector<std::string>& instrument) {
    std::vector<std::string> probe{VRXTOOL_PATH, "--data-dir", dataDir, "probe", "--json"};
    probe.insert(probe.end(), instrument.begin(), instrument.end());
    const Outcome o = runProgram(probe);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    const std::string name = agreeingProjectFrom(dataDir, o);
    EXPECT_FALSE(name.empty()) << o.out;
    return name;
}

}  // namespace vrx::test
