/*
 * Compares a published project with what vrxtool prints of it. expectStoreHoldsProject() gathers
 * the project's JSON, the sensor list and the tidy CSV, groups the store's readings by record
 * digest and pairs each group with one JSON record. The index found that way also picks the CSV
 * row, so both outputs must list the records in the same order. Last, the README's SQL runs
 * through the same query function and its rows are compared with the first listing. The store is
 * reached through that function alone, so the checks are the same for any database behind it.
 */
#include "store_checks.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "child_process.h"
#include "platform/c_number.h"
#include "records/record_cells.h"

namespace vrx::test {
namespace {

using Json = nlohmann::json;

// The units of the 14 chamber columns, in column order.
const char* const kChamberUnits[kChamberColumns] = {
    "micromol(CO2)/m2*s", "ppm", "ppm", "ppm", "ppm", "micromol(CO2)/m2*s", "micromol(CO2)/m2*s",
    "micromol(CO2)/m2*s", "lpm", "g/m3", "mg/m2*s", "g/m3", "mm/s", "micromol(CO2)/m2*s"};

// A line break at the end of the text adds no empty line, which the counts of records and CSV rows
// rely on.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

// RFC 4180 fields of one line (the tidy CSV's lines hold no line breaks).
std::vector<std::string> csvFields(const std::string& line) {
    // Starting with one field makes n separating commas give n + 1 fields, empty ones included.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // Inside quotes a doubled quote is one character of the field: "a""b" reads as a"b.
            // The ++i steps over the second.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') fields.back() += line[++i];
            else if (c == '"') quoted = false;
            else fields.back() += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// One stored value with its record and quantity. chamber and value keep NULL apart from text; in
// the other strings NULL becomes empty, so an empty slot means a chamber's quantity.
struct Reading {
    std::string time, digest;
    int key = 0;
    std::string title, name, unit, slot;
    Field chamber, value;
    bool valid = false;
};

std::string quoted(const std::string& name) { return "'" + name + "'"; }  // the test's own names

std::vector<Reading> readingsOf(const Query& query, const std::string& name) {
    std::vector<Reading> out;
    // The inner joins leave out a record without readings, which is why the caller also compares
    // storedRecords(). The row indexes below follow the order of the SELECT.
    for (const auto& row : query("SELECT r.time, r.digest, q.column_key, q.title, q.name, q.unit, q.chamber, q.slot, "
                                 "v.value, v.valid FROM readings v JOIN records r ON r.id = v.record_id "
                                 "JOIN quantities q ON q.id = v.quantity_id JOIN projects p ON p.id = r.project_id "
                                 "WHERE p.name = " + quoted(name) + " ORDER BY r.time, r.digest, q.column_key")) {
        Reading r;
        r.time = row[0].value_or("");
        r.digest = row[1].value_or("");
        r.key = std::stoi(row[2].value_or("0"));
        r.title = row[3].value_or("");
        r.name = row[4].value_or("");
        r.unit = row[5].value_or("");
        r.chamber = row[6];
        r.slot = row[7].value_or("");
        r.value = row[8];
        r.valid = row[9] == Field("1");
        out.push_back(std::move(r));
    }
    return out;
}

// The cell of a record's JSON that column key `key` names.
const Json& cellOf(const Json& record, int key) {
    // Keys start at 1. Key 15 gives c = 1 and q = 0, the first column of the second chamber; key
    // 58 gives slots[1]. chamberColumnPosition() turns the column's number into its place in the
    // JSON array.
    if (key < 57) {
        const int c = (key - 1) / kChamberColumns, q = (key - 1) % kChamberColumns;
        return record["chambers"][std::size_t(c)][std::size_t(chamberColumnPosition(q))];
    }
    return record["slots"][std::size_t(key - 57)];
}

// sqliteRows() writes its floating values with shortestNumber() too, so values can be compared as
// text without a tolerance.
std::string jsonValueText(const Json& cell) {
    return cell["value"].is_null() ? std::string() : shortestNumber(cell["value"].get<double>());
}

}  // namespace

std::string vrxtoolOutput(const std::string& dataDir, const std::vector<std::string>& args) {
    std::vector<std::string> command{VRXTOOL_PATH, "--data-dir", dataDir};
    command.insert(command.end(), args.begin(), args.end());
    const Outcome o = runProgram(command);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    return o.out;
}

// Counts records even when they have no readings. A query that fails also ends as 0.
std::size_t storedRecords(const Query& query, const std::string& name) {
    const Rows rows = query("SELECT count(*) FROM records r JOIN projects p ON p.id = r.project_id WHERE p.name = " +
                            quoted(name));
    return rows.empty() || !rows[0][0] ? 0 : std::stoul(*rows[0][0]);
}

std::size_t storedReadings(const Query& query, const std::string& name) {
    const Rows rows = query("SELECT count(*) FROM readings v JOIN records r ON r.id = v.record_id JOIN projects p "
                            "ON p.id = r.project_id WHERE p.name = " + quoted(name));
    return rows.empty() || !rows[0][0] ? 0 : std::stoul(*rows[0][0]);
}

void expectStoreHoldsProject(const Query& query, const std::string& dataDir, const std::string& name) {
    // What vrxtool shows: the records, the sensors' units, the tidy CSV of every value.
    const std::vector<std::string> shown = lines(vrxtoolOutput(dataDir, {"project", "show", name, "--json"}));
    ASSERT_FALSE(shown.empty());
    // The first line describes the project and each later one is a record, so the head's own count
    // can check that none is missing.
    const Json head = Json::parse(shown[0]);
    std::vector<Json> records;
    for (std::size_t i = 1; i < shown.size(); ++i) records.push_back(Json::parse(shown[i]));
    ASSERT_EQ(records.size(), head["records"].get<std::size_t>());
    std::map<std::string, std::string> sensorUnits;
    for (const std::string& line : lines(vrxtoolOutput(dataDir, {"sensors", "list", "--json"})))
        if (!line.empty()) sensorUnits[Json::parse(line)["id"]] = Json::parse(line)["units"];
    const std::vector<std::string> tidy =
        lines(vrxtoolOutput(dataDir, {"export", name, "-", "--format", "tidy", "--mode", "diagnostic", "--all"}));
    // One header and one row a record: records[i] belongs to tidy[i + 1].
    ASSERT_EQ(tidy.size(), records.size() + 1);
    const std::vector<std::string> header = csvFields(tidy[0]);

    // The store's records: each of the project's records once, matched by time and values.
    const std::vector<Reading> readings = readingsOf(query, name);
    ASSERT_FALSE(readings.empty());
    EXPECT_EQ(storedRecords(query, name), records.size());
    // A digest stands for one record, also where two share a time. The pointers stay valid because
    // `readings` is not changed after this.
    std::map<std::string, std::vector<const Reading*>> byRecord;  // digest -> its readings
    std::map<std::string, std::string> timeOf;
    for (const Reading& r : readings) {
        byRecord[r.digest].push_back(&r);
        timeOf[r.digest] = r.time;
    }
    // A project record can be claimed once only, so two stored records cannot both pass on the
    // strength of the same one.
    std::vector<bool> matched(records.size(), false);
    std::set<std::string> quantities;
    for (const auto& [digest, its] : byRecord) {
        // Records of the same time are told apart by their values.
        std::string mismatch = "no record of the project has the time " + timeOf[digest];
        // records.size() stands for not found and also keeps the loop going.
        std::size_t found = records.size();
        for (std::size_t i = 0; i < records.size() && found == records.size(); ++i) {
            if (matched[i] || records[i]["time"] != timeOf[digest]) continue;
            mismatch.clear();
            // Only cells that the store has readings for are compared here; a value the store
            // lacks shows up in the CSV check further down.
            for (const Reading* r : its) {
                const Json& cell = cellOf(records[i], r->key);
                // NULL and a JSON null both become empty text and so agree. The store keeps
                // validity and the JSON invalidity, hence the negation.
                if (r->value.value_or("") != jsonValueText(cell) || r->valid != !cell["invalid"].get<bool>()) {
                    mismatch = r->title + " at " + r->time + ": store " + r->value.value_or("NULL") + (r->valid ? "" : " invalid") +
                               ", project " + jsonValueText(cell) + (cell["invalid"].get<bool>() ? " invalid" : "");
                    break;
                }
            }
            // No difference in any reading makes this the record. Otherwise the text of the last
            // candidate's first difference is what the failure reports.
            if (mismatch.empty()) found = i;
        }
        ASSERT_LT(found, records.size()) << mismatch;
        matched[found] = true;

        // The tidy CSV's row of the record: a value wherever the store has one, and nowhere else.
        const std::vector<std::string> row = csvFields(tidy[found + 1]);
        ASSERT_EQ(row.size(), header.size());
        std::set<std::size_t> filled;
        for (const Reading* r : its) {
            // Built as the CSV heads its columns, for example "Real Assimilation 1
            // [micromol(CO2)/m2*s]"; without a unit it is the title alone.
            const std::string column = r->unit.empty() ? r->title : r->title + " [" + r->unit + "]";
            const auto at = std::find(header.begin(), header.end(), column);
            ASSERT_NE(at, header.end()) << column;
            const std::size_t c = std::size_t(at - header.begin());
            EXPECT_EQ(row[c], r->value.value_or("")) << column << " at " << r->time;
            filled.insert(c);
            quantities.insert(column);

            // Units: the chamber columns' own, a slot's from its sensor.
            if (r->key < 57) {
                // The units repeat for each chamber: keys 1 and 15 both take the first.
                EXPECT_EQ(r->unit, kChamberUnits[(r->key - 1) % kChamberColumns]) << r->title;
                EXPECT_FALSE(r->slot.size()) << r->title;
                EXPECT_TRUE(r->chamber.has_value()) << r->title;
            } else {
                const std::string id = head["parameters"]["slots"][std::size_t(r->key - 57)]["id"];
                // A sensor that the list does not know is expected to have left the unit empty.
                EXPECT_EQ(r->unit, sensorUnits.count(id) ? sensorUnits[id] : "") << r->title;
                EXPECT_EQ(r->slot, head["parameters"]["slots"][std::size_t(r->key - 57)]["slot"]) << r->title;
                EXPECT_FALSE(r->chamber.has_value()) << r->title;
            }
        }
        for (std::size_t c = 0; c < header.size(); ++c) {
            // A unit in brackets marks a quantity's column here; headers without one are passed
            // over.
            const bool quantityColumn = header[c] != "Time" && header[c].find(" [") != std::string::npos;
            if (quantityColumn && !filled.count(c)) {
                EXPECT_EQ(row[c], "") << header[c] << " at " << timeOf[digest] << " is not in the store";
            }
        }
    }
    // Each group claimed a different record, so all being claimed means that none of the project's
    // records is without readings in the store.
    EXPECT_EQ(std::count(matched.begin(), matched.end(), true), std::ptrdiff_t(records.size()));

    // The README's queries read the same store.
    const Rows listed = query(readmeSql("-- every value of a project, in the order of its records"));
    EXPECT_EQ(listed.size(), readings.size());
    // Multisets leave the order out of the comparison but still count repeated rows.
    std::multiset<std::string> fromReadme, fromTest;
    for (const auto& row : listed) {
        std::string text;
        for (const Field& f : row) text += f.value_or("NULL") + "|";
        fromReadme.insert(text);
    }
    // The fields are joined in the column order of the README's query, with NULL spelled out as
    // above.
    for (const Reading& r : readings)
        fromTest.insert(r.time + "|" + r.chamber.value_or("NULL") + "|" + (r.slot.empty() ? "NULL" : r.slot) + "|" + r.name +
                        "|" + r.unit + "|" + r.value.value_or("NULL") + "|" + (r.valid ? "1" : "0") + "|");
    EXPECT_TRUE(fromReadme == fromTest) << "the README's listing of " << name << " differs from the store's rows";

    Rows expectedDay;
    for (const Reading& r : readings)
        if (r.name == "Real Assimilation" && r.chamber == Field("2") && r.valid && r.time.rfind("2026-06-14", 0) == 0)
            expectedDay.push_back({r.time, r.value});
    // Readings of one time came in the order of their digests; sorted by time and then by value
    // text, they can be compared with the query's rows in order.
    std::sort(expectedDay.begin(), expectedDay.end());
    const Rows day = query(readmeSql("-- the real assimilation of leaf chamber 2 over 14 June 2026"));
    EXPECT_EQ(day, expectedDay);
    // For a project without values on that day two empty lists would agree. This one has a record
    // every ten minutes of it, so the query must really find rows.
    if (name == "Field 1") {
        EXPECT_GT(day.size(), 100u) << "the README's day has values";
    }
}

}  // namespace vrx::test
