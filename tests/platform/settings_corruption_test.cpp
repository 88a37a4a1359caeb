/*
 * Feeds randomly damaged ini text to the settings code. One test checks rules on the text in
 * memory over many rounds, the other writes the text to a file and goes through Settings. Each
 * round damages a new copy of kRealistic, so damage does not pile up, while the generator runs on
 * from a fixed seed and a failing round can be repeated with the same standard library.
 */
#include <cctype>
#include <gtest/gtest.h>
#include <random>
#include <string>

#include "ini_invariants.h"
#include "platform/c_number.h"
#include "platform/safe_file.h"
#include "platform/settings.h"
#include "test_support.h"

namespace vrx {
namespace {

// The structure value holds the bytes 00, 01 and FF followed by their checksum: the sum is 0x100,
// and its low byte is 00.
const char kRealistic[] =
    "[Port]\r\nPortNo=2\r\n\r\n[Layout]\r\nLeft=22\r\nTop=22\r\nWidth=652\r\nHeight=585\r\nMaximize=0\r\n"
    "[Project]\r\nDefault=0001FF00\r\n; comment\r\n[Mnemo]\r\nRows = 4 \r\n[Table]\r\nMode=1\r\n";

// Random damage of the kinds a disk, an editor or another program does: bytes changed, removed,
// inserted, lines doubled, brackets and equals signs dropped in, the file cut short.
std::string corrupt(std::string text, std::mt19937& rng) {
    static const char kSpecial[] = "[]=;#\r\n\t \0\xff";
    std::uniform_int_distribution<int> kind(0, 5), count(1, 8);
    for (int n = count(rng); n > 0; --n) {
        // The empty case is separate because size() - 1 would wrap around. Position 0 is still
        // valid for the inserts below.
        std::size_t at = text.empty() ? 0 : std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(rng);
        // The list contains a zero byte, so its length comes from sizeof. Minus 2 gives the last
        // index before the terminator: 12 bytes, indexes 0 to 10.
        char special = kSpecial[std::uniform_int_distribution<std::size_t>(0, sizeof kSpecial - 2)(rng)];
        switch (kind(rng)) {
        case 0: if (!text.empty()) text[at] = char(rng()); break;
        case 1: if (!text.empty()) text.erase(at, 1 + rng() % 8); break;
        case 2: text.insert(at, 1, special); break;
        // substr stops at the end of the text, so this doubles at most 39 bytes.
        case 3: text.insert(at, text.substr(at, rng() % 40)); break;
        case 4: text.resize(at); break;
        case 5: if (!text.empty()) text[at] = special; break;
        }
    }
    return text;
}

TEST(SettingsCorruption, DamagedFilesKeepTheirRulesAndNeverCrash) {
    std::mt19937 rng(20260101);
    for (int round = 0; round < 2000; ++round) {
        std::string text = corrupt(kRealistic, rng);
        ASSERT_EQ(test::checkIniInvariants(text), "") << "round " << round;
    }
}

TEST(SettingsCorruption, ReadsThroughTheFileGiveValuesOrDefaults) {
    test::ScopedDataDir data;
    Settings s(data.file("viridex.ini"));
    std::mt19937 rng(7);
    int structuresRead = 0;
    for (int round = 0; round < 40; ++round) {
        ASSERT_TRUE(replaceFile(s.path(), corrupt(kRealistic, rng)));
        // The nines show whether a refused structure left the buffer alone. An accepted one must
        // match the stored text digit for digit, checksum included; case is levelled first because
        // lower case digits are accepted too.
        unsigned char block[3] = {9, 9, 9};
        if (s.GetStruct("Project", "Default", block, sizeof block)) {
            ++structuresRead;
            std::string text = s.GetString("Project", "Default", "");
            for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
            EXPECT_EQ(text, cformat("%02X%02X%02X%02X", block[0], block[1], block[2], (block[0] + block[1] + block[2]) & 0xFF));
        } else {
            EXPECT_EQ(block[0], 9);
        }
        s.GetInt("Layout", "Width", 652);
        // Whatever the damage, a write must succeed and be the value found by the next read.
        ASSERT_TRUE(s.WriteInt("Layout", "Width", round));
        ASSERT_EQ(s.GetInt("Layout", "Width", -1), round);
    }
    EXPECT_GT(structuresRead, 0) << "no round left the structure value intact";
}

}  // namespace
}  // namespace vrx
