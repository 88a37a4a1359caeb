/*
 * Pins down how Settings reads an ini file and which exact bytes it leaves after a write. Tests
 * plant a text with writeIni, go through a Settings on the same path and compare the file with
 * readIni. Every fixture works in its own scoped data folder, and StructureReadsAsMissing extends
 * it to run a table of broken structure values.
 */
#include <array>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/data_dir.h"
#include "platform/safe_file.h"
#include "platform/settings.h"
#include "test_support.h"

namespace vrx {
namespace {

class SettingsFile : public testing::Test {
protected:
    std::string iniPath() const { return data.file("viridex.ini"); }
    void writeIni(const std::string& text) { ASSERT_TRUE(replaceFile(iniPath(), text)); }
    // Returns a value, so it has to use EXPECT: the ASSERT macros work only in functions returning
    // void.
    std::string readIni() const {
        std::string text;
        EXPECT_TRUE(readFile(iniPath(), text));
        return text;
    }
    std::vector<std::string> folderEntries() const { return test::folderEntries(data.path()); }

    test::ScopedDataDir data;
};

TEST_F(SettingsFile, LivesInTheDataFolderAndFollowsIt) {
    EXPECT_EQ(settings().path(), iniPath());
    // The address is kept to show that settings() stays one object while its path follows the
    // current data folder. The inner scope switches the folder, and its end switches it back.
    Settings& before = settings();
    {
        test::ScopedDataDir other;
        EXPECT_EQ(settings().path(), other.file("viridex.ini"));
        EXPECT_TRUE(settings().WriteInt("Port", "PortNo", 3));
    }
    EXPECT_EQ(&settings(), &before);
    EXPECT_EQ(settings().GetInt("Port", "PortNo", 0), 0) << "the other folder's file is not this one";
}

TEST_F(SettingsFile, MissingFileSectionOrKeyGivesTheDefault) {
    Settings s(iniPath());
    EXPECT_EQ(s.GetInt("Layout", "Left", 22), 22);
    EXPECT_EQ(s.GetString("Project", "Name", "none"), "none");
    // The Settings object was made before this file existed, so its reads must look at the file as
    // it is now. The next lines take a missing key in a present section, then a present key name
    // in a missing section.
    writeIni("[Layout]\nTop=5\n");
    EXPECT_EQ(s.GetInt("Layout", "Left", 22), 22);
    EXPECT_EQ(s.GetInt("Other", "Top", 7), 7);
    EXPECT_EQ(s.GetInt("Layout", "Top", 7), 5);
}

TEST_F(SettingsFile, WritesReadBackAndCreateTheFile) {
    Settings s(iniPath());
    EXPECT_TRUE(s.WriteInt("Layout", "Left", -40));
    EXPECT_TRUE(s.WriteInt("Layout", "Width", 652));
    EXPECT_TRUE(s.WriteString("Graph", "Path", "/opt/plot vine/bin"));
    EXPECT_EQ(s.GetInt("Layout", "Left", 0), -40);
    EXPECT_EQ(s.GetInt("Layout", "Width", 0), 652);
    EXPECT_EQ(s.GetString("Graph", "Path", ""), "/opt/plot vine/bin");
    // Keys stand in the order they were written, and a new section is set off by a blank line.
    EXPECT_EQ(readIni(), "[Layout]\nLeft=-40\nWidth=652\n\n[Graph]\nPath=/opt/plot vine/bin\n");
}

TEST_F(SettingsFile, SectionsAndKeysMatchWithoutCaseAndBlanksAreIgnored) {
    writeIni("[ layout ]\n  LEFT =  17  \nMaximize=1\n");
    Settings s(iniPath());
    EXPECT_EQ(s.GetInt("Layout", "Left", 0), 17);
    EXPECT_EQ(s.GetString("LAYOUT", "left", ""), "17");
    EXPECT_TRUE(s.WriteInt("Layout", "left", 30));
    // The whole key line is rewritten, so its blanks and the old spelling LEFT go, while the
    // section line keeps its own form.
    EXPECT_EQ(readIni(), "[ layout ]\nleft=30\nMaximize=1\n") << "the key is replaced in place, not added";
}

TEST_F(SettingsFile, FirstSectionAndFirstKeyWin) {
    // All three keys compete for the same name, since [a] equals [A] without case. Reading and
    // writing must settle on the same line, or a written value would not read back.
    writeIni("[A]\nk=1\nk=2\n[a]\nk=3\n");
    Settings s(iniPath());
    EXPECT_EQ(s.GetInt("A", "k", 0), 1);
    EXPECT_TRUE(s.WriteInt("a", "K", 9));
    EXPECT_EQ(readIni(), "[A]\nK=9\nk=2\n[a]\nk=3\n");
}

TEST_F(SettingsFile, AWriteKeepsEverythingItDoesNotOwn) {
    // Lines the parser cannot use, mixed with good ones. The single CR LF line must stay as it is
    // without making the added line end in CR LF.
    const std::string original =
        "; written by hand\n"
        "[Mnemo]\r\n"
        "Rows=4\n"
        "garbage line without equals\n"
        "=no key\n"
        "\n"
        "[Unknown]\n"
        "Foo = bar baz \n"
        "\x01\x02\xff binary\n"
        "[Layout]\n"
        "Left=1\n"
        "\n"
        "[Table]\n"
        "Mode=2\n";
    writeIni(original);
    Settings s(iniPath());
    // Top is new and goes right behind the last key of its section, before the blank line. Left is
    // then replaced where it stands, which gives the pair expected below.
    EXPECT_TRUE(s.WriteInt("Layout", "Top", 99));
    EXPECT_TRUE(s.WriteInt("Layout", "Left", 5));
    std::string expected = original;
    // Seven is the length of "Left=1\n".
    expected.replace(expected.find("Left=1\n"), 7, "Left=5\nTop=99\n");
    EXPECT_EQ(readIni(), expected);
    EXPECT_EQ(s.GetString("Unknown", "Foo", ""), "bar baz");
    EXPECT_EQ(s.GetInt("Mnemo", "Rows", 0), 4);
}

TEST_F(SettingsFile, ACrLfFileGetsCrLfLines) {
    writeIni("[Port]\r\nPortNo=1\r\n");
    Settings s(iniPath());
    EXPECT_TRUE(s.WriteInt("Log", "Debug", 1));
    // The separating blank line, the section line and the key line all take over the CR LF ending.
    EXPECT_EQ(readIni(), "[Port]\r\nPortNo=1\r\n\r\n[Log]\r\nDebug=1\r\n");
    EXPECT_EQ(s.GetInt("Port", "PortNo", 0), 1);
}

TEST_F(SettingsFile, IntegersReadTheLeadingDecimalNumber) {
    // Reading stops at the first character that is no decimal digit: 12px gives 12, and 0x1F gives
    // 0, not the default. Only a value without any leading number gives the default. f is too
    // large for an int and is held at the largest one.
    writeIni("[N]\na=12px\nb=  -3\nc=abc\nd=\ne=0x1F\nf=99999999999\ng=+8\n");
    Settings s(iniPath());
    EXPECT_EQ(s.GetInt("N", "a", 0), 12);
    EXPECT_EQ(s.GetInt("N", "b", 0), -3);
    EXPECT_EQ(s.GetInt("N", "c", 77), 77);
    EXPECT_EQ(s.GetInt("N", "d", 77), 77);
    EXPECT_EQ(s.GetInt("N", "e", 77), 0);
    EXPECT_EQ(s.GetInt("N", "f", 0), 2147483647);
    EXPECT_EQ(s.GetInt("N", "g", 0), 8);
}

TEST_F(SettingsFile, WritesThatWouldReadBackAsSomethingElseAreRefused) {
    writeIni("[S]\nk=1\n");
    Settings s(iniPath());
    // A line break would end the value early and turn the rest into a line of its own. An equals
    // sign in the key would move the split, so "a=b" with value x would read as key a with value
    // "b=x". A bracket would close the section name too soon.
    EXPECT_FALSE(s.WriteString("S", "k", "two\nlines"));
    EXPECT_FALSE(s.WriteString("S", "a=b", "x"));
    EXPECT_FALSE(s.WriteString("S]x", "k", "x"));
    EXPECT_FALSE(s.WriteString("", "k", "x"));
    EXPECT_FALSE(s.WriteString("S", "", "x"));
    EXPECT_EQ(readIni(), "[S]\nk=1\n");
}

TEST_F(SettingsFile, AWriteLeavesNoTemporaryFileBehind) {
    Settings s(iniPath());
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(s.WriteInt("Loop", "I", i));
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"viridex.ini"});
}

