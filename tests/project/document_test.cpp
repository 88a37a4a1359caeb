/*
 * Runs the project document against real files in a scoped data folder. Byte images of a header
 * and of records are joined into a project file, the document loads it, instrument lines go in
 * through AddData, and the tests compare the sorted records in memory with the bytes on disk.
 * Header and records take 2048 bytes each, so expected file sizes are multiples of 2048. A second
 * document loading the same path shows what really reached the disk. Failing disks and competing
 * programs are played with a process-wide file size limit and a child process.
 */
#include "project/document.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "full_record_line.h"
#include "other_process.h"
#include "platform/logs.h"
#include "platform/data_dir.h"
#include "platform/safe_file.h"
#include "platform/settings.h"
#include "records/record_cells.h"
#include "project_fixture.h"
#include "test_support.h"

namespace vrx {
namespace {

namespace fs = std::filesystem;
using test::recordLine;

// Value-initialised, so every field not set here is zero or empty in the image. The interval of
// 600 differs from the default of 1800, which lets a test tell a loaded header from a default one.
std::string projectHead() {
    ProjectParams p{};
    p.magic = kProjectMagic;
    p.version = kProjectVersion;
    p.interval = 600;
    return std::string(reinterpret_cast<const char*>(&p), sizeof p);
}

// The minute serves as both time and first value, so a record can be recognised by either wherever
// it lands. It has to stay within 0 to 59 to form a real time; the cast would wrap larger numbers
// at 256 without a word.
std::string recordImage(int minute) {
    DataRecord r{};
    r.time = RecordTime{2026, 3, 1, 12, std::uint8_t(minute), 0, 0};
    r.slot[0].value = minute;
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// A failed read is reported with its path but does not end the test, because a function with a
// result cannot use the ASSERT macros.
std::string fileContent(const std::string& path) {
    std::string content;
    EXPECT_TRUE(readFile(path, content)) << path;
    return content;
}

// The ASSERT leaves this helper alone, not the test that called it: after a failed write the test
// goes on with whatever the file held before.
void writeRaw(const std::string& path, const std::string& content) { ASSERT_TRUE(replaceFile(path, content)); }

// Member order matters: the settings path comes from the data folder, and the document takes the
// references, the folder and the settings. They are built in that order and destroyed in reverse,
// so the document goes first and the folder last.
class DocumentTest : public ::testing::Test {
protected:
    test::ScopedDataDir data;
    test::TestReferences refs;
    Settings templates{data.file("templates.ini")};  // where the document keeps its template
    // Documents built with this share one template store, so a template saved by one is seen by
    // the next. A document built from the references alone has no such store and starts from the
    // defaults.
    ProjectHome home() { return {data.path(), &templates}; }
    CProjectDoc doc{&refs, home()};

    // A project "field" on disk and in the document, with `minutes` as its records in this order.
    std::string openProject(const std::vector<int>& minutes) {
        // The file is written in the order given, while the document holds the records sorted
        // after the load. The header is blank apart from the interval, so slot names and other
        // parameters a test needs must be set after this call, or the load replaces them.
        std::string content = projectHead();
        for (int m : minutes) content += recordImage(m);
        const std::string path = data.file("field.phj");
        writeRaw(path, content);
        EXPECT_EQ(doc.load(path), FileOk);
        return path;
    }
    // Tells that the line was understood, not that it was stored: a duplicate and a record whose
    // append failed count as 1 as well. Tests that care about storage look at the AddDataResult
    // itself.
    int add(const std::string& line) { return doc.AddData(line).decoded ? 1 : 0; }
};

TEST_F(DocumentTest, PartialTrailingRecordIsIgnoredOnLoad) {
    const std::string path = data.file("field.phj");
    // The file has 4 * 2048 + 100 bytes. The 100 bytes at the end are less than a record, so the
    // load has to round down to three records instead of refusing the file or making up a fourth.
    writeRaw(path, projectHead() + recordImage(1) + recordImage(2) + recordImage(3) + std::string(100, 'x'));
    ASSERT_EQ(doc.load(path), FileOk);
    ASSERT_EQ(doc.records.size(), 3u);
    EXPECT_LE(doc.records.capacity(), 3u + 64u) << "memory stays close to the file size";
    EXPECT_EQ(doc.firstTime.minute, 1);
    EXPECT_EQ(doc.lastTime.minute, 3);
    EXPECT_EQ(doc.params.interval, 600u);
    EXPECT_EQ(doc.projectName(), "field");
    EXPECT_TRUE(doc.hasProject());
    EXPECT_EQ(doc.path(), path);
}

// A year of 0 in firstTime and lastTime is the mark for "no records"; an empty project is still an
// open one.
TEST_F(DocumentTest, HeaderOnlyFileIsAProjectWithoutRecords) {
    const std::string path = data.file("empty.phj");
    writeRaw(path, projectHead());
    ASSERT_EQ(doc.load(path), FileOk);
    EXPECT_TRUE(doc.records.empty());
    EXPECT_EQ(doc.firstTime.year, 0);
    EXPECT_EQ(doc.lastTime.year, 0);
    EXPECT_EQ(doc.projectName(), "empty");
}

TEST_F(DocumentTest, ForeignOrShortFilesAreRejectedAndLeaveNoProjectOpen) {
    const std::string path = data.file("bad.phj");
    std::vector<std::string> bad;
    // The magic fills bytes 0 to 3 and the version bytes 4 to 7. One bad file per version byte
    // makes sure the whole word is compared, not just its low part.
    for (int byte = 4; byte < 8; ++byte) {
        std::string content = projectHead() + recordImage(1);
        content[std::size_t(byte)] ^= 0x01;  // the version word differs in this byte
        bad.push_back(content);
    }
    std::string magic = projectHead();
    magic[0] = 'X';
    bad.push_back(magic);
    // One byte short of a full header, the longest file that still has to be refused for its
    // length.
    bad.push_back(projectHead().substr(0, 2047));
    bad.push_back("");
    for (const std::string& content : bad) {
        writeRaw(path, content);
        EXPECT_EQ(doc.load(path), FileBadFormat) << content.size();
        EXPECT_FALSE(doc.hasProject());
        EXPECT_TRUE(doc.records.empty());
    }
    const Problem problem = CProjectDoc::fileProblem(FileBadFormat, path);
    EXPECT_EQ(problem.id, 10008);
    EXPECT_EQ(problem.severity, Severity::Error);
    EXPECT_EQ(problem.text(), "Load failed - invalid file format!\n\n" + path + "\n");
}

TEST_F(DocumentTest, MissingFileCannotBeOpened) {
    EXPECT_EQ(doc.load(data.file("missing.phj")), FileCannotOpen);
    EXPECT_EQ(doc.load(data.path()), FileCannotOpen) << "a folder is no project";
    EXPECT_FALSE(doc.hasProject());
}

// Memory and file keep different orders. The new record is sorted to the front in memory, but the
// file is only appended to, so nothing already on disk has to move.
TEST_F(DocumentTest, EarlyRecordIsSortedFirstButAppendedLast) {
    const std::string path = openProject({10, 20, 30});
    ASSERT_EQ(add(recordLine(";S1;5", 5)), 1);
    ASSERT_EQ(doc.records.size(), 4u);
    EXPECT_EQ(doc.records.front().time.minute, 5);
    EXPECT_EQ(doc.firstTime.minute, 5);
    EXPECT_EQ(doc.lastTime.minute, 30);
    const std::string content = fileContent(path);
    // One header and four records. The last record therefore starts at 2048 * 4 = 8192, and it is
    // copied out because a character buffer gives no alignment for a DataRecord.
    ASSERT_EQ(content.size(), 2048u * 5);
    DataRecord last;
    std::memcpy(&last, content.data() + 2048 * 4, sizeof last);
    EXPECT_EQ(last.time.minute, 5);
    EXPECT_DOUBLE_EQ(last.slot[0].value, 5.0);

    // Loaded, the records are in time order again: the project's last time is its newest record,
    // not the last one of the file (a download then asks from there).
    CProjectDoc reloaded{&refs};
    ASSERT_EQ(reloaded.load(path), FileOk);
    EXPECT_EQ(reloaded.records.front().time.minute, 5);
    EXPECT_EQ(reloaded.firstTime.minute, 5);
    EXPECT_EQ(reloaded.lastTime.minute, 30);
}

// There are 5 * 2 times and 4 * 3 * 2 sets of values, at most 240 different records, so some of
// the 300 lines must repeat. Repeats are not stored again, which is why the count is not checked
// against 300.
TEST_F(DocumentTest, InsertedOrderIsByteIdenticalToAFullSort) {
    openProject({});
    std::mt19937 random(7);
    std::vector<DataRecord> expected;
    for (int i = 0; i < 300; ++i) {
        // Few distinct times and values, so that equal times are ordered by the bytes behind them.
        const std::string line = recordLine(";S1;" + std::to_string(random() % 4) + ";C1:CO2o;" +
                                                std::to_string(random() % 3) + ";F:JR;" + std::to_string(random() % 2),
                                            int(random() % 5), int(random() % 2));
        // Holds for a repeated line too, since add() reports decoding and not storage.
        ASSERT_EQ(add(line), 1);
    }
    // The reference is the document's own content sorted anew. This checks the order that the
    // single insertions produced, not which records got in.
    std::vector<DataRecord> sorted(doc.records.begin(), doc.records.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const DataRecord& a, const DataRecord& b) { return std::memcmp(&a, &b, sizeof a) < 0; });
    ASSERT_EQ(sorted.size(), doc.records.size());
    EXPECT_EQ(std::memcmp(sorted.data(), doc.records.data(), sorted.size() * sizeof(DataRecord)), 0);
    EXPECT_EQ(doc.firstTime.minute, sorted.front().time.minute);
    EXPECT_EQ(doc.lastTime.minute, sorted.back().time.minute);
}

TEST_F(DocumentTest, FileOutOfOrderIsSortedAtLoad) {
    openProject({30, 10, 20});
    EXPECT_EQ(doc.records.front().time.minute, 10);
    EXPECT_EQ(doc.lastTime.minute, 30);
    // Minute 25 belongs between 20 and 30, so the row is 2 counted from 0. That works only if the
    // load has sorted the file's 30, 10, 20 before, as the place is looked for among sorted
    // records.
    const AddDataResult added = doc.AddData(recordLine(";S1;1", 25));
    ASSERT_TRUE(added.added());
    EXPECT_FALSE(added.resorted) << "placed among the others, nothing sorted again";
    EXPECT_EQ(added.row, 2u);
    const int expected[] = {10, 20, 25, 30};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(doc.records[std::size_t(i)].time.minute, expected[i]) << i;
}

// A file in any order, with equal times and equal records, loads in the order of a full sort of the
// byte images.
TEST_F(DocumentTest, LoadedOrderIsByteIdenticalToAFullSort) {
    std::mt19937 random(11);
    std::string content = projectHead();
    std::vector<DataRecord> images;
    // 2 years, 3 months and 4 minutes give 24 times, and 3 values with 2 flags give 6 variants of
    // each. With at most 144 different images among 500, equal records are certain to occur.
    for (int i = 0; i < 500; ++i) {
        DataRecord r{};
        r.time = RecordTime{std::uint16_t(2025 + random() % 2), std::uint8_t(1 + random() % 3), 1, 12,
                            std::uint8_t(random() % 4), 0, 0};
        r.slot[0].value = double(random() % 3);
        r.flag[0] = std::int32_t(random() % 2);
        images.push_back(r);
        content.append(reinterpret_cast<const char*>(&r), sizeof r);
    }
    const std::string path = data.file("field.phj");
    writeRaw(path, content);
    ASSERT_EQ(doc.load(path), FileOk);
    std::sort(images.begin(), images.end(),
              [](const DataRecord& a, const DataRecord& b) { return std::memcmp(&a, &b, sizeof a) < 0; });
    // Loading keeps equal records: 500 go in and 500 come out. Dropping repeats is the work of
    // AddData alone, so a file is shown as it stands.
    ASSERT_EQ(doc.records.size(), images.size());
    EXPECT_EQ(std::memcmp(images.data(), doc.records.data(), images.size() * sizeof(DataRecord)), 0);
    EXPECT_EQ(std::memcmp(&doc.lastTime, &images.back().time, sizeof doc.lastTime), 0);
}

// A measurement the project holds is not stored again, whatever the databases say now; a record
// that differs in anything the instrument measured is kept beside one of the same time.
TEST_F(DocumentTest, TheSameMeasurementIsStoredOnce) {
    struct Case {
        const char* what;
        std::string second;
        bool kept;
    };
    const std::string first = recordLine(";C1:CO2o;380.5;S1;12.25;S14;2;F:JR;1", 20);
    const Case cases[] = {
        {"the same line", first, false},
        {"the same values written otherwise", recordLine(";C1:CO2o;380.50;S1;1.225e1;S14;2.0;F:JR;1", 20), false},
        {"another chamber value", recordLine(";C1:CO2o;380.6;S1;12.25;S14;2;F:JR;1", 20), true},
        {"another input", recordLine(";C1:CO2o;380.5;S1;12.26;S14;2;F:JR;1", 20), true},
        {"another flag", recordLine(";C1:CO2o;380.5;S1;12.25;S14;2;F:JR;0", 20), true},
        {"a value more", recordLine(";C1:CO2o;380.5;S1;12.25;S2;0.5;S14;2;F:JR;1", 20), true},
        {"another second", recordLine(";C1:CO2o;380.5;S1;12.25;S14;2;F:JR;1", 20, 1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the first day's databases again; the previous round left the
        // second day's entries behind.
        refs = test::TestReferences{};
        const std::string path = openProject({10, 30});
        // Index 0 belongs to input S1 and index 13 to S14. Both are set after openProject, since
        // the load takes the parameters from the file, where these names are empty.
        setField(doc.params.slotId[0], "PT100");
        setField(doc.params.slotId[13], "SOIL");
        refs.addSensor("PT100", 1, -40, 60);
        refs.addSensor("SOIL", 2, 0, 100, {1, 2});
        ASSERT_TRUE(doc.AddData(first).added());
        // Another day's databases: other decimals and ranges (so other validity), and another
        // calibration of the soil channel that the PC calibrates.
        refs = test::TestReferences{};
        // Decimals go from 1 to 3 and the lower limit moves up to the measured 12.25. The
        // evaluated parts of the record thus change while the measurement does not, so a
        // comparison of whole byte images would take it for a new record.
        refs.addSensor("PT100", 3, 12.25, 60);
        refs.addSensor("SOIL", 2, 0, 100, {0, 5});
        const AddDataResult again = doc.AddData(c.second);
        // stored() is true for a duplicate as well, because the project holds the measurement
        // either way. added() and duplicate tell the two outcomes apart.
        ASSERT_TRUE(again.stored());
        EXPECT_EQ(again.added(), c.kept);
        EXPECT_EQ(again.duplicate, !c.kept);
        // Two loaded records and the first line make 3; a second line that is kept makes 4.
        EXPECT_EQ(doc.records.size(), c.kept ? 4u : 3u);
        EXPECT_EQ(fileContent(path).size(), 2048u * (1 + doc.records.size())) << "nothing appended for a duplicate";
        if (!c.kept) EXPECT_EQ(doc.records[again.row].time.minute, 20) << "the row of the record held";
        doc.reset();
    }
    // After a reload the rule holds as well, also for a record that stands last in the file only.
    const std::string path = openProject({30, 10});
    // The file now holds 30, 10, 5 in this order. After the reload the record of minute 5 stands
    // first in memory, and the repeated line has to find it there.
    ASSERT_TRUE(doc.AddData(recordLine(";S1;4", 5)).added());
    CProjectDoc reloaded{&refs};
    ASSERT_EQ(reloaded.load(path), FileOk);
    EXPECT_TRUE(reloaded.AddData(recordLine(";S1;4", 5)).duplicate);
    EXPECT_EQ(reloaded.records.size(), 3u);
}

TEST_F(DocumentTest, RecordsBeforeATime) {
    openProject({30, 10, 20, 20});
    // Counts records strictly before the time. In the sorted 10, 20, 20, 30, minute 20 gives 1
    // because neither equal record counts, and minute 21 gives 3 because both do.
    const std::pair<int, std::size_t> cases[] = {{0, 0}, {10, 0}, {11, 1}, {20, 1}, {21, 3}, {30, 3}, {59, 4}};
    for (const auto& [minute, count] : cases)
        EXPECT_EQ(doc.RecordsBefore(RecordTime{2026, 3, 1, 12, std::uint8_t(minute), 0, 0}), count) << minute;
}

TEST_F(DocumentTest, RejectedLineAddsNothingAndLeavesTheFileUntouched) {
    const std::string path = openProject({1, 2});
    const std::string before = fileContent(path);
    // AddData takes the closing CR as proof that the line arrived whole. UpdateStatus does accept
    // lines without it.
    EXPECT_FALSE(doc.AddData("2026-03-01 12:00:00;S1;1").decoded) << "no CR";
    EXPECT_FALSE(doc.AddData("garbage\r").decoded);
    EXPECT_EQ(doc.records.size(), 2u);
    EXPECT_EQ(fileContent(path), before);
}

TEST_F(DocumentTest, AddedRecordIsEvaluated) {
    openProject({});
    refs.addSensor("PT100", 3, -40, 60);
    setField(doc.params.slotId[0], "PT100");
    const AddDataResult added = doc.AddData(recordLine(";S1;60;C1:CO2o;380;F:GA-AL;1"));
    ASSERT_TRUE(added.stored());
    EXPECT_EQ(added.row, 0u);
    const DataRecord& r = doc.records.back();
    EXPECT_EQ(r.slot[0].decimals, 3);
    // The reading of 60 equals the sensor's upper limit and is marked invalid, so the limit itself
    // no longer belongs to the valid range.
    EXPECT_EQ(r.slot[0].invalid, 1);
    EXPECT_EQ(cellAddress(r, 0, 1)->invalid, 1);
}

TEST_F(DocumentTest, AppendCutsAPartialTailFirst) {
    const std::string path = openProject({1, 2});
    // An append interrupted by a crash left part of a record behind.
    {
        // The tail is added after the load, so the document has not seen it and the append itself
        // must find it. The file of 3 * 2048 + 700 bytes is cut to 6144 before the new record goes
        // in. Without the cut the record would start at 6844, and a later load would read 700
        // bytes of the tail as its beginning.
        std::string content = fileContent(path) + std::string(700, '\x5a');
        writeRaw(path, content);
    }
    ASSERT_EQ(add(recordLine(";S1;3", 3)), 1);
    const std::string content = fileContent(path);
    ASSERT_EQ(content.size(), 2048u * 4);
    CProjectDoc reloaded{&refs};
    ASSERT_EQ(reloaded.load(path), FileOk);
    ASSERT_EQ(reloaded.records.size(), 3u);
    EXPECT_EQ(reloaded.records[2].time.minute, 3);
    EXPECT_DOUBLE_EQ(reloaded.records[2].slot[0].value, 3.0);
}

// An append alone would leave a file with one record and no header. The reload finding all three
// records shows that the document wrote everything it holds in memory.
TEST_F(DocumentTest, AppendToAVanishedFileSavesTheWholeProject) {
    const std::string path = openProject({1, 2});
    fs::remove(path);
    ASSERT_EQ(add(recordLine(";S1;3", 3)), 1);
    CProjectDoc reloaded{&refs};
    ASSERT_EQ(reloaded.load(path), FileOk);
    EXPECT_EQ(reloaded.records.size(), 3u);
}

TEST_F(DocumentTest, AppendWithoutProjectOrRecords) {
    // A closed document has no records either, yet it reports an error: the project is checked
    // before the records. With a project open and no record there is nothing to write, and that
    // counts as success.
    EXPECT_EQ(doc.appendLast(), FileCannotOpen);
    openProject({});
    EXPECT_EQ(doc.appendLast(), FileOk);
}

// Plays a full disk: writes beyond `bytes` fail with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    // The limit holds for the whole process, so every file written while the object lives falls
    // under it, not just the project. Keep its scope to the call under test.
    explicit FileSizeLimit(rlim_t bytes) {
        // Has to come before the limit is lowered: with the default handling, a write beyond the
        // limit ends the test program instead of returning an error.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        // Lowers the soft limit and leaves the hard one, because a process without privileges
        // could not raise a hard limit again in the destructor.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The reverse order of the constructor: the limit is lifted while the signal is still ignored,
    // so no write in between can raise it with the old handler in place.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    void (*previousHandler_)(int);
};

// Looks in this folder without its subfolders, and finds any name with ".tmp" somewhere in it. A
// temporary file named differently would go unnoticed here.
std::vector<std::string> temporaryFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".tmp") != std::string::npos) names.push_back(name);
    }
    return names;
}

