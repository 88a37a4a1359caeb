#include "cli/publishing.h"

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

AutoPublisher* startPublishing(Workspace& workspace, const std::optional<std::string>& storeOption) {
    return workspace.StartPublishing([](const Problem& problem) { say(oneLine(problem.text())); }, storeOption);
}

}  // namespace vrx::cli