TEST_F(SettingsFile, AFailedWriteReportsFailure) {
    Settings s(data.file("missing-folder/viridex.ini"));
    EXPECT_FALSE(s.WriteInt("Port", "PortNo", 1));
    EXPECT_TRUE(folderEntries().empty());
}

// Saved as raw bytes, so any padding the compiler puts between the members is part of the stored
// value and of its size.
struct Sample {
    std::uint8_t a;
    std::int32_t b;
    double c;
};

TEST_F(SettingsFile, StructureValuesRoundTripAsUpperCaseHexWithChecksum) {
    Settings s(iniPath());
    const std::array<std::uint8_t, 3> bytes{0x01, 0xAB, 0xFF};
    EXPECT_TRUE(s.WriteStruct("Project", "Default", bytes.data(), bytes.size()));
    EXPECT_EQ(s.GetString("Project", "Default", ""), "01ABFFAB");  // 0x01+0xAB+0xFF = 0x1AB

    Sample in{7, -100000, 2.5}, out{};
    EXPECT_TRUE(s.WriteStruct("Input", "Open", &in, sizeof in));
    EXPECT_TRUE(s.GetStruct("Input", "Open", &out, sizeof out));
    // memcmp also covers the padding, which matches because all bytes of the structure are stored
    // and copied back.
    EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);
}

