/*
 * Turns a loader's result into text for the user, and finds the reason behind a failed read.
 */
#include "records/load_report.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "platform/strings.h"
#include "platform/text_ids.h"

namespace vrx {
namespace {


}  // namespace

std::string loadReportText(const LoadReport& report) {
    if (report.loaded()) return {};
    // The message IDs follow the order of LoadCheck, so a new check needs its text at the same
    // place.
    return FormatMessage(text_id::kLoadCheckBase + int(report.check), {report.detail});
}

std::string bytesCutText(const LoadReport& report) {
    if (report.bytesCut == 0) return {};
    return FormatMessage(text_id::kBytesLeftOut, {std::to_string(report.bytesCut)});
}

LoadReport unreadableFile(const std::string& path, int readError) {
    LoadReport report;
    struct stat st{};
    // Asked only after the read failed, to tell a missing file from an unreadable one. A directory
    // gets here with stat succeeding and is reported as not a regular file.
    if (::stat(path.c_str(), &st) != 0) {
        const int error = errno;
        report.fail(error == ENOENT || error == ENOTDIR ? LoadCheck::Missing : LoadCheck::Unreadable,
                    std::strerror(error));
    } else {
        report.fail(LoadCheck::Unreadable, S_ISREG(st.st_mode) ? std::strerror(readError) : "not a regular file");
    }
    return report;
}

}  // namespace vrx