TEST_F(DocumentTest, FailedSaveLeavesThePreviousFileWhole) {
    const std::string path = openProject({1, 2});
    const std::string before = fileContent(path);
    for (int m = 3; m < 10; ++m) ASSERT_EQ(add(recordLine(";S1;1", m)), 1);
    const std::string appended = fileContent(path);
    {
        // Two loaded and seven added records make 10 * 2048 bytes with the header, and the limit
        // of 4 * 2048 stops the write well before the end. The size of the present file does not
        // matter, since the save writes a new one beside it.
        FileSizeLimit full(2048 * 4);
        EXPECT_EQ(doc.save(), FileWriteFailed);
    }
    EXPECT_EQ(fileContent(path), appended);
    EXPECT_TRUE(temporaryFiles(data.path()).empty()) << "no temporary file is left behind";
    // The same document saves once there is room again, so the failure has cost neither its
    // records nor its path.
    EXPECT_EQ(doc.save(), FileOk);
    EXPECT_EQ(fileContent(path).size(), 2048u * 10);
    EXPECT_NE(before, appended);
}

TEST_F(DocumentTest, FailedAppendKeepsNeitherRecordNorPartOfIt) {
    const std::string path = openProject({1, 2});
    {
        // The file has 3 * 2048 = 6144 bytes and the limit is 7144, so 1000 bytes of the new
        // record fit before the write fails. That leaves a part of a record behind which the
        // append has to cut off again.
        FileSizeLimit full(2048 * 3 + 1000);
        const AddDataResult result = doc.AddData(recordLine(";S1;3", 3));
        EXPECT_TRUE(result.decoded);
        EXPECT_EQ(result.file, FileWriteFailed);
        EXPECT_FALSE(result.stored());
    }
    EXPECT_EQ(fileContent(path).size(), 2048u * 3) << "only whole records";
    EXPECT_EQ(doc.records.size(), 2u) << "a record only in memory could be cleared from the instrument";
    EXPECT_EQ(doc.lastTime.minute, 2) << "the next download asks for it again";

    // The same line once more. Had the failed attempt left its record in memory, this one would
    // pass as a duplicate and stored() would still be true; the reload below proves that it was
    // written.
    ASSERT_TRUE(doc.AddData(recordLine(";S1;3", 3)).stored());
    CProjectDoc reloaded{&refs};
    ASSERT_EQ(reloaded.load(path), FileOk);
    ASSERT_EQ(reloaded.records.size(), 3u);
    EXPECT_EQ(reloaded.records[2].time.minute, 3);
}

