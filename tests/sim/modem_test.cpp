/*
 * Checks how RadioModem passes lines to several simulated instruments, and how readNetFile loads
 * their names and addresses. A line gets through in two steps: command mode sets a destination
 * address, then the ":name;" prefix picks the instrument there, whose reply lines carry its own
 * name. Destination 0, the state at the start, reaches instruments at any address. A line without
 * a prefix is answered only if there is just one instrument.
 */
#include <fstream>

#include "sim/net_file.h"
#include "sim/radio_modem.h"
#include "sim_fixture.h"

namespace vrx::sim::test {
namespace {

InstrumentOptions named(const char* name, std::uint16_t address) {
    InstrumentOptions o = quickOptions();
    o.name = name;
    o.address = address;
    return o;
}

class Modem : public SimTest {
protected:
    RadioModem network{{named("n7", 0x1A), named("n8", 0x1B)}};
    void connect(const char* destination) {
        // A failed ASSERT leaves only this helper, not the test that called it, so the test goes
        // on with the old destination.
        ASSERT_EQ(network.Handle("+++"), "OK\r");
        ASSERT_EQ(network.Handle(std::string("ATFH,DT ") + destination + ",CN"), "OK\r");
    }
};

TEST_F(Modem, CommandModeSetsTheDestination) {
    EXPECT_EQ(network.Handle("+++"), "OK\r");
    EXPECT_TRUE(network.commandMode());
    EXPECT_EQ(network.Handle("ATFH,DT 1A,CN"), "OK\r");
    EXPECT_FALSE(network.commandMode());
    // The address is hexadecimal, so "1A" means 26.
    EXPECT_EQ(network.destination(), 0x1A);
}

TEST_F(Modem, DestinationLinesNeedCommandMode) {
    // Without "+++" this is an ordinary line without a prefix and changes nothing.
    network.Handle("ATFH,DT 1A,CN");
    EXPECT_EQ(network.destination(), 0);
    EXPECT_EQ(network.Handle("+++"), "OK\r");
    EXPECT_EQ(network.Handle("ATFH,DT 1G,CN"), "ERROR\r");
    // Five digits are too many for a 16-bit address. After both errors the destination must still
    // be the old one.
    EXPECT_EQ(network.Handle("ATFH,DT 12345,CN"), "ERROR\r");
    EXPECT_EQ(network.destination(), 0);
}

struct RouteCase {
    const char* destination;
    const char* line;
    const char* reply;
};

class ModemRoutes : public Modem, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(ModemRoutes, OnlyTheAddressedInstrumentAtTheDestinationAnswers) {
    connect(GetParam().destination);
    EXPECT_EQ(network.Handle(GetParam().line), GetParam().reply);
}

// The silent cases expect an empty string, not ERROR: an instrument that is not addressed must
// keep off the shared channel. The last case shows that hexadecimal digits may be lower case.
INSTANTIATE_TEST_SUITE_P(
    TwoInstruments, ModemRoutes,
    ::testing::Values(RouteCase{"1A", ":n7;mode", ":n7;MODE;MANUAL\r"}, RouteCase{"1A", ":n7;+", ":n7;OK\r"},
                      RouteCase{"1A", ":n8;mode", ""},  // n8 listens on 1B
                      RouteCase{"1B", ":n8;mode", ":n8;MODE;MANUAL\r"}, RouteCase{"0", ":n8;mode", ":n8;MODE;MANUAL\r"},
                      RouteCase{"0", ":N7;mode", ""},  // names compare exactly
                      RouteCase{"0", ":n9;mode", ""}, RouteCase{"0", "mode", ""},  // two could answer: none does
                      RouteCase{"1a", ":n7;mode;STOP", ":n7;MODE;STOP\r"}));

TEST_F(Modem, EveryLineOfALongReplyCarriesThePrefix) {
    connect("1A");
    network.Handle(":n7;mode;START");
    // Three recording periods of 1800 seconds give three records. The reply then has five lines:
    // the confirmation, the count and the records.
    advanceSeconds(3 * 1800);
    auto lines = replyLines(network.Handle(":n7;record;s;from;1980-01-01 00:00:01"));
    ASSERT_EQ(lines.size(), 5u);
    for (const std::string& line : lines) EXPECT_EQ(line.substr(0, 4), ":n7;") << line;
    EXPECT_EQ(lines[1], ":n7;RECORD;S;3");
}

TEST_F(Modem, MonitorLinesAreAddressedToo) {
    connect("1A");
    network.Handle(":n7;monitor;1");
    advanceSeconds(1);
    EXPECT_EQ(network.Poll().substr(0, 9), ":n7;DATA;");
}

TEST(ModemSingle, TheOnlyInstrumentAnswersUnaddressedLinesWithoutPrefix) {
    vrx::test::ScopedFakeClock clock;
    RadioModem direct{{quickOptions()}};
    EXPECT_EQ(direct.Handle("mode"), "MODE;MANUAL\r");
    // It sits at address 1A, yet answers without a connect because the destination is still 0.
    RadioModem one{{named("n7", 0x1A)}};
    EXPECT_EQ(one.Handle("mode"), "MODE;MANUAL\r");
    EXPECT_EQ(one.Handle(":n7;mode"), ":n7;MODE;MANUAL\r");
}

TEST(ModemSingle, AnInstrumentAnsweringAnyNameUsesItsOwnPrefix) {
    vrx::test::ScopedFakeClock clock;
    InstrumentOptions o = named("n8", 0);
    o.answerAnyName = true;
    RadioModem network{{o}};
    // The prefix names the instrument that answered, n8, and not the name asked for.
    EXPECT_EQ(network.Handle(":n7;mode"), ":n8;MODE;MANUAL\r");
}

TEST(ModemSingle, NamesAreKeptInLowerCase) {
    vrx::test::ScopedFakeClock clock;
    RadioModem network{{named("Unit-A1", 26)}};
    EXPECT_EQ(network.instrument(0).name(), "unit-a1");
    // Names compare exactly, so after the conversion the PC has to send the lower-case form.
    EXPECT_EQ(network.Handle(":unit-a1;mode"), ":unit-a1;MODE;MANUAL\r");
}

TEST(NetFile, ReadsNamesAndDecimalAddresses) {
    vrx::test::ScopedDataDir dir;
    std::string path = dir.file("net.xcfg");
    // Addresses are decimal here, unlike in the modem's command line. Both device and station
    // elements count, and an address that is absent or not a number becomes 0 without failing the
    // file.
    std::ofstream(path) << "<?xml version=\"1.0\"?>\n<net>\n <device id=\"Unit-A1\" xsaddr=\"26\"/>\n"
                           " <station id=\"n7\"/>\n <device id=\"0123456789012345678901234567890123456789\" xsaddr=\"x\"/>\n</net>\n";
    std::vector<NetEntry> entries;
    std::string error;
    ASSERT_TRUE(readNetFile(path, entries, error)) << error;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "unit-a1");
    EXPECT_EQ(entries[0].address, 26);
    EXPECT_EQ(entries[1].name, "n7");
    EXPECT_EQ(entries[1].address, 0);
    // The 40-character name is cut to its first 31 characters.
    EXPECT_EQ(entries[2].name, "0123456789012345678901234567890");
    EXPECT_EQ(entries[2].address, 0);
}

TEST(NetFile, RefusesFilesThatAreNoNetworkList) {
    vrx::test::ScopedDataDir dir;
    std::ofstream(dir.file("empty.xcfg")) << "<net></net>";
    std::ofstream(dir.file("broken.xcfg")) << "<net><device id=";
    std::vector<NetEntry> entries;
    std::string error;
    // The first file is well-formed but lists no device, the second stops inside an attribute, and
    // the third is not created at all.
    for (const char* name : {"empty.xcfg", "broken.xcfg", "missing.xcfg"}) {
        EXPECT_FALSE(readNetFile(dir.file(name), entries, error)) << name;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace vrx::sim::test
