#include "cli/publishing.h"

#include <chrono>

#include "cli/voice.h"

namespace vrx::cli {

std::string publishedLine(const std::string& name, const PublishReport& report) {
    std::string line = name + ": " + counted(static_cast<long long>(report.added), "record", "records") + " added, " +
                       std::to_string(report.held) + " already there";
    if (report.withoutTime > 0)
        line += ", " + counted(static_cast<long long>(report.withoutTime), "record", "records") +
                " without a calendar time left out";
    return line;
}

namespace {

// A store that takes nothing for this long is not waited for any more at the end of a command.
constexpr std::chrono::seconds kPublishingQuietLimit{30};

}  // namespace

AutoPublisher* startPublishing(Workspace& workspace, const std::optional<std::string>& storeOption) {
    return workspace.StartPublishing([](const Problem& problem) { say(oneLine(problem.text())); }, storeOption);
}

void finishPublishing(AutoPublisher* publisher, const CProjectDoc& doc) {
    if (!publisher) return;
    for (const Problem& problem : publisher->Finish(doc, kPublishingQuietLimit)) say(oneLine(problem.text()));
}

}  // namespace vrx::cli
