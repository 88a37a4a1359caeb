// Randomized corruption of the sample files: every loader must give its stated result for any
// input, never crash or hang. The seed is fixed so a failure can be repeated.
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <tinyxml.h>
#include <vector>

#include "platform/codepage.h"
#include "platform/safe_file.h"
#include "refdb/chambers_db.h"
#include "refdb/net_list.h"
#include "refdb/sensors_db.h"
#include "refdb/sensors_text.h"
#include "refdb/xml_text.h"

namespace vrx {
namespace {

constexpr int kRounds = 3000;

std::string sample(const char* name) {
    std::string text;
    EXPECT_TRUE(readFile(std::string(VIRIDEX_SAMPLE_DATA) + "/" + name, text)) << name;
    return text;
}

// Each call takes the next numbers of one generator, so a round's input depends on the seed and on
// all rounds before it. To repeat a failure, run the loop from the start; a new Mutator with the
// same seed gives round 0 again.
class Mutator {
public:
    explicit Mutator(unsigned seed) : rng_(seed) {}

    std::string operator()(std::string s) {
        int edits = 1 + int(rng_() % 8);
        for (int i = 0; i < edits; ++i) edit(s);
        return s;
    }

private:
    // An empty text gives 0, which avoids a division by zero and is still a good place to insert.
    // Otherwise the result is below the size, never equal to it.
    std::size_t at(const std::string& s) { return s.empty() ? 0 : rng_() % s.size(); }

    void edit(std::string& s) {
        static const char* tokens[] = {"<", ">", "</", "/>", "\"", "&", "&#x0;", "<!--", "]]>", "<chamber>",
                                       "<device id=\"X\"/>", "\0", "\xC3", "\xFF", "\r", "[sensor]\n", "=",
                                       "\\", "\n", "99999999999999999999", "-1e999", "nan"};
        switch (rng_() % 7) {
            case 0:
                if (!s.empty()) s[at(s)] = char(rng_());
                break;
            case 1: s.insert(at(s), tokens[rng_() % std::size(tokens)]); break;
            case 2:
                // A count that runs past the end is cut off by erase, so only the start has to lie
                // inside the text.
                if (!s.empty()) s.erase(at(s), 1 + rng_() % 64);
                break;
            // Keeps a random head of the text, as in a file whose writing was broken off.
            case 3: s.resize(at(s)); break;
            case 4: {
                // The length is held to what is left behind the start. The piece is copied out
                // before the insert, so it may go into its own source.
                std::size_t from = at(s), len = std::min<std::size_t>(1 + rng_() % 512, s.size() - from);
                s.insert(at(s), s.substr(from, len));
                break;
            }
            case 5:
                if (s.size() > 12) s[8 + rng_() % 4] = char(rng_());  // the count of a sensors file
                break;
            case 6:
                for (int n = int(rng_() % 16); n > 0; --n) s.insert(at(s), 1, char(rng_()));
                break;
        }
    }