TEST_F(DocumentTest, AppendToAReadOnlyOrVanishedProjectIsReported) {
    const std::string path = openProject({1});
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    if (::access(path.c_str(), W_OK) != 0) {  // root writes whatever the mode says
        const AddDataResult result = doc.AddData(recordLine(";S1;2", 2));
        EXPECT_EQ(result.file, FileCannotOpen);
        EXPECT_EQ(doc.records.size(), 1u);
        EXPECT_EQ(fileContent(path).size(), 2048u * 2);
    }
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);

    // A file removed meanwhile gets the whole project again; a folder removed meanwhile cannot.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    // One loaded record and this one, with the header, make 3 * 2048 bytes. The refused line above
    // left nothing in memory, so the size is the same whether or not that block ran.
    EXPECT_TRUE(doc.AddData(recordLine(";S1;2", 2)).stored());
    EXPECT_EQ(fileContent(path).size(), 2048u * 3);
    // The folder "gone" does not exist, so writing the whole project anew fails too, and the
    // record is taken back out of memory.
    doc.setPath(data.file("gone/field.phj"));
    EXPECT_EQ(doc.AddData(recordLine(";S1;3", 3)).file, FileCannotOpen);
    EXPECT_EQ(doc.records.size(), 2u);

    CProjectDoc closed{&refs};
    const AddDataResult none = closed.AddData(recordLine(";S1;3", 3));
    // Decoding and storing are reported apart: the line is good, but there is no file for it.
    EXPECT_TRUE(none.decoded);
    EXPECT_EQ(none.file, FileCannotOpen) << "no project open: nowhere to store it";
    EXPECT_TRUE(closed.records.empty());
}

