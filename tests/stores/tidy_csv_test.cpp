// The tidy CSV as analysis programs read it: Python's csv module and, where it is installed, pandas
// without any option, compared value by value with the records, whatever the user's locale.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "child_process.h"
#include "platform/safe_file.h"
#include "records/records.h"
#include "simulator_day.h"
#include "store_checks.h"
#include "test_support.h"

namespace vrx::test {
namespace {

using Json = nlohmann::json;

// Reads the file as the two readers do and prints what they found as JSON.
constexpr const char* kReader = R"(
import csv, json, math, sys
path = sys.argv[1]
with open(path, newline='', encoding='utf-8') as f:
    rows = list(csv.reader(f))
found = {'csv': rows, 'pandas': None}
try:
    import pandas
except ImportError:
    pandas = None
if pandas is not None:
    frame = pandas.read_csv(path)
    data = [[None if isinstance(v, float) and math.isnan(v) else v for v in row] for row in frame.values.tolist()]
    found['pandas'] = {'columns': list(frame.columns), 'dtypes': [str(t) for t in frame.dtypes], 'data': data}
print(json.dumps(found))
)";

std::string python() {
    // Debian's own interpreter first: its packages (python3-pandas) belong to it.
    for (const char* candidate : {"/usr/bin/python3", "/usr/local/bin/python3"})
        if (::access(candidate, X_OK) == 0) return candidate;
    return {};
}

double number(const std::string& text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_TRUE(ec == std::errc() && end == text.data() + text.size()) << "not a plain number: " << text;
    return value;
}

// One record more, ten minutes after the day: its S1 reading pinned at the sensor's maximum (invalid)
// and chamber 1's CO2 in the chamber missing (no value applies).
void appendAFaultyRecord(const std::string& project) {
    std::string content;
    ASSERT_TRUE(readFile(project, content));
    DataRecord record;
    std::memcpy(&record, content.data() + content.size() - sizeof record, sizeof record);
    record.time.minute = std::uint8_t(record.time.minute + 10);
    record.slot[0].value = 60;  // "LT 1" measures -20 to 60
    record.chamber[0].cell[CellCo2Lc].value = 0;
    content.append(reinterpret_cast<const char*>(&record), sizeof record);
    ASSERT_TRUE(replaceFile(project, content));
}

TEST(TidyCsv, ReadByPythonsCsvModuleAndPandasAsTheRecordsHoldIt) {
    ScopedDataDir data;
    ASSERT_TRUE(writeSimulatorDay(data.path()));
    appendAFaultyRecord(data.file("Field 1.phj"));
    constexpr std::size_t kRecords = kDayRecords + 1;
    const std::string reader = python();
    ASSERT_FALSE(reader.empty()) << "python3 is not installed (scripts/install-deps installs it)";
    ASSERT_TRUE(replaceFile(data.file("reader.py"), kReader));

    // Under a decimal comma the data table's export changes and the tidy CSV does not.
    const std::string file = data.file("day.csv");
    ASSERT_EQ(runProgram({VRXTOOL_PATH, "--data-dir", data.path(), "export", "Field 1", file, "--format", "tidy"}).exitCode, 0);
    std::string tidy, tidyComma;
    ASSERT_TRUE(readFile(file, tidy));
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    const Outcome comma = runProgram({VRXTOOL_PATH, "--data-dir", data.path(), "export", "Field 1", "-", "--format", "tidy"});
    const Outcome table = runProgram({VRXTOOL_PATH, "--data-dir", data.path(), "export", "Field 1", "-"});
    ::unsetenv("LC_ALL");
    ASSERT_EQ(comma.exitCode, 0) << comma.err;
    EXPECT_TRUE(comma.out == tidy) << "the tidy CSV does not follow the user's locale";
    EXPECT_NE(table.out.find(','), std::string::npos) << "the locale took effect: the table's export has decimal commas";

    // What each record holds, from the store's quantities: time and "title [unit]" give the value,
    // present only when the value applies and is valid.
    const std::string store = data.file("records.db");
    ASSERT_EQ(runProgram({VRXTOOL_PATH, "--data-dir", data.path(), "publish", "Field 1", "--to", "sqlite:" + store}).exitCode, 0);
    std::map<std::pair<std::string, std::string>, double> valid;
    std::set<std::string> quantityColumns;
    for (const auto& row : sqliteRows(store, "SELECT r.time, q.title || ' [' || q.unit || ']', v.value, v.valid FROM readings v "
                                             "JOIN records r ON r.id = v.record_id JOIN quantities q ON q.id = v.quantity_id")) {
        quantityColumns.insert(*row[1]);
        if (row[3] == Field("1")) valid[{*row[0], *row[1]}] = number(*row[2]);
    }

    const Outcome read = runProgram({reader, data.file("reader.py"), file});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    const Json found = Json::parse(read.out);
    const Json& rows = found["csv"];
    ASSERT_EQ(rows.size(), kRecords + 1);
    const Json& header = rows[0];
    EXPECT_EQ(header[0], "Time");
    std::size_t compared = 0, empty = 0;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        ASSERT_EQ(rows[r].size(), header.size()) << "row " << r;
        std::string time = rows[r][0];
        ASSERT_EQ(time.size(), 19u) << time;
        ASSERT_EQ(time[10], 'T') << time;
        time[10] = ' ';
        for (std::size_t c = 1; c < header.size(); ++c) {
            const std::string column = header[c];
            if (!quantityColumns.count(column)) continue;  // the alarm texts
            const std::string cell = rows[r][c];
            const auto value = valid.find({time, column});
            if (value == valid.end()) {
                EXPECT_EQ(cell, "") << column << " at " << time;
                ++empty;
            } else {
                EXPECT_EQ(number(cell), value->second) << column << " at " << time;
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, kRecords * 10);
    EXPECT_GE(empty, 3u) << "the last record's S1, chamber 1's CO2 and the exchange computed from it";
    EXPECT_EQ(rows[kRecords][0], "2026-06-15T00:10:00");

    if (found["pandas"].is_null()) {
        std::printf("pandas is not installed for %s: the tidy CSV was read by the csv module only\n", reader.c_str());
        return;
    }
    const Json& frame = found["pandas"];
    EXPECT_EQ(frame["columns"], header) << "pandas takes the header line as it is";
    ASSERT_EQ(frame["data"].size(), kRecords);
    for (std::size_t c = 0; c < header.size(); ++c) {
        const std::string column = header[c];
        if (!quantityColumns.count(column)) continue;
        EXPECT_EQ(frame["dtypes"][c], "float64") << column << ": every cell a number or empty";
        for (std::size_t r = 0; r < frame["data"].size(); ++r) {
            const Json& cell = frame["data"][r][c];
            std::string time = rows[r + 1][0];
            time[10] = ' ';
            const auto value = valid.find({time, column});
            if (value == valid.end()) EXPECT_TRUE(cell.is_null()) << column << " at " << time;
            else EXPECT_EQ(cell.get<double>(), value->second) << column << " at " << time;
        }
    }
}

}  // namespace
}  // namespace vrx::test
