/*
 * Checks the text export of the record table on two levels. The first tests drive the field writer
 * directly, with a string as its sink, and compare padding, header wrapping, quoting and the stop
 * after a failed write. The others build a small project with one chamber and two sensors, export
 * its table to a temporary folder and read the file back. Columns are found by key through the
 * table, and after a change to a sensor the columns must be rebuilt before the export, or the
 * titles would be stale.
 */
#include "export/record_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

#include "export/text_table_file.h"
#include "platform/safe_file.h"
#include "platform/text_ids.h"
#include "table_fixture.h"

namespace vrx {
namespace {

// Collects what is written and can refuse at a chosen point, which brings a failing disk into a
// test without a file.
class StringSink final : public TextSink {
public:
    bool Write(std::string_view bytes) override {
        // With failAfter = n the first n writes pass and the next is refused; 0 refuses the first.
        // Attempts are counted only when failAfter is not negative, and refused ones are counted
        // too.
        if (failAfter >= 0 && writes++ >= failAfter) return false;
        text += bytes;
        return true;
    }
    std::string text;
    int failAfter = -1;
    int writes = 0;
};

std::string formatted(bool csv, std::initializer_list<std::string_view> fields) {
    StringSink sink;
    {
        // No flush is called here: the inner scope ends the writer before the text is read, so
        // nothing can still be held back in it.
        CTextTableFile out(sink, csv);
        out.BeginLine();
        for (std::string_view f : fields) out.AddField(f);
        out.EndLine();
    }
    return sink.text;
}

std::string blanks(std::size_t n) { return std::string(n, ' '); }

std::string decimal(std::string text) {
    if (test::decimalCommaRun()) std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

TEST(TextTableFile, TheExtensionChoosesTheFormat) {
    struct Case {
        const char* path;
        bool csv;
    };
    // Only the extension of the last path part counts, in any letter case. A dot in a folder's
    // name, a name without a dot and an earlier ".csv" before the real extension do not make a
    // CSV.
    for (Case c : {Case{"/d/a.csv", true}, Case{"/d/a.CSV", true}, Case{"a.Csv", true}, Case{"/d/a.txt", false},
                   Case{"/d/a.dat", false}, Case{"/d/a", false}, Case{"/d.csv/a", false}, Case{"/d/csv", false},
                   Case{"/d/a.csv.txt", false}})
        EXPECT_EQ(isCsvPath(c.path), c.csv) << c.path;
}

TEST(TextTableFile, FieldsInBothFormats) {
    const std::string header39(39, 'H');
    // The long header runs over its 20 places, but the next fields are still padded on their own:
    // "1" gets 19 blanks and "abc" gets 17.
    EXPECT_EQ(formatted(false, {header39, "1", "abc"}), header39 + blanks(19) + "1" + blanks(17) + "abc\r\n")
        << "a long header is written whole, the fields after it shift";
    EXPECT_EQ(formatted(false, {"", "12.5"}), blanks(20) + blanks(16) + "12.5\r\n");
    // A text of exactly 20 characters fills its field, with no blank before it and nothing cut
    // off.
    EXPECT_EQ(formatted(false, {std::string(20, 'x')}), std::string(20, 'x') + "\r\n");
    // The micro sign takes two bytes in UTF-8, so the text has 5 bytes but 4 characters, and 16
    // blanks fill the field.
    EXPECT_EQ(formatted(false, {"\xc2\xb5mol"}), blanks(16) + "\xc2\xb5mol\r\n") << "characters, not bytes";
    EXPECT_EQ(formatted(true, {"a", "", "c"}), "a;;c\r\n");
    EXPECT_EQ(formatted(true, {}), "\r\n");
}

// The fixed-width header keeps the columns of the fields below it: a title too long for its field
// goes on over further header lines, and every piece keeps a blank before it.
TEST(TextTableFile, HeaderLinesUpWithTheFields) {
    auto header = [](bool csv, const std::vector<std::string>& titles) {
        StringSink sink;
        {
            CTextTableFile out(sink, csv);
            out.AddHeader(titles);
        }
        return sink.text;
    };
    const std::vector<std::string> titles = {"Time", "Air Flow 1, lpm", "Abs.Humidity 1, g/m3"};
    // The third title has 20 characters and, with the blank before it, needs 21. It breaks at its
    // last space, and "g/m3" goes to a second line below 40 blanks that stand for the two titles
    // already finished.
    EXPECT_EQ(header(false, titles), blanks(16) + "Time" + blanks(5) + "Air Flow 1, lpm" + blanks(5) +
                                         "Abs.Humidity 1,\r\n" + blanks(40) + blanks(16) + "g/m3\r\n");
    EXPECT_EQ(header(true, titles), "Time;Air Flow 1, lpm;Abs.Humidity 1, g/m3\r\n") << "CSV keeps the titles whole";
    EXPECT_EQ(header(false, {"Time", "T"}), blanks(16) + "Time" + blanks(19) + "T\r\n") << "short titles: one line";

    // The first title needs three lines: "Real Assimilation", then "1,", since the unit would make
    // that piece 21 characters long, then the unit. The run of x has no space to break at, so it
    // must be cut within the word.
    const std::string text = header(false, {"Real Assimilation 1, micromol(CO2)/m2*s", std::string(20, 'x'), "ok"});
    std::size_t lines = 0;
    for (std::size_t at = 0; at < text.size(); ++lines) {
        const std::size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        // Three fields of 20 characters; a finished title still takes its place as blanks on the
        // further lines.
        EXPECT_EQ(end - at, 60u) << "every header line has each field's place";
        for (std::size_t field = at; field < end; field += 20) EXPECT_EQ(text[field], ' ');
        at = end + 2;
    }
    EXPECT_EQ(lines, 3u);
}

TEST(TextTableFile, CsvFieldsThatWouldSplitAreQuoted) {
    struct Case {
        const char* field;
        const char* written;
    };
    // A semicolon, a quote or a line break brings quotes around the field, and quotes inside are
    // doubled. A comma does not, because the semicolon is the separator in this format.
    for (Case c : {Case{"Soil; deep-S1, V", "\"Soil; deep-S1, V\""}, Case{"say \"hi\"", "\"say \"\"hi\"\"\""},
                   Case{"two\r\nlines", "\"two\r\nlines\""}, Case{"plain, comma", "plain, comma"}})
        EXPECT_EQ(formatted(true, {"x", c.field, "y"}), std::string("x;") + c.written + ";y\r\n") << c.field;
    EXPECT_EQ(formatted(false, {"a;b"}), blanks(17) + "a;b\r\n") << "fixed-width fields are never quoted";
}

TEST(TextTableFile, StopsAtTheFirstFailedWrite) {
    StringSink sink;
    // The very first write is refused.
    sink.failAfter = 0;
    CTextTableFile out(sink, true);
    out.AddField("a");
    out.EndLine();
    EXPECT_FALSE(out.Flush());
    EXPECT_TRUE(out.failed());
    // Adding after the failure has no effect: the next flush fails again without reaching the
    // sink.
    out.AddField("b");
    EXPECT_FALSE(out.Flush());
    EXPECT_EQ(sink.writes, 1) << "nothing more is tried once a write failed";
}

class ExportTest : public ::testing::Test, public test::TableProject {
protected:
    ExportTest() {
        chambers("Normal", "", "", "");
        sensor(0, "T1", 1, -50, 50);
        // The maximum is chosen to equal a value used below: 12.5 is invalid for T2, whose limit
        // it reaches, and valid for T1 with its limit of 50.
        sensor(1, "T2", 1, 0, 12.5);
        setField(refs.sensors[1].description, "Soil; deep \xb5");  // ";" and a Windows-1252 micro sign
        // Comes last, because the column titles are built from the chambers, the sensors and the
        // description changed just above.
        table.RebuildColumns();
    }
    // The extension in the name chooses between CSV and fixed width, so a test selects the format
    // through it.
    std::string exported(const std::string& name, bool markInvalid) {
        const std::string path = data.file(name);
        EXPECT_TRUE(ExportToFile(table, path, markInvalid).ok());
        std::string text;
        EXPECT_TRUE(readFile(path, text));
        return text;
    }
    void threeRecords() {
        // The last argument is the minute, so the records lie at 12:01 and 12:02. Both sensors get
        // 12.5 here, and in the output the invalid mark alone tells them apart.
        add(";C1:CO2o;400;C1:CO2c;390;C1:TR;1.25;S1;12.5;S2;12.5", 1);
        add(";C1:CO2o;401;C1:CO2c;391;S1;-3;S2;1", 2);  // no transpiration
    }
    std::string header() {
        const int s2 = table.positionOfKey(slotKey(1));
        // The description is stored with a Windows-1252 byte and must appear in the title as
        // UTF-8, joined to the sensor's id and unit.
        EXPECT_EQ(table.columnTitles()[std::size_t(s2)], "Soil; deep \xc2\xb5-T2, V");
        std::string line;
        for (const std::string& t : table.columnTitles()) {
            if (!line.empty()) line += ";";
            // Quoting for the semicolon alone is enough here, since no title in this project holds
            // a quote or a line break.
            line += t.find(';') == std::string::npos ? t : "\"" + t + "\"";
        }
        return line + "\r\n";
    }
};

TEST_F(ExportTest, CsvHoldsTheHeaderAndOneLinePerRecord) {
    threeRecords();
    const std::string text = exported("out.CSV", true);
    const int lines = int(std::count(text.begin(), text.end(), '\n'));
    // The header and the two records, each ended by a line break, the last one included.
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(text.substr(0, header().size()), header());
    // The second record has no transpiration: an empty field, not "n/a".
    const std::string second = text.substr(text.find("\r\n", header().size()) + 2);
    const int tr = table.positionOfKey(chamberKey(0, 10));
    std::size_t at = 0;
    // Stepping over as many separators as there are columns before it leaves the position at the
    // start of the transpiration field. This works because no field of a record line is quoted.
    for (int p = 0; p < tr; ++p) at = second.find(';', at) + 1;
    // The separator before the field and the one after it stand side by side when the field is
    // empty.
    EXPECT_EQ(second.substr(at - 1, 2), ";;") << second;
    EXPECT_EQ(text.find("n/a"), std::string::npos);
    for (std::size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', nl + 1))
        EXPECT_EQ(text[nl - 1], '\r');
}

TEST_F(ExportTest, ValidDataKeepsTheInvalidMarkAndAllDataDropsIt) {
    threeRecords();
    const std::string valid = exported("v.csv", true);
    const std::string all = exported("a.csv", false);
    // Both sensors hold the same number, so the two texts differ only in the star before T2's
    // value.
    EXPECT_NE(valid.find(";12" + decimal(".5") + ";*12" + decimal(".5") + ";"), std::string::npos) << valid;
    EXPECT_NE(all.find(";12" + decimal(".5") + ";12" + decimal(".5") + ";"), std::string::npos) << all;
    // The search starts after the header, because units such as "mg/m2*s" contain stars
    // themselves.
    EXPECT_EQ(all.find('*', header().size()), std::string::npos) << "the units hold the only stars";
}

TEST_F(ExportTest, FixedWidthFieldsAreTwentyCharactersWide) {
    threeRecords();
    const std::string text = exported("out.txt", false);
    // The two records are the last two lines, after the header's.
    const auto last = text.rfind("\r\n", text.size() - 3) + 2;
    // The search starts before the line break that ends the previous line, so it finds the one
    // before that; the 2 steps past its two characters.
    const auto first = text.rfind("\r\n", last - 3) + 2;
    // If no line break were found, npos + 2 would wrap round to 1, which this check catches before
    // the position is used.
    ASSERT_GT(first, 2u);
    const std::string record = text.substr(first, text.find("\r\n", first) - first);
    const int columns = table.columnCount();
    // The time is short enough, so every field of a record line has its place.
    ASSERT_EQ(int(record.size()), 20 * columns);
    // Cutting by position holds for record lines only, where each field is exactly 20 bytes;
    // header titles can contain characters of more than one byte.
    auto field = [&](int key) { return record.substr(std::size_t(20 * table.positionOfKey(key)), 20); };
    EXPECT_EQ(field(slotKey(0)), blanks(16) + decimal("12.5"));
    EXPECT_EQ(field(chamberKey(0, 1)), blanks(17) + "400");
    const std::string second = text.substr(text.find("\r\n", first) + 2);
    EXPECT_EQ(second.substr(std::size_t(20 * table.positionOfKey(chamberKey(0, 10))), 20), blanks(20));
}

TEST_F(ExportTest, NoRecordsGiveTheHeaderAlone) {
    EXPECT_EQ(exported("empty.csv", true), header());
}

TEST_F(ExportTest, AFileThatCannotBeCreatedIsReportedAndAnOldOneIsKept) {
    threeRecords();
    // Plays the user in the save dialog: path is the answer given, empty for a cancelled dialog,
    // and offered keeps the name that was proposed.
    struct Chooser final : SaveFileChooser {
        std::string path;
        std::string offered;
        SaveChoice ChooseSaveFile(const std::string& defaultName) override {
            offered = defaultName;
            return SaveChoice{path};
        }
    } chooser;
    doc.setPath(data.file("Beans.phj"));

    chooser.path = "";
    EXPECT_EQ(test::outcome(ExportRecords(table, true, chooser)), "false") << "cancelled";
    // The proposed name is the project's file name without folder and extension.
    EXPECT_EQ(chooser.offered, "Beans");
    chooser.path = data.file("missing/out.csv");
    // The folder in this path does not exist, so the file cannot be created; the message has to
    // name the full path.
    const Result<bool> missing = ExportRecords(table, true, chooser);
    ASSERT_EQ(test::outcome(missing), "problem " + std::to_string(text_id::kFileOpenError));
    EXPECT_EQ(missing.problem().text(), "Error opening file!\n\n" + chooser.path);
    EXPECT_EQ(missing.problem().severity, Severity::Error);

    chooser.path = data.file("out.csv");
    ASSERT_TRUE(replaceFile(chooser.path, "older export"));
    ::chmod(data.path().c_str(), 0500);  // the folder takes no new file now
    // The superuser is not bound by folder permissions, so the export may succeed then, and the
    // refusal is checked for other users only.
    const bool privileged = ::geteuid() == 0;
    // The result is stored and checked only after the permissions are restored. A failing
    // assertion in between would leave a folder that cannot be emptied.
    const Result<bool> result = ExportRecords(table, true, chooser);
    ::chmod(data.path().c_str(), 0700);
    if (!privileged) {
        EXPECT_EQ(test::outcome(result), "problem " + std::to_string(text_id::kFileOpenError));
        std::string text;
        ASSERT_TRUE(readFile(chooser.path, text));
        EXPECT_EQ(text, "older export");
    }
    EXPECT_EQ(test::outcome(ExportRecords(table, true, chooser)), "true");
    std::string text;
    ASSERT_TRUE(readFile(chooser.path, text));
    EXPECT_EQ(text.substr(0, header().size()), header());
    const auto entries = test::folderEntries(data.path());
    // Neither the refused attempts nor the successful one may leave a temporary file in the
    // folder.
    EXPECT_TRUE(std::none_of(entries.begin(), entries.end(),
                             [](const std::string& e) { return e.find(".tmp") != std::string::npos; }));
}

TEST_F(ExportTest, SomethingOtherThanAFileIsNeverReplaced) {
    threeRecords();
    // The name is a plausible export file, but a folder already has it. The export must report a
    // problem, put nothing into the folder and leave no temporary file beside it.
    ASSERT_EQ(::mkdir(data.file("folder.csv").c_str(), 0700), 0);
    const Done refused = ExportToFile(table, data.file("folder.csv"), true);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.problem().id, text_id::kFileOpenError);
    EXPECT_EQ(test::folderEntries(data.file("folder.csv")), std::vector<std::string>{});
    const auto entries = test::folderEntries(data.path());
    EXPECT_TRUE(std::none_of(entries.begin(), entries.end(),
                             [](const std::string& e) { return e.find(".tmp") != std::string::npos; }));
}

// The tidy CSV for analysis programs: commas and RFC 4180 quotes, "name [unit]", ISO 8601 times, the
// values' own digits with "." whatever the user's decimal separator, and empty cells for what does
// not apply or (unless all data is asked for) is not valid.
TEST_F(ExportTest, TidyCsvForAnalysisPrograms) {
    setField(refs.sensors[0].description, "Leaf, \"upper\"");
    // The new description must reach the column title; it holds a comma and quotes, so the tidy
    // header has to quote it.
    table.RebuildColumns();
    threeRecords();
    // The value has more digits than the table shows. It must come out as 402.000123456789,
    // without rounding and without the exponent.
    add(";C1:CO2o;4.02000123456789e2;C1:CO2c;0.0025;S1;-0.25;S2;3", 3);
    // With the comma as separator the quoting changes sides: the title with a semicolon stays
    // bare, while the one with a comma is quoted.
    const std::string header =
        "Time,CO2 Conc.Ref 1 [ppm],CO2 Conc.LC 1 [ppm],Air Flow 1 [lpm],Abs.Humidity 1 [g/m3],Transpiration 1 [mg/m2*s],"
        "CO2 Exchange 1 [micromol(CO2)/m2*s],RTH/R PAR,RTH/AT,RTH/RH,\"Leaf, \"\"upper\"\"-T1 [V]\","
        "Soil; deep \xc2\xb5-T2 [V],Leaf Wetness\r\n";
    struct Case {
        bool markInvalid;
        const char* file;
        const char* s2;  // the second record's S2: at its sensor's maximum, so invalid
    };
    // In this format an invalid value is left out when marking is asked for, where the other CSV
    // writes it with a star. Without marking, 12.5 is written as it is.
    for (const Case& c : {Case{true, "valid.csv", ""}, Case{false, "all.csv", "12.5"}}) {
        SCOPED_TRACE(c.file);
        const std::string path = data.file(c.file);
        ASSERT_TRUE(ExportToFile(table, path, c.markInvalid, ExportFormat::Tidy).ok());
        std::string text;
        ASSERT_TRUE(readFile(path, text));
        EXPECT_EQ(text, header +
                            "2026-03-01T12:01:00,400,390,,,1.25,0,,,,12.5," + c.s2 + ",\r\n"
                            "2026-03-01T12:02:00,401,391,,,,0,,,,-3,1,\r\n"
                            "2026-03-01T12:03:00,402.000123456789,0.0025,,,,0,,,,-0.25,3,\r\n");
    }
}

TEST(ExportFilters, CsvIsOfferedFirst) {
    const auto filters = exportFileFilters();
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].description, "CSV files (*.csv)");
    EXPECT_EQ(filters[0].pattern, "*.csv");
    EXPECT_EQ(filters[1].description, "Text files (*.txt)");
    // The extension is added only when the last path part has none; the dot in the folder "/d.x"
    // does not count as one.
    EXPECT_EQ(withDefaultExtension("/d/beans"), "/d/beans.csv");
    EXPECT_EQ(withDefaultExtension("/d.x/beans"), "/d.x/beans.csv");
    EXPECT_EQ(withDefaultExtension("/d/beans.txt"), "/d/beans.txt");
    const auto withTidy = exportFileFiltersWithTidy();
    ASSERT_EQ(withTidy.size(), 3u);
    EXPECT_EQ(withTidy[kTidyFilterIndex].description, "Tidy CSV for R, pandas and spreadsheets (*.csv)");
    // The pattern is the same as that of the ordinary CSV filter, so the extension cannot tell the
    // two apart and the index of the chosen filter has to.
    EXPECT_EQ(withTidy[kTidyFilterIndex].pattern, "*.csv");
}

}  // namespace
}  // namespace vrx
