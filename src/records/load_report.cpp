#include "records/load_report.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "platform/strings.h"

namespace vrx {
namespace {

constexpr int kCheckTextBase = 63100;  // + LoadCheck
constexpr int kBytesCutText = 63120;

}  // namespace

std::string loadReportText(const LoadReport& report) {
    if (report.loaded()) return {};
    return FormatMessage(kCheckTextBase + int(report.check), {report.detail});
}

std::string bytesCutText(const LoadReport& report) {
    if (report.bytesCut == 0) return {};
    return FormatMessage(kBytesCutText, {std::to_string(report.bytesCut)});
}

LoadReport unreadableFile(const std::string& path, int readError) {
    LoadReport report;
    struct stat st{};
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
