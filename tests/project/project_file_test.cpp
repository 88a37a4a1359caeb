#include "project/project_file.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "platform/safe_file.h"
#include "project/document.h"
#include "test_support.h"

namespace vrx {
namespace {

std::string head(std::uint32_t magic, std::uint32_t version) {
    ProjectParams params{};
    params.magic = magic;
    params.version = version;
    return std::string(reinterpret_cast<const char*>(&params), sizeof params);
}

std::string record(std::uint16_t year) {
    DataRecord r{};
    r.time.year = year;
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// A damaged project file does not load, and the report names the check that failed; the results
// stay the ones the callers know.
TEST(ProjectFileReport, DamagedFilesSayWhichCheckFailed) {
    test::ScopedDataDir data;
    const struct {
        const char* what;
        std::string content;
        int result;
        LoadCheck check;
        const char* text;
    } cases[] = {
        {"empty", "", FileBadFormat, LoadCheck::Empty, "empty"},
        {"short head", head(kProjectMagic, kProjectVersion).substr(0, 2000), FileBadFormat, LoadCheck::ShortHead,
         "shorter than its head"},
        {"wrong magic", head(0x12345678, kProjectVersion) + record(2026), FileBadFormat, LoadCheck::WrongMagic, "magic"},
        {"wrong version", head(kProjectMagic, 0x00020000) + record(2026), FileBadFormat, LoadCheck::WrongVersion,
         "version 0x00020000"},
    };
    const std::string path = data.file("damaged.phj");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(replaceFile(path, c.content));
        CProjectDoc doc;
        LoadReport report;
        EXPECT_EQ(doc.load(path, &report), c.result);
        EXPECT_EQ(report.check, c.check);
        EXPECT_NE(loadReportText(report).find(c.text), std::string::npos) << loadReportText(report);
        EXPECT_FALSE(doc.hasProject());
        // The same bytes in memory fail the same check.
        ProjectParams params;
        RecordArray records;
        LoadReport imageReport;
        EXPECT_EQ(readProjectImage(c.content, params, records, &imageReport), c.result);
        EXPECT_EQ(imageReport.check, c.check);
        EXPECT_EQ(loadReportText(imageReport), loadReportText(report));
    }
    CProjectDoc doc;
    LoadReport report;
    EXPECT_EQ(doc.load(data.file("missing.phj"), &report), FileCannotOpen);
    EXPECT_EQ(report.check, LoadCheck::Missing);
}

// A file cut inside a record loads its whole records; the report gives the bytes left out so that
// the caller can warn. A whole file reports none.
TEST(ProjectFileReport, PartialRecordIsCutAndCounted) {
    test::ScopedDataDir data;
    const std::string path = data.file("cut.phj");
    const std::string cut = head(kProjectMagic, kProjectVersion) + record(2025) + record(2026) + record(2027).substr(0, 777);
    ASSERT_TRUE(replaceFile(path, cut));
    ProjectParams params;
    RecordArray records;
    LoadReport report;
    ASSERT_EQ(readProjectFile(path, params, records, &report), FileOk);
    EXPECT_TRUE(report.loaded());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].time.year, 2026);
    EXPECT_EQ(report.bytesCut, 777u);
    EXPECT_EQ(bytesCutText(report), "777 bytes after the last whole record were left out");

    // The same bytes read from memory give the same head and records and the same cut.
    ProjectParams fromImage;
    RecordArray imageRecords;
    LoadReport imageReport;
    ASSERT_EQ(readProjectImage(cut, fromImage, imageRecords, &imageReport), FileOk);
    EXPECT_EQ(std::memcmp(&fromImage, &params, sizeof params), 0);
    ASSERT_EQ(imageRecords.size(), records.size());
    EXPECT_EQ(std::memcmp(imageRecords.data(), records.data(), records.size() * sizeof(DataRecord)), 0);
    EXPECT_EQ(imageReport.bytesCut, 777u);

    ASSERT_TRUE(replaceFile(path, head(kProjectMagic, kProjectVersion) + record(2025)));
    ASSERT_EQ(readProjectFile(path, params, records, &report), FileOk);
    EXPECT_EQ(report.bytesCut, 0u);
    EXPECT_EQ(bytesCutText(report), "");
}

}  // namespace
}  // namespace vrx
