// Fuzz target: project files. The input is the file's bytes, read from memory by the loader's own
// checks. Whether it loads follows from the bytes alone (a whole head with the magic and the
// version); a loaded file gives one record per whole 2048 bytes, byte for byte, and the count of the
// bytes left over. Every loaded record then goes through what the data table and the exports do
// with it (evaluation against the references, every cell's text in every mode), and no text may
// break the line it is written into.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "export/table_columns.h"
#include "fuzz_support.h"
#include "project/document.h"
#include "project/project_file.h"
#include "records/load_report.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "project load: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vrx::fuzz::useScratchDataFolder();  // the document reads its template from the settings there
    static const vrx::fuzz::EveryReference refs;
    const std::string_view image(reinterpret_cast<const char*>(data), size);

    vrx::CProjectDoc doc(&refs);
    vrx::LoadReport report;
    const int result = vrx::readProjectImage(image, doc.params, doc.records, &report);

    vrx::ProjectParams head{};
    if (size >= sizeof head) std::memcpy(&head, data, sizeof head);
    const bool project = size >= sizeof head && head.magic == vrx::kProjectMagic && head.version == vrx::kProjectVersion;
    if ((result == vrx::FileOk) != project) fail("loaded or refused against its head");
    if (result != vrx::FileOk) {
        if (result != vrx::FileBadFormat || report.loaded() || vrx::loadReportText(report).empty())
            fail("a refusal that does not say which check failed");
        return 0;
    }
    const std::size_t whole = (size - sizeof head) / sizeof(vrx::DataRecord);
    if (doc.records.size() != whole || report.bytesCut != (size - sizeof head) % sizeof(vrx::DataRecord))
        fail("records or cut bytes do not follow from the length");
    if (std::memcmp(&doc.params, data, sizeof head) != 0 ||
        (whole > 0 && std::memcmp(doc.records.data(), data + sizeof head, whole * sizeof(vrx::DataRecord)) != 0))
        fail("head or records differ from the file's bytes");

    vrx::CTableColumns columns(&doc, nullptr);
    std::vector<std::string> texts;
    for (int mode : {vrx::ModeFull, vrx::ModeDiagnostic}) {
        columns.setMode(mode);
        for (int row = 0; row < columns.rowCount(); ++row) {
            columns.GetRowTexts(row, true, true, texts);
            if (int(texts.size()) != columns.columnCount()) fail("a row without a text per column");
            for (const std::string& text : texts)
                if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
                    fail("a cell text that breaks its line");
        }
    }
    return 0;
}