// Another program (a child process here) has the project open for writing.
TEST_F(DocumentTest, AProjectAnotherProgramWritesIsRefusedForWritingButCanBeRead) {
    const std::string path = data.file("field.phj");
    writeRaw(path, projectHead() + recordImage(1));
    CProjectDoc theirs{&refs};
    // The condition is true only when the child has both loaded the project and got its lock.
    // Without that, the refusals checked below would have no cause.
    test::OtherProcess other([&] { return theirs.load(path) == FileOk && theirs.holdsLock(); });
    ASSERT_TRUE(other.held());

    // Without a second argument the load asks for write access and so needs the lock.
    // ProjectAccess::Read does without it, which is why the later load succeeds while the child
    // still holds on.
    EXPECT_EQ(doc.load(path), FileLocked);
    EXPECT_FALSE(doc.hasProject()) << "nothing half-open";
    const Problem refusal = CProjectDoc::fileProblem(FileLocked, path);
    EXPECT_EQ(refusal.id, 62010);
    // The child runs the same program as the test, so its short name is the one expected in the
    // message; the process number tells them apart.
    EXPECT_EQ(refusal.text(), path + " is being written by " + program_invocation_short_name + " (process " +
                                  std::to_string(other.pid()) + ").");

    ASSERT_EQ(doc.load(path, ProjectAccess::Read), FileOk);
    EXPECT_FALSE(doc.holdsLock());
    const AddDataResult refused = doc.AddData(recordLine(";S1;2", 2));
    EXPECT_EQ(refused.file, FileLocked);
    EXPECT_EQ(doc.records.size(), 1u);
    EXPECT_EQ(doc.save(), FileLocked);
    EXPECT_EQ(fileContent(path).size(), 2048u * 2) << "their file is untouched";

    other.end();
    // The document is still the one opened for reading. That choice is not final: each write tries
    // for the lock, and this one gets it because the child has ended.
    EXPECT_TRUE(doc.AddData(recordLine(";S1;2", 2)).stored()) << "the first write takes the lock";
    EXPECT_TRUE(doc.holdsLock());
    doc.reset();
    EXPECT_FALSE(doc.holdsLock());
    EXPECT_FALSE(fs::exists(path + ".lock")) << "closing the project gives the lock back";
}

