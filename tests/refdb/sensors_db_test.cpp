/*
 * Checks the binary sensor database, with a few tests that include the chamber database: its file
 * layout, its load reports, lookup and editing in memory, and the rules for saving. The helpers
 * build sensors and file heads byte by byte, so a test can write a damaged file and see which
 * check stops it. Tests on the SensorsDb fixture work in a data folder of their own, while the
 * lookup and edit tests stay in memory. Two longer tests cover saving while another process holds
 * the locks, and saving back to the file a database was loaded from.
 */
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/data_dir.h"
#include "platform/safe_file.h"
#include "other_process.h"
#include "platform/file_lock.h"
#include "refdb/chambers_db.h"
#include "refdb/sensors_db.h"
#include "test_support.h"

namespace vrx {
namespace {

// A sensor whose every byte, reserved ones included, is set, so a lost or moved byte shows.
SensorDef patternSensor(std::uint8_t seed, const char* id) {
    SensorDef s;
    auto* bytes = reinterpret_cast<std::uint8_t*>(&s);
    // The cast wraps at 256, and as the step of 7 is odd, the pattern repeats only after 256
    // bytes. Seed 1 gives 2, 9, 16, 23 and so on, so a byte that moved by a few places no longer
    // matches. The ID is set afterwards because the pattern would overwrite it.
    for (std::size_t i = 0; i < sizeof s; ++i) bytes[i] = std::uint8_t(seed + i * 7 + 1);
    setField(s.id, id);
    return s;
}

// The maximum serves as a tag that tells apart entries with the same ID.
SensorDef plainSensor(const char* id, double maximum) {
    SensorDef s{};
    setField(s.id, id);
    s.maximum = maximum;
    return s;
}

// Builds a head from three 32-bit values at offsets 0, 4 and 8 in the machine's own byte order;
// the rest, up to kSensorsHeadSize, stays zero. The values are not checked, so a test can pass a
// wrong magic, version or count.
std::string head(std::uint32_t magic, std::uint32_t version, std::uint32_t count) {
    std::string h(kSensorsHeadSize, '\0');
    std::memcpy(h.data(), &magic, 4);
    std::memcpy(h.data() + 4, &version, 4);
    std::memcpy(h.data() + 8, &count, 4);
    return h;
}

// Relies on SensorDef having the same layout in memory as in the file. The length is passed
// explicitly because the bytes contain zeros.
std::string sensorBytes(const SensorDef& s) { return std::string(reinterpret_cast<const char*>(&s), sizeof s); }

class SensorsDb : public testing::Test {
protected:
    test::ScopedDataDir data;

