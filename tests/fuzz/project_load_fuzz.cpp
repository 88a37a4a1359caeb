// libFuzzer target: project files. The input is written as a project file (behind a valid head when
// its first byte is odd, so the records part is reached often) and loaded; an accepted file must
// give one record per whole 2048 bytes, take one more record through AddData and load again with it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/data_dir.h"
#include "platform/safe_file.h"
#include "project/document.h"
#include "project/project_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string folder = [] {
        std::string dir = "/tmp/viridex-fuzz-XXXXXX";
        if (!mkdtemp(dir.data())) std::abort();
        vrx::setDataDir(dir);
        return dir;
    }();
    if (size == 0) return 0;
    std::string content;
    if (data[0] & 1) {
        vrx::ProjectParams head{};
        head.magic = vrx::kProjectMagic;
        head.version = vrx::kProjectVersion;
        content.assign(reinterpret_cast<const char*>(&head), sizeof head);
    }
    content.append(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string path = folder + "/fuzz.phj";
    if (!vrx::replaceFile(path, content)) std::abort();

    vrx::CProjectDoc doc;
    const int result = doc.load(path);
    vrx::RecordTime first{}, last{};
    const int span = vrx::readProjectSpan(path, first, last);
    if (result != span) std::abort();
    if (result != vrx::FileOk) {
        if (result != vrx::FileBadFormat || doc.hasProject()) std::abort();
        return 0;
    }
    const std::size_t whole = (content.size() - sizeof(vrx::ProjectParams)) / sizeof(vrx::DataRecord);
    if (doc.records.size() != whole) std::abort();
    if (whole > 0 && (first.year != doc.firstTime.year || last.year != doc.lastTime.year)) std::abort();

    if (!doc.AddData("2030-01-01 00:00:00;S1;1.5\r").stored()) std::abort();
    vrx::CProjectDoc reloaded;
    if (reloaded.load(path) != vrx::FileOk || reloaded.records.size() != whole + 1) std::abort();
    return 0;
}