TEST_F(DocumentTest, AddDataTellsTheRowTheRecordLandedIn) {
    struct Case {
        std::vector<int> loaded;
        int added;
        std::size_t row;
        bool resorted;
    };
    // Rows count in the sorted order, not in the order of the file: {30, 10} is held as 10, 30, so
    // minute 20 lands in row 1 and minute 40 in row 2.
    const Case cases[] = {
        {{}, 5, 0, false},           {{10, 20}, 30, 2, false}, {{10, 20}, 5, 0, false},
        {{10, 20, 30}, 25, 2, false}, {{30, 10}, 20, 1, false}, {{30, 10}, 40, 2, false},
    };
    for (const Case& c : cases) {
        // Opens over the project of the previous round without a reset, so loading must replace
        // the old records rather than add to them.
        openProject(c.loaded);
        const AddDataResult result = doc.AddData(recordLine(";S1;1", c.added));
        ASSERT_TRUE(result.stored());
        EXPECT_EQ(result.row, c.row) << c.added;
        EXPECT_EQ(result.resorted, c.resorted) << c.added;
        EXPECT_EQ(doc.records[result.row].time.minute, c.added);
    }
}

TEST_F(DocumentTest, SaveReplacesTheFileAndWritesTheTemplate) {
    const std::string path = openProject({1});
    doc.params.interval = 900;
    setField(doc.params.inputNote[0], "leaf 1");
    // Opened before the save, so this descriptor stays with the old file even after the name
    // points to the new one. Written in place, the file would show 900 through it.
    const int oldFile = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(oldFile, 0);
    ASSERT_EQ(doc.save(), FileOk);
    // The old file was replaced by a rename, not rewritten in place: a reader of it still sees it whole.
    char head[12];
    ASSERT_EQ(::pread(oldFile, head, sizeof head, 0), ssize_t(sizeof head));
    ::close(oldFile);
    std::uint32_t oldInterval;
    // The interval follows the 4 bytes of magic and 4 of version, hence offset 8 and a head of 12
    // bytes.
    std::memcpy(&oldInterval, head + 8, 4);
    EXPECT_EQ(oldInterval, 600u);
    CProjectDoc reloaded{&refs};
    ASSERT_EQ(reloaded.load(path), FileOk);
    EXPECT_EQ(reloaded.params.interval, 900u);
    ProjectParams stored{};
    // The template is the whole parameter block stored as one value, read back here at its full
    // size.
    ASSERT_TRUE(templates.GetStruct("Project", "Default", &stored, sizeof stored));
    EXPECT_EQ(stored.interval, 900u);
    EXPECT_EQ(stored.magic, kProjectMagic);
}