    // The rmdir clears away the folder that one test puts in the file's place. When a regular file
    // or nothing is there it simply fails, and its result is ignored. The helper returns void
    // because ASSERT_TRUE needs that; a failure leaves only the helper, not the calling test.
    void writeFile(const std::string& content) {
        ::rmdir(data.file("sensors.dat").c_str());
        ASSERT_TRUE(replaceFile(data.file("sensors.dat"), content));
    }
    const SensorDef s_ = plainSensor("X", 1);
};

// The sensors are compared with memcmp, not field by field, because the patterned doubles may be
// NaN, which never equals itself, and because the reserved bytes count too.
TEST_F(SensorsDb, SaveAndLoadReproduceEveryByteOfEverySensor) {
    CSensorsDb db{dataPath(kSensorsFileName)};
    db.Append(patternSensor(3, "TEMP PT100"));
    db.Append(patternSensor(90, " Sample TEMP"));
    ASSERT_TRUE(db.Save());

    CSensorsDb back{dataPath(kSensorsFileName)};
    ASSERT_TRUE(back.Load());
    ASSERT_EQ(back.Count(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(std::memcmp(&back.At(i), &db.At(i), sizeof(SensorDef)), 0) << "sensor " << i;
}

TEST_F(SensorsDb, FileIsTheHeadFollowedByBothPartsOfEachSensor) {
    CSensorsDb db{dataPath(kSensorsFileName)};
    db.Append(patternSensor(1, "A"));
    db.Append(patternSensor(2, "B"));
    ASSERT_TRUE(db.Save());
    std::string file;
    ASSERT_TRUE(readFile(data.file("sensors.dat"), file));
    // Two sensors of 432 bytes after a 64-byte head make 928 bytes, with no padding between the
    // parts.
    ASSERT_EQ(file.size(), 64u + 2 * 432u);
    EXPECT_EQ(file.substr(0, 64), head(kSensorsMagic, kSensorsVersion, 2));
    // Spells out the first eight bytes so that the byte order is fixed as well: the version
    // 0x00020000 is stored lowest byte first, as 0, 0, 2, 0.
    EXPECT_EQ(file.substr(0, 8), std::string("SENS\0\0\2\0", 8));
    EXPECT_EQ(file.substr(64, 432), sensorBytes(db.At(0)));
    // The first part of a sensor takes 272 bytes and the second the remaining 160. The offset
    // skips the head, the whole first sensor and the first part of the second.
    EXPECT_EQ(file.substr(64 + 432 + 272, 2), std::string("B\0", 2)) << "the second part begins with the ID";
}

// Each bad file fails, and the report names the check that failed in words a caller can print.
TEST_F(SensorsDb, BadFilesDoNotLoadAndSayWhy) {
    // Each case breaks one thing. The foreign magic has the right letters in another order:
    // 0x53454E53 is stored as S, N, E, S. The cut sensor keeps 300 of its 432 bytes, so its first
    // part is complete, yet it counts as 0 whole sensors. The largest 32-bit count must be
    // reported in full, without overflowing when it is compared with the file size.
    const SensorDef s = plainSensor("X", 1);
    struct Case {
        const char* what;
        std::string content;
        LoadCheck check;
        const char* text;  // a part of the report's text
    } cases[] = {
        {"count 0", head(kSensorsMagic, kSensorsVersion, 0), LoadCheck::NoEntries, "no entries"},
        {"short head", head(kSensorsMagic, kSensorsVersion, 1).substr(0, 63), LoadCheck::ShortHead, "shorter than its head"},
        {"empty file", "", LoadCheck::Empty, "empty"},
        {"foreign magic", head(0x53454E53, kSensorsVersion, 1) + sensorBytes(s), LoadCheck::WrongMagic, "magic"},
        {"other version", head(kSensorsMagic, 0x00010000, 1) + sensorBytes(s), LoadCheck::WrongVersion,
         "version 0x00010000"},
        {"sensor cut in its second part", head(kSensorsMagic, kSensorsVersion, 1) + sensorBytes(s).substr(0, 300),
         LoadCheck::CountBeyondFile, "counts 1 sensor, the file holds 0"},
        {"count far beyond the file", head(kSensorsMagic, kSensorsVersion, 0xFFFFFFFF) + sensorBytes(s),
         LoadCheck::CountBeyondFile, "counts 4294967295 sensors, the file holds 1"},
    };
    for (const Case& c : cases) {
        writeFile(c.content);
        CSensorsDb db{dataPath(kSensorsFileName)};
        EXPECT_FALSE(db.Load()) << c.what;
        EXPECT_EQ(db.LastLoad().check, c.check) << c.what;
        EXPECT_NE(loadReportText(db.LastLoad()).find(c.text), std::string::npos) << c.what << ": "
                                                                                 << loadReportText(db.LastLoad());
    }
}

TEST_F(SensorsDb, MissingFileDoesNotLoad) {
    CSensorsDb db{dataPath(kSensorsFileName)};
    EXPECT_FALSE(db.Load());
    EXPECT_EQ(db.Count(), 0u);
    EXPECT_EQ(db.LastLoad().check, LoadCheck::Missing);
    EXPECT_EQ(loadReportText(db.LastLoad()), "the file is missing");

    // A folder in the file's place exists but cannot be read as a file, so the report must be
    // Unreadable and not Missing.
    ASSERT_EQ(::mkdir(data.file("sensors.dat").c_str(), 0700), 0);
    EXPECT_FALSE(db.Load());
    EXPECT_EQ(db.LastLoad().check, LoadCheck::Unreadable);
    EXPECT_NE(loadReportText(db.LastLoad()).find("not a regular file"), std::string::npos);

    // The same database object is used again, so this also shows that a good load resets the
    // report of the two failures before it.
    writeFile(head(kSensorsMagic, kSensorsVersion, 1) + sensorBytes(s_));
    ASSERT_TRUE(db.Load());
    EXPECT_TRUE(db.LastLoad().loaded()) << "a good load leaves no earlier failure behind";
    EXPECT_EQ(loadReportText(db.LastLoad()), "");
}

// A failed load is not the same as an empty database: a caller that ignores the result still sees
// the four sensors that were complete. Callers must therefore test the return value and not the
// count.
TEST_F(SensorsDb, CountLargerThanTheFileFailsButKeepsTheWholeSensorsRead) {
    std::string content = head(kSensorsMagic, kSensorsVersion, 5);
    for (const char* id : {"S1", "S2", "S3", "S4"}) content += sensorBytes(plainSensor(id, 2));
    writeFile(content);
    CSensorsDb db{dataPath(kSensorsFileName)};
    EXPECT_FALSE(db.Load());
    ASSERT_EQ(db.Count(), 4u);
    EXPECT_STREQ(db.At(3).id, "S4");
}

TEST_F(SensorsDb, BytesAfterTheCountedSensorsAreIgnored) {
    writeFile(head(kSensorsMagic, kSensorsVersion, 1) + sensorBytes(plainSensor("ONE", 1)) + "trailing");
    CSensorsDb db{dataPath(kSensorsFileName)};
    ASSERT_TRUE(db.Load());
    EXPECT_EQ(db.Count(), 1u);
}

// The second append is never saved, so the count of 1 shows that loading discards unsaved entries
// instead of adding to them.
TEST_F(SensorsDb, LoadReplacesWhatWasInMemory) {
    CSensorsDb db{dataPath(kSensorsFileName)};
    db.Append(plainSensor("ON DISK", 1));
    ASSERT_TRUE(db.Save());
    db.Append(plainSensor("ONLY IN MEMORY", 2));
    ASSERT_TRUE(db.Load());
    EXPECT_EQ(db.Count(), 1u);
}

// Nothing is loaded or saved here, so the path is only passed along. The lookup is exact: letter
// case, a shorter prefix and a trailing blank each prevent a match, and an empty ID finds nothing
// in this list.
TEST(SensorsDbFind, FirstExactMatchWins) {
    CSensorsDb db{dataPath(kSensorsFileName)};
    db.Append(plainSensor("RTH/R PAR", 1));
    db.Append(plainSensor("TEMP", 2));
    db.Append(plainSensor("RTH/R PAR", 3));
    ASSERT_NE(db.Find("RTH/R PAR"), nullptr);
    EXPECT_EQ(db.Find("RTH/R PAR")->maximum, 1);
    EXPECT_EQ(db.Find("rth/r par"), nullptr);
    EXPECT_EQ(db.Find("RTH/R"), nullptr);
    EXPECT_EQ(db.Find("RTH/R PAR "), nullptr);
    EXPECT_EQ(db.Find(""), nullptr);
}

TEST(SensorsDbFind, AnIdFillingItsWholeFieldIsStillFound) {
    CSensorsDb db{dataPath(kSensorsFileName)};
    SensorDef s{};
    // Reading this ID as a C string would run on into the next field. It must be taken as exactly
    // 32 characters, which is why the lookup with 31 must fail.
    std::memset(s.id, 'Z', sizeof s.id);  // no terminator, as a foreign file may have it
    db.Append(s);
    EXPECT_NE(db.Find(std::string(32, 'Z')), nullptr);
    EXPECT_EQ(db.Find(std::string(31, 'Z')), nullptr);
}

TEST(SensorsDbEdit, RemoveClosesTheGapAndReplaceKeepsThePlace) {
    CSensorsDb db{dataPath(kSensorsFileName)};
    for (const char* id : {"A", "B", "C"}) db.Append(plainSensor(id, 0));
    db.RemoveAt(1);
    ASSERT_EQ(db.Count(), 2u);
    EXPECT_STREQ(db.At(1).id, "C");
    db.ReplaceAt(0, plainSensor("Z", 0));
    EXPECT_STREQ(db.At(0).id, "Z");
    // An index past the end is ignored, so the count stays at 2.
    db.RemoveAt(7);
    EXPECT_EQ(db.Count(), 2u);
}

// Find answers from an index: after every kind of change it must give what a walk over the
// entries in order would.
TEST(SensorsDbFind, FollowsEveryChangeOfTheEntries) {
    // Compares through fieldText, so an ID without a terminator is handled here as well. It
    // returns an address, which lets the test tell apart two entries with equal IDs.
    auto walk = [](const CSensorsDb& db, const std::string& id) -> const SensorDef* {
        for (std::size_t i = 0; i < db.Count(); ++i)
            if (fieldText(db.At(i).id) == id) return &db.At(i);
        return nullptr;
    };
    CSensorsDb db{dataPath(kSensorsFileName)};
    // The list goes through A; A B; A B A; B A; C A; C C; D B, and the last step leaves D B.
    // Removing the first entry moves the others down, so an index that kept old positions would
    // point to the wrong sensor. E is never added and must stay unfound throughout.
    const std::vector<std::function<void()>> changes = {
        [&] { db.Append(plainSensor("A", 1)); },
        [&] { db.Append(plainSensor("B", 2)); },
        [&] { db.Append(plainSensor("A", 3)); },   // a second A: the first still wins
        [&] { db.RemoveAt(0); },                   // now the second A is the first
        [&] { db.ReplaceAt(0, plainSensor("C", 4)); },
        [&] { db.ReplaceAt(1, plainSensor("C", 5)); },
        [&] { db.SetSensors({plainSensor("D", 6), plainSensor("B", 7)}); },
        [&] { db.RemoveAt(9); },                   // out of range: nothing changes
    };
    for (std::size_t step = 0; step < changes.size(); ++step) {
        changes[step]();
        // Both addresses point into the database's own storage, so they are compared at once,
        // before the next change can move the entries.
        for (const char* id : {"A", "B", "C", "D", "E"})
            EXPECT_EQ(db.Find(id), walk(db, id)) << "after change " << step << ", ID " << id;
    }
}

TEST(SensorsDbSave, FailsWhenTheFolderIsMissing) {
    CSensorsDb db{dataPath(kSensorsFileName)};
    db.Append(plainSensor("A", 0));
    EXPECT_FALSE(db.SaveFile("/nonexistent-folder/sensors.dat"));
}

// While another program rewrites a database, a save writes nothing and names that program.
TEST_F(SensorsDb, ASaveWhileAnotherProgramRewritesTheDatabasesWritesNothing) {
    CSensorsDb sensors{dataPath(kSensorsFileName)};
    sensors.Append(plainSensor("A", 1));
    ASSERT_TRUE(sensors.Save());
    CChambersDb chambers{dataPath(kChambersFileName)};
    ChamberDef standard{};
    setField(standard.name, "Std");
    chambers.Append(standard);
    ASSERT_TRUE(chambers.Save());
    const std::string sensorsPath = data.file("sensors.dat"), chambersPath = data.file("chambers.xcfg");
    std::string sensorsBefore, chambersBefore;
    ASSERT_TRUE(readFile(sensorsPath, sensorsBefore));
    ASSERT_TRUE(readFile(chambersPath, chambersBefore));

    // The locks are declared outside the callback so that they are not destroyed when it returns.
    FileLock a, b;
    test::OtherProcess other([&] {
        a = FileLock::Take(sensorsPath);
        b = FileLock::Take(chambersPath);
        return a.held() && b.held();
    });
    // The process must hold both locks before any save is tried, or the refusals below would
    // depend on timing.
    ASSERT_TRUE(other.held());
    // Changes the list in memory, so a save that got through would alter the file and be caught by
    // the comparison with sensorsBefore.
    sensors.Append(plainSensor("B", 2));
    std::string refusal;
    EXPECT_FALSE(sensors.Save(&refusal));
    EXPECT_NE(refusal.find(sensorsPath + " is being written by"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find(std::to_string(other.pid())), std::string::npos) << refusal;
    // Emptied so that the second refusal is judged on its own text.
    refusal.clear();
    EXPECT_FALSE(chambers.Save(&refusal));
    EXPECT_NE(refusal.find(chambersPath), std::string::npos) << refusal;
    std::string after;
    ASSERT_TRUE(readFile(sensorsPath, after));
    EXPECT_EQ(after, sensorsBefore);
    ASSERT_TRUE(readFile(chambersPath, after));
    EXPECT_EQ(after, chambersBefore);

    // Once the other process is gone the same objects save without being loaded again, so a
    // refusal leaves no lasting mark on them.
    other.end();
    EXPECT_TRUE(sensors.Save());
    EXPECT_TRUE(chambers.Save());
}

// A database is saved to the file it was loaded from, wherever the process's data folder points; one
// that has no file saves nowhere.
TEST(DatabaseFiles, SaveWritesTheFileTheDatabaseCameFrom) {
    test::ScopedDataDir elsewhere;  // the process's data folder
    test::ScopedDataDir home;
    // Set explicitly after both folders exist, so that the process points to elsewhere whatever
    // the second guard did.
    setDataDir(elsewhere.path());
    {
        // The seeding databases have no file of their own, so they save through SaveFile with a
        // full path. The block ends their life before the files are loaded.
        CSensorsDb seed;
        seed.Append(plainSensor("A", 1));
        ASSERT_TRUE(seed.SaveFile(home.file(kSensorsFileName)));
        CChambersDb chambers;
        ChamberDef standard{};
        setField(standard.name, "Std");
        chambers.Append(standard);
        ASSERT_TRUE(chambers.SaveFile(home.file(kChambersFileName)));
    }
    // Built without a path: LoadFile is what gives it the file that the plain Save then writes.
    CSensorsDb sensors;
    ASSERT_TRUE(sensors.LoadFile(home.file(kSensorsFileName)));
    sensors.Append(plainSensor("B", 2));
    ASSERT_TRUE(sensors.Save());
    CChambersDb chambers;
    ASSERT_TRUE(chambers.LoadFile(home.file(kChambersFileName)));
    ASSERT_TRUE(chambers.Save());
    // An empty folder proves that neither save fell back to the process's data folder.
    EXPECT_EQ(test::folderEntries(elsewhere.path()), std::vector<std::string>{});
    CSensorsDb back(home.file(kSensorsFileName));
    ASSERT_TRUE(back.Load());
    EXPECT_EQ(back.Count(), 2u);

    CSensorsDb noFile;
    // With an entry to write, the failure of Save comes from the lack of a file and not from an
    // empty list.
    noFile.Append(plainSensor("C", 3));
    EXPECT_FALSE(noFile.Save());
    EXPECT_FALSE(CChambersDb().Save());
    EXPECT_FALSE(noFile.Load());
    EXPECT_EQ(test::folderEntries(elsewhere.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace vrx