    std::mt19937 rng_;
};

TEST(Corruption, SensorsImageLoadsExactlyTheWholeCountedSensors) {
    const std::string original = sample("sensors.dat");
    Mutator mutate(1);
    for (int round = 0; round < kRounds; ++round) {
        std::string image = mutate(original);
        std::vector<SensorDef> out;
        bool ok = parseSensorsImage(image, out);
        // The length is given because the signature has zero bytes in it; without it the text
        // would end after "SENS".
        bool headOk = image.size() >= 64 && image.compare(0, 8, std::string("SENS\0\0\2\0", 8)) == 0;
        std::uint32_t count = 0;
        if (image.size() >= 12) std::memcpy(&count, image.data() + 8, 4);
        // The expected result is worked out from the bytes alone: a head of 64 and 432 for each
        // sensor. An image of 1000 bytes has room for (1000 - 64) / 432 = 2 whole sensors, so a
        // count of 2 loads and a count of 3 fails.
        std::size_t whole = image.size() < 64 ? 0 : (image.size() - 64) / 432;
        ASSERT_EQ(ok, headOk && count <= whole) << "round " << round;
        if (headOk) {
            // This holds for a failed parse too: with a good head and a count of 3 over 2 whole
            // sensors, the 2 are still handed out.
            ASSERT_EQ(out.size(), std::min<std::size_t>(count, whole)) << "round " << round;
        }
        if (ok && count > 0) {
            // Checking the last sensor shows that none was skipped or shifted. With a count of 2
            // it starts at 64 + 432 = 496, and the read stays inside the image because ok means
            // that count is not above whole.
            ASSERT_EQ(std::memcmp(&out.back(), image.data() + 64 + 432 * (count - 1), 432), 0) << "round " << round;
        }
    }
}

TEST(Corruption, ChambersLoadGivesSaneDefinitionsAndSaveKeepsThem) {
    const std::string original = sample("chambers.xcfg");
    Mutator mutate(2);
    int loadedRounds = 0;
    for (int round = 0; round < kRounds; ++round) {
        TiXmlDocument doc;
        std::vector<ChamberDef> chambers;
        // Text that is refused at either step is a proper result and ends the round.
        if (!parseXmlText(mutate(original), doc, TIXML_ENCODING_UTF8) || !readChambers(doc, chambers)) continue;
        ++loadedRounds;
        for (const ChamberDef& c : chambers) {
            // The search stops at the size of the field, so a name without its terminating zero
            // gives that size and fails here instead of being read past its end.
            ASSERT_LT(strnlen(c.name, sizeof c.name), sizeof c.name) << "round " << round;
            ASSERT_TRUE(c.kind >= ChamberStd && c.kind <= ChamberDrk) << "round " << round;
            if (c.kind == ChamberDrk) {
                ASSERT_TRUE(c.tau == 0 && c.dfuRes == 0) << "round " << round;
            }
        }
        // Saving never drops a chamber the file held: elements are updated or added, never removed.
        std::string text;
        if (!chambersFileText(chambers, doc, text)) continue;  // refused: the old file would stay
        TiXmlDocument again;
        std::vector<ChamberDef> back;
        ASSERT_TRUE(parseXmlText(text, again, TIXML_ENCODING_UTF8) && readChambers(again, back)) << "round " << round;
        for (const ChamberDef& c : chambers) {
            // Chambers are looked up by name alone, since the saved formats may round the numbers.
            ASSERT_TRUE(std::any_of(back.begin(), back.end(), [&](const ChamberDef& b) {
                return std::strcmp(b.name, c.name) == 0;
            })) << "round " << round << ": chamber \"" << c.name << "\" lost by the save";
        }
    }
    EXPECT_GT(loadedRounds, 0) << "the corruption left no file loadable; the test would show nothing";
}

TEST(Corruption, NetListNamesStayLowerCaseAndShort) {
    const std::string original = sample("net.xcfg");
    Mutator mutate(3);
    for (int round = 0; round < kRounds; ++round) {
        // A text that cannot be read gives no devices, and the round then has nothing to check.
        for (const NetDevice& d : parseNetDevices(mutate(original))) {
            std::string name = fieldText(d.name);
            ASSERT_LE(name.size(), 31u) << "round " << round;
            for (char c : name) ASSERT_FALSE(c >= 'A' && c <= 'Z') << "round " << round;
        }
    }
}

// What the import accepts, the export writes.
std::string exportedText(const std::vector<SensorDef>& sensors) {
    std::string text;
    SensorsTextError error;
    EXPECT_TRUE(formatSensorsText(sensors, text, error)) << error.message;
    return text;
}

TEST(Corruption, SensorsTextThatReadsWritesBackTheSame) {
    // The text to corrupt is made by exporting the sample image, so the unchanged start is text in
    // the exporter's own form.
    const std::string original = exportedText([] {
        std::vector<SensorDef> s;
        EXPECT_TRUE(parseSensorsImage(sample("sensors.dat"), s));
        return s;
    }());
    Mutator mutate(4);
    int readRounds = 0;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<SensorDef> sensors, again;
        SensorsTextError error;
        if (!parseSensorsText(mutate(original), sensors, error)) {
            // A refusal has to come with a message.
            ASSERT_FALSE(error.message.empty()) << "round " << round;
            continue;
        }
        ++readRounds;
        // Whatever the corrupted text was read as is exported and read again; that second reading
        // must succeed and give the same sensors.
        ASSERT_TRUE(parseSensorsText(exportedText(sensors), again, error)) << "round " << round << ": "
                                                                               << error.message;
        ASSERT_EQ(again.size(), sensors.size());
        for (std::size_t i = 0; i < sensors.size(); ++i) {
            // NaN coefficients compare unequal as numbers; the bytes of the rest must match.
            ASSERT_STREQ(again[i].id, sensors[i].id) << "round " << round;
            ASSERT_EQ(std::memcmp(again[i].reserved1, sensors[i].reserved1, sizeof sensors[i].reserved1), 0);
            ASSERT_EQ(again[i].decimals, sensors[i].decimals);
        }
    }
    EXPECT_GT(readRounds, 0);
}

// Inputs the fuzzers found: a UTF-8 lead byte at the end of the text made the XML parser step over the
// terminating NUL and parse whatever memory followed (caught by AddressSanitizer when that memory
// happened not to stop it at once).
TEST(FuzzRegressions, XmlEndingInAUtf8LeadByteIsReadInBounds) {
    std::string chambers, net;
    ASSERT_TRUE(readFile(std::string(VIRIDEX_TEST_DATA) + "/regressions/chambers-utf8-lead-at-end.xcfg", chambers));
    ASSERT_TRUE(readFile(std::string(VIRIDEX_TEST_DATA) + "/regressions/net-utf8-lead-at-end.xcfg", net));
    TiXmlDocument doc;
    EXPECT_FALSE(parseXmlText(chambers, doc, TIXML_ENCODING_UTF8));
    EXPECT_TRUE(parseNetDevices(net).empty());
    // The same ending on a document that is otherwise whole.
    std::string whole = "<net><device id=\"a\" xsaddr=\"1\"/></net>\xF4";
    EXPECT_EQ(parseNetDevices(whole).size(), 1u);
}

}  // namespace
}  // namespace vrx