TEST_F(DocumentTest, SaveWithoutProjectTouchesNothing) {
    // The template is left alone as well: a save without a project must not make the parameters of
    // a closed document the default for new ones.
    EXPECT_EQ(doc.save(), FileCannotOpen);
    EXPECT_FALSE(fs::exists(templates.path()));
}

TEST_F(DocumentTest, NewProjectTakesTheTemplateButNotCoversAndFixedSlots) {
    openProject({});
    doc.params.interval = 300;
    doc.params.exactTime = 0;
    // Slot 2 is free for the user and comes back from the template. Slots 8 and 16 have set names
    // in a new project, so the values given to them here must be replaced.
    setField(doc.params.slotId[2], "PT100");
    setField(doc.params.slotId[8], "RTH/R GLOBAL");
    setField(doc.params.slotId[16], "VRX/T");
    setField(doc.params.chamberType[1], "LC-4");
    doc.params.ltInput[1] = 2;
    doc.params.cover[1] = 0.7f;
    doc.params.reserved2 = 77;
    ASSERT_EQ(doc.save(), FileOk);

    CProjectDoc fresh{&refs, home()};
    EXPECT_FALSE(fresh.hasProject());
    EXPECT_EQ(fresh.params.interval, 300u);
    EXPECT_EQ(fresh.params.exactTime, 0u);
    EXPECT_EQ(fieldText(fresh.params.slotId[2]), "PT100");
    EXPECT_EQ(fieldText(fresh.params.chamberType[1]), "LC-4");
    EXPECT_EQ(fresh.params.ltInput[1], 2);
    // The cover of 0.7 was saved with the template, but a new project starts at 1.0: it belongs to
    // one measurement and not to the setup.
    EXPECT_EQ(fresh.params.cover[1], 1.0f);
    EXPECT_EQ(fieldText(fresh.params.slotId[8]), "RTH/R PAR");
    EXPECT_EQ(fieldText(fresh.params.slotId[9]), "RTH/AT");
    EXPECT_EQ(fieldText(fresh.params.slotId[10]), "RTH/RH");
    for (int slot = 11; slot < kSlots; ++slot) EXPECT_EQ(fieldText(fresh.params.slotId[slot]), "Plug and Play") << slot;
    EXPECT_EQ(fresh.params.reserved2, 0u);

    // The template is kept where the document's home says, nowhere else.
    CProjectDoc homeless{&refs};
    EXPECT_EQ(homeless.params.interval, 1800u);
    EXPECT_FALSE(fs::exists(settings().path())) << "the process's settings file is not the document's";
}