// The value is the text behind "Default=", and why is printed when the case fails.
struct BadStructure {
    const char* value;
    const char* why;
};

class StructureReadsAsMissing : public SettingsFile, public testing::WithParamInterface<BadStructure> {};

TEST_P(StructureReadsAsMissing, AndLeavesTheDataUntouched) {
    writeIni(std::string("[Project]\nDefault=") + GetParam().value + "\n");
    Settings s(iniPath());
    // A filler that differs from the stored bytes, so even a partly copied structure would show.
    std::array<std::uint8_t, 3> data{0x55, 0x55, 0x55};
    EXPECT_FALSE(s.GetStruct("Project", "Default", data.data(), data.size())) << GetParam().why;
    EXPECT_EQ(data, (std::array<std::uint8_t, 3>{0x55, 0x55, 0x55}));
}

// Variations of 01ABFFAB, the valid text for three bytes: six digits of data and two of checksum.
// The bad digit and the sign keep the length at eight, so the length check alone cannot catch
// them; a number parser that accepts signs would let "-F" through.
INSTANTIATE_TEST_SUITE_P(Table, StructureReadsAsMissing, testing::Values(
    BadStructure{"01ABFFAC", "checksum off by one"},
    BadStructure{"01ABFF", "no checksum"},
    BadStructure{"01ABFFAB00", "one byte too many"},
    BadStructure{"01ABFFA", "odd length"},
    BadStructure{"", "empty"},
    BadStructure{"01ABGFAB", "not hexadecimal"},
    BadStructure{"01AB-FAB", "sign inside"},
    BadStructure{" 01ABFF AB", "blank inside"}));

TEST_F(SettingsFile, StructureReadAcceptsLowerCaseHex) {
    writeIni("[Project]\nDefault=01abffab\n");
    Settings s(iniPath());
    std::array<std::uint8_t, 3> data{};
    EXPECT_TRUE(s.GetStruct("Project", "Default", data.data(), data.size()));
    EXPECT_EQ(data, (std::array<std::uint8_t, 3>{0x01, 0xAB, 0xFF}));
}

TEST_F(SettingsFile, StructureOfADifferentSizeReadsAsMissing) {
    Settings s(iniPath());
    // Stored as 010203040A, where 0A is the sum 10. That is ten digits, while a structure of three
    // bytes needs eight.
    std::array<std::uint8_t, 4> four{1, 2, 3, 4};
    EXPECT_TRUE(s.WriteStruct("Project", "Default", four.data(), four.size()));
    std::array<std::uint8_t, 3> three{};
    EXPECT_FALSE(s.GetStruct("Project", "Default", three.data(), three.size()));
}

}  // namespace
}  // namespace vrx
