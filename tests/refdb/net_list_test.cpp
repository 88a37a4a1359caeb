/*
 * Feeds XML text to the network list parser and compares the devices that come out, in order, with
 * plain name and address pairs. The helpers form a chain: net wraps a fragment in a root element,
 * parsed runs the parser, and entries turns its result into comparable values. Loading from disk
 * is tried inside a ScopedDataDir, and the tests share no state.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/safe_file.h"
#include "refdb/net_list.h"
#include "test_support.h"

namespace vrx {
namespace {

// The defaulted comparison lets whole vectors be compared, so order, count, names and addresses
// are checked in one step.
struct Entry {
    std::string name;
    unsigned address;
    bool operator==(const Entry&) const = default;
};

std::vector<Entry> entries(const std::vector<NetDevice>& devices) {
    std::vector<Entry> out;
    for (const NetDevice& d : devices) out.push_back({fieldText(d.name), d.address});
    return out;
}

std::vector<Entry> parsed(const std::string& xml) { return entries(parseNetDevices(xml)); }

std::string net(const std::string& body) { return "<?xml version=\"1.0\"?>\n<net>\n" + body + "</net>\n"; }

TEST(NetList, NameIsLowerCaseAndAddressDecimal) {
    EXPECT_EQ(parsed(net("<device id=\"Unit-A1\" xsaddr=\"26\"/>")), (std::vector<Entry>{{"unit-a1", 26}}));
}

// The character reference &#13; becomes a carriage return once the XML is decoded, so the check
// has to act on the decoded name. The good entry between the two bad ones shows that a refusal
// does not end the scan.
TEST(NetList, AnEntryWhoseNameWouldSplitALineIsLeftOutWithAMessage) {
    std::vector<std::string> skipped;
    const std::string xml = net("<device id=\"a&#13;mode;STOP\" xsaddr=\"1\"/>\n<device id=\"unit-a1\" xsaddr=\"2\"/>\n"
                                "<device id=\"b:c\" xsaddr=\"3\"/>\n");
    EXPECT_EQ(entries(parseNetDevices(xml, &skipped)), (std::vector<Entry>{{"unit-a1", 2}}));
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_NE(skipped[0].find("control character"), std::string::npos) << skipped[0];
    EXPECT_NE(skipped[1].find("b:c"), std::string::npos) << skipped[1];
    EXPECT_EQ(parsed(xml).size(), 1u) << "left out without anyone asking why too";
}

// The number is read as a leading prefix: blanks before it are skipped and \"12ab\" gives 12. A
// value outside 0 to 65535 gives 0 and is not wrapped, so 65536 and 70000 do not turn into other
// valid addresses. The entry itself stays in the list.
TEST(NetList, AddressIsZeroUnlessItReadsAsASixteenBitNumber) {
    struct Case {
        const char* attribute;
        unsigned address;
    } cases[] = {{"", 0}, {" xsaddr=\"\"", 0}, {" xsaddr=\"abc\"", 0}, {" xsaddr=\"65535\"", 65535},
                 {" xsaddr=\"0\"", 0}, {" xsaddr=\" 42\"", 42}, {" xsaddr=\"12ab\"", 12},
                 {" xsaddr=\"65536\"", 0}, {" xsaddr=\"70000\"", 0}, {" xsaddr=\"-1\"", 0},
                 {" xsaddr=\"99999999999999999999999\"", 0}};
    for (const Case& c : cases) {
        auto got = parsed(net(std::string("<device id=\"u\"") + c.attribute + "/>"));
        ASSERT_EQ(got.size(), 1u) << c.attribute;
        EXPECT_EQ(got[0].address, c.address) << c.attribute;
    }
}

// The 40-character ID keeps its first 31 characters: 26 letters and the digits 01234. A device
// without an ID still takes its place in the list.
TEST(NetList, LongIdsAreCutAndMissingOnesGiveAnEmptyName) {
    std::string id40 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789WXYZ";
    auto got = parsed(net("<device id=\"" + id40 + "\" xsaddr=\"1\"/><device xsaddr=\"2\"/>"));
    EXPECT_EQ(got, (std::vector<Entry>{{"abcdefghijklmnopqrstuvwxyz01234", 1}, {"", 2}}));
}

// The scan starts at the first device element, so the gateway before it is passed over while the
// relay after it counts. It does not descend into children or go on to the second net element.
TEST(NetList, FirstDeviceAndEveryFollowingSiblingOfAnyName) {
    auto got = parsed(
        "<?xml version=\"1.0\"?><other><device id=\"not-this\"/></other>"
        "<net><gateway id=\"before\"/><device id=\"A\" xsaddr=\"1\"/><!-- c --><relay id=\"B\" xsaddr=\"2\"/>"
        "<device id=\"C\" xsaddr=\"3\"><device id=\"nested\"/></device></net>"
        "<net><device id=\"second-net\"/></net>");
    EXPECT_EQ(got, (std::vector<Entry>{{"a", 1}, {"b", 2}, {"c", 3}}));
}

TEST(NetList, MissingBrokenOrEmptyListsGiveNoDevices) {
    const char* cases[] = {"", "not xml", "<net><device id=\"a\"></net>", "<?xml version=\"1.0\"?><devices/>",
                           "<net></net>", "<net><gateway id=\"a\"/></net>", "<net id=\"x\"/>"};
    for (const char* xml : cases) EXPECT_TRUE(parsed(xml).empty()) << xml;
    test::ScopedDataDir data;
    EXPECT_TRUE(loadNetDevicesFile(data.file("net.xcfg")).empty());
}

TEST(NetList, LoadsFromTheDataFolder) {
    test::ScopedDataDir data;
    ASSERT_TRUE(replaceFile(data.file("net.xcfg"), net("<device id=\"Field-1\" xsaddr=\"4660\"/>\r\n")));
    EXPECT_EQ(entries(loadNetDevicesFile(data.file("net.xcfg"))), (std::vector<Entry>{{"field-1", 4660}}));
}

// The list holds \"first\" and then u0, u1 and so on, so entry 65535 is u65533. The five entries
// from u65534 to u65538 are dropped without failing the load.
TEST(NetList, ReadsAtMost65535Entries) {
    std::string body;
    for (int i = 0; i < 65536 + 3; ++i) body += "<d id=\"u" + std::to_string(i) + "\"/>";
    auto devices = parseNetDevices(net("<device id=\"first\"/>" + body));
    ASSERT_EQ(devices.size(), kMaxNetDevices);
    EXPECT_EQ(fieldText(devices.back().name), "u65533");
}

// Device \"a\" stands before the deep part, yet it is not returned either: the whole document is
// rejected, not just the nested branch.
TEST(NetList, DeepNestingIsABrokenFileNotACrash) {
    std::string deep;
    for (int i = 0; i < 200000; ++i) deep += "<x>";
    for (int i = 0; i < 200000; ++i) deep += "</x>";
    EXPECT_TRUE(parsed(net("<device id=\"a\"/>" + deep)).empty()) << "well-formed, but deeper than any list";
}

}  // namespace
}  // namespace vrx