TEST_F(DocumentTest, WithoutTemplateTheDefaultsApply) {
    templates.WriteString("Project", "Default", "00FF");  // wrong length: reads as missing
    CProjectDoc fresh{&refs, home()};
    EXPECT_EQ(fresh.params.interval, 1800u);
    EXPECT_EQ(fresh.params.exactTime, 1u);
    EXPECT_EQ(fieldText(fresh.params.slotId[0]), "");
    EXPECT_EQ(fresh.params.cover[3], 1.0f);
    EXPECT_EQ(fresh.connection().pollLimit, 5);
}

TEST_F(DocumentTest, ResetKeepsLiveValuesAndFreesRecords) {
    openProject({1, 2});
    doc.current.slot[0].value = 4.5;
    doc.status.mode = ModeStop;
    doc.reset();
    EXPECT_FALSE(doc.hasProject());
    EXPECT_TRUE(doc.records.empty());
    // Clearing a vector keeps its memory; a capacity of 0 shows that the memory of a large project
    // is given back on closing.
    EXPECT_EQ(doc.records.capacity(), 0u);
    EXPECT_EQ(doc.firstTime.year, 0);
    EXPECT_DOUBLE_EQ(doc.current.slot[0].value, 4.5);
    EXPECT_EQ(doc.status.mode, ModeStop);
}

// The length is kept beside the name because one case has a NUL inside: measured as a C string,
// "x\0y" would shrink to "x" and pass as a good name. The label names the test, since test names
// cannot hold slashes or dots.
struct NameCase {
    const char* label;
    const char* name;
    std::size_t length;
    bool safe;
};

class ProjectNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ProjectNames, UnsafeNamesFormNoPath) {
    test::ScopedDataDir data;
    const std::string_view name(GetParam().name, GetParam().length);
    const auto path = CProjectDoc::projectPath(data.path(), name);
    if (GetParam().safe) {
        ASSERT_TRUE(path.has_value());
        EXPECT_EQ(*path, data.path() + "/" + std::string(name) + ".phj");
    } else {
        EXPECT_FALSE(path.has_value());
    }
}

// A dot is refused at the start of a name but allowed further in, so "a..b" and "field a.b" pass
// while "..", "." and ".hidden" do not.
INSTANTIATE_TEST_SUITE_P(Table, ProjectNames,
                         ::testing::Values(NameCase{"Empty", "", 0, false}, NameCase{"Slash", "a/b", 3, false},
                                           NameCase{"Backslash", "..\\b", 4, false}, NameCase{"Dot", ".", 1, false},
                                           NameCase{"DotDot", "..", 2, false}, NameCase{"Hidden", ".hidden", 7, false},
                                           NameCase{"Nul", "x\0y", 3, false}, NameCase{"Absolute", "/etc/passwd", 11, false},
                                           NameCase{"Proposed", "20260101_0830", 13, true},
                                           NameCase{"BlankAndDot", "field a.b", 9, true},
                                           NameCase{"InnerDots", "a..b", 4, true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(DocumentTest, UpdateStatusDecodesIntoTheLiveRecord) {
    // The two modes differ on purpose: the first line carries no MODE, so the result can only come
    // from lastMode. In the second line MODE;START replaces that copy.
    doc.status.lastMode = ModeManual;
    doc.status.mode = ModeStop;
    doc.current.slot[5].value = 9.0;
    ASSERT_EQ(doc.UpdateStatus("2026-03-01 12:00:00;S1;60;F:JR;1"), 1);
    EXPECT_EQ(doc.status.mode, ModeManual) << "the mode last read is copied in first";
    EXPECT_DOUBLE_EQ(doc.current.slot[5].value, 9.0) << "fields the line does not carry stay";
    EXPECT_EQ(doc.current.chamber[0].cell[0].decimals, 0) << "no project: no evaluation";

    openProject({});
    refs.addSensor("PT100", 3, -40, 60);
    setField(doc.params.slotId[0], "PT100");
    ASSERT_EQ(doc.UpdateStatus("2026-03-01 12:00:00;S1;60;MODE;START"), 1);
    EXPECT_EQ(doc.status.mode, ModeStart);
    EXPECT_EQ(doc.current.slot[0].invalid, 1);
    EXPECT_EQ(doc.current.chamber[0].cell[7].decimals, 1);
    // The unknown field Q rejects the line after S1 has been written. Status lines are decoded
    // straight into the live record, whereas a rejected AddData line leaves the project's records
    // as they were.
    EXPECT_EQ(doc.UpdateStatus("2026-03-01 12:00:00;S1;1;Q"), 0);
    EXPECT_DOUBLE_EQ(doc.current.slot[0].value, 1.0) << "a rejected status line keeps what it wrote";
}

TEST_F(DocumentTest, TraceShowsRejectedRecords) {
    settings().WriteInt("Log", "Debug", 1);
    resetLogsForTest();
    openProject({});
    add("2026-03-01 12:00:00;Q\r");
    add(recordLine(";S1;1"));
    resetLogsForTest();
    const std::string log = fileContent(dataPath("viridex.log"));
    // Each trace line is "<time> - <text>"; the rejected line leaves its first entry only.
    std::vector<std::string> texts;
    std::size_t at = 0;
    // The search goes on from the end of the line, not from behind the match, because texts such
    // as "CProjectDoc::AddData - Ok" contain the separator themselves and would otherwise be split
    // in two. On a last line without an end, lineEnd is npos, substr takes the rest and the next
    // search finds nothing.
    while ((at = log.find(" - ", at)) != std::string::npos) {
        const auto lineEnd = log.find_first_of("\r\n", at);
        texts.push_back(log.substr(at + 3, lineEnd - at - 3));
        at = lineEnd;
    }
    // The rejected line gives the first entry and the accepted one the other four. The comparison
    // is exact, so any further trace entry, for instance while opening the project, fails the
    // test.
    const std::vector<std::string> expected = {"CProjectDoc::AddData", "CProjectDoc::AddData",
                                               "CProjectDoc::AddData - Ok", "CProjectDoc::AddData - calculated",
                                               "CProjectDoc::AddData - added"};
    EXPECT_EQ(texts, expected) << log;
}

TEST_F(DocumentTest, ViewsAreToldThroughTheCallback) {
    std::vector<int> hints;
    // An unset callback must be skipped: calling an empty std::function would throw. This hint is
    // dropped and not kept for later, so the list below holds HintStatus alone.
    doc.UpdateAllViews(HintRecords);  // nobody listening yet
    doc.onUpdateAllViews = [&](int hint) { hints.push_back(hint); };
    doc.UpdateAllViews(HintStatus);
    EXPECT_EQ(hints, std::vector<int>{HintStatus});
}

}  // namespace
}  // namespace vrx
