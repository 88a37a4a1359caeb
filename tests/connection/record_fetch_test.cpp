// A batch of record lines read in passes: a record is stored once two passes gave its line alike, a
// disagreement is decided by a third, and what no two passes agree on is not stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connection/download_summary.h"
#include "connection/record_fetch.h"
#include "platform/data_dir.h"
#include "project/document.h"
#include "test_support.h"

namespace vrx::test {
namespace {

std::string lineAt(int minute, const char* co2) {
    return "2026-06-15 10:" + std::string(minute < 10 ? "0" : "") + std::to_string(minute) + ":00;C1:CO2o;" + co2 +
           ";S1;21.5\r";
}

const std::string A = lineAt(10, "412.25");
const std::string B = lineAt(20, "409.75");
const std::string C = lineAt(30, "405.5");
// A with a byte lost and with a bit flipped: both still read as records, with wrong values.
const std::string Alost = lineAt(10, "41.25");
const std::string Aflipped = lineAt(10, "472.25");

class RecordFetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc.setPath(*CProjectDoc::projectPath(dataDir(), "Field 1"));
        ASSERT_EQ(doc.save(), FileOk);
    }
    // The CO2 values stored, in time order.
    std::vector<double> stored() const {
        std::vector<double> values;
        for (const DataRecord& r : doc.records) values.push_back(r.chamber[0].cell[CellCo2Ref].value);
        return values;
    }

    ScopedDataDir data;
    CProjectDoc doc;
};

TEST_F(RecordFetchTest, TwoReadsAlikeStoreARecordAndAThirdDecides) {
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> passes;
        std::vector<double> stored;
        int passesNeeded;         // after which no further pass is asked for
        std::vector<std::string> unconfirmed;  // times of the last pass's lines no two passes agreed on
    };
    const Case cases[] = {
        {"both reads agree", {{A, B}, {A, B}}, {412.25, 409.75}, 2, {}},
        {"a lost byte, decided by the third read", {{Alost, B}, {A, B}, {A, B}}, {412.25, 409.75}, 3, {}},
        {"the first read right, the second spoiled", {{A, B}, {Aflipped, B}, {A, B}}, {412.25, 409.75}, 3, {}},
        {"no two reads alike", {{Alost, B}, {Aflipped, B}, {A, B}}, {409.75}, 3, {"2026-06-15 10:10:00"}},
        {"a record taken between the passes waits", {{A, B}, {A, B, C}}, {412.25, 409.75}, 2, {}},
        {"a line missing from the first pass", {{B}, {A, B}, {A, B}}, {412.25, 409.75}, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc.reset();
        doc.setPath(*CProjectDoc::projectPath(dataDir(), c.what));
        ASSERT_EQ(doc.save(), FileOk);
        RecordFetch fetch(CalendarTime{}, true, false);
        for (std::size_t p = 0; p < c.passes.size(); ++p) {
            fetch.StartPass(p == 0 ? 2 : int(c.passes[p].size()));
            for (const std::string& line : c.passes[p]) {
                const RecordLine taken = fetch.Take(doc, line);
                EXPECT_TRUE(p > 0 || taken == RecordLine::Waiting) << "nothing is stored from one read";
            }
            if (c.passes[p].size() < 2) fetch.Missed();
            EXPECT_EQ(fetch.NeedsAnotherPass(), int(p) + 1 < c.passesNeeded) << "after pass " << p + 1;
        }
        EXPECT_EQ(stored(), c.stored);
        EXPECT_EQ(fetch.added(), int(c.stored.size()));
        std::vector<std::string> unconfirmed;
        for (const RecordTime& t : fetch.Unconfirmed(doc)) unconfirmed.push_back(RecordTimeText(t));
        EXPECT_EQ(unconfirmed, c.unconfirmed);
        CProjectDoc reread;
        ASSERT_EQ(reread.load(doc.path()), FileOk);
        EXPECT_EQ(reread.records.size(), c.stored.size());
    }
}

// Two records alike in one batch are read as two copies: the second is the same measurement, held.
TEST_F(RecordFetchTest, IdenticalLinesOfOnePassAreCopies) {
    RecordFetch fetch(CalendarTime{}, true, false);
    fetch.StartPass(2);
    EXPECT_EQ(fetch.Take(doc, A), RecordLine::Waiting);
    EXPECT_EQ(fetch.Take(doc, A), RecordLine::Waiting);
    fetch.StartPass(2);
    EXPECT_EQ(fetch.Take(doc, A), RecordLine::Added);
    EXPECT_EQ(fetch.Take(doc, A), RecordLine::Held);
    EXPECT_FALSE(fetch.NeedsAnotherPass());
    EXPECT_EQ(doc.records.size(), 1u);
}

// Without confirmation each line that decodes is stored as it comes (a spoiled one too: the line is
// trusted), and a batch read from its start asks again only for a pass cut short.
TEST_F(RecordFetchTest, WithoutConfirmationEveryLineIsStoredAsItComes) {
    RecordFetch fetch(CalendarTime{}, false, true);
    fetch.StartPass(3);
    EXPECT_EQ(fetch.Take(doc, Alost), RecordLine::Added);
    EXPECT_EQ(fetch.Take(doc, "garbage\r"), RecordLine::Unreadable);
    EXPECT_TRUE(fetch.sawBadLine());
    EXPECT_TRUE(fetch.NeedsAnotherPass()) << "one line short";
    EXPECT_EQ(fetch.Take(doc, B), RecordLine::Added);
    EXPECT_FALSE(fetch.NeedsAnotherPass());
    EXPECT_EQ(stored(), (std::vector<double>{41.25, 409.75}));
}

}  // namespace
}  // namespace vrx::test
