/*
 * Checks how chamber definitions are read from the XML file, held in memory and merged back into
 * the file on save. A typical test writes a file, loads it or sets an array of chambers, saves,
 * and then looks at the result as text, as parsed XML or through a new database object. The
 * central rule is that saving edits the existing document: chambers are matched by name, new ones
 * are appended, and whatever the program does not own stays. Other tests pin what odd or broken
 * input gives on loading, and when a save has to fail and leave the old file alone.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <tinyxml.h>
#include <vector>

#include "platform/codepage.h"
#include "platform/data_dir.h"
#include "platform/safe_file.h"
#include "refdb/chambers_db.h"
#include "test_support.h"

namespace vrx {
namespace {

std::string chambersXml(const std::string& body, const std::string& version = "2.0") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<chambers version=\"" + version + "\">\n" + body +
           "</chambers>\n";
}

// The extra text goes last in the chamber, behind the standard children. The numbers differ from
// those of chamber(), so a test can tell an untouched element from one that was saved: Square is
// 0.0010 here, and the tests pass other values.
std::string chamberXml(const std::string& name, const std::string& extra = "") {
    return "<chamber><Name>" + name + "</Name><Descr>d " + name +
           "</Descr><Type>STD</Type><Square v=\"0.0010\"/><Topen v=\"60\"/><Tclose v=\"45\"/>"
           "<FlowMin v=\"0.30\"/><FlowMax v=\"0.90\"/><Tau v=\"1.25e-02\"/><DfuRes v=\"0.850\"/>" +
           extra + "</chamber>\n";
}

// A dark chamber gets zero tau and dfuRes, the same as loading one gives, so a definition built
// here can be compared with one read back. The braces zero the whole struct before the fields are
// set.
ChamberDef chamber(const char* name, double square, std::int32_t kind = ChamberStd) {
    ChamberDef c{};
    setField(c.name, name);
    setField(c.description, std::string("new ") + name);
    c.kind = kind;
    c.square = square;
    c.flowMin = 0.25;
    c.flowMax = 1.5;
    c.tau = kind == ChamberDrk ? 0 : 0.0166;
    c.dfuRes = kind == ChamberDrk ? 0 : 0.912;
    c.tOpen = 30;
    c.tClose = 90;
    return c;
}

// Googletest builds a new fixture for each test, so each starts with its own data folder object.
// The helpers reach the file by two routes, data.file() for raw text and dataPath() for the
// database, and the tests rely on both naming the same file.
class ChambersDb : public testing::Test {
protected:
    test::ScopedDataDir data;

    // The ASSERT macros return from the function they stand in, which must be void. A failure here
    // ends this helper and marks the test failed, but the calling test runs on.
    void write(const std::string& xml) { ASSERT_TRUE(replaceFile(data.file("chambers.xcfg"), xml)); }
    std::string saved() {
        std::string text;
        // EXPECT is used because ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(readFile(data.file("chambers.xcfg"), text));
        return text;
    }
    // The saved file, parsed, for looking at its elements.
    void parseSaved(TiXmlDocument& doc) {
        doc.Parse(saved().c_str(), nullptr, TIXML_ENCODING_UTF8);
        ASSERT_FALSE(doc.Error()) << doc.ErrorDesc();
    }
    // Takes elements of every name, not just "chamber", and adds an empty string for one without a
    // name text, so positions in the list match positions in the file. The document must have a
    // chambers element.
    static std::vector<std::string> namesIn(TiXmlDocument& doc) {
        std::vector<std::string> names;
        for (TiXmlElement* e = doc.FirstChildElement("chambers")->FirstChildElement(); e; e = e->NextSiblingElement()) {
            TiXmlElement* name = e->FirstChildElement("Name");
            names.push_back(name && name->GetText() ? name->GetText() : "");
        }
        return names;
    }
    // Returns null when the element or its attribute is missing, which EXPECT_STREQ reports as
    // different from any text. The pointer is into the document, so it is good only while that
    // lives unchanged.
    static const char* valueOf(TiXmlElement* chamber, const char* element) {
        TiXmlElement* e = chamber->FirstChildElement(element);
        return e ? e->Attribute("v") : nullptr;
    }
    // Reads through a new database object, so the result comes from the file on disk and not from
    // what another object still holds in memory.
    std::vector<ChamberDef> loaded() {
        CChambersDb db{dataPath(kChambersFileName)};
        EXPECT_TRUE(db.Load());
        return db.Chambers();
    }
};

TEST_F(ChambersDb, LoadsEveryField) {
    write(chambersXml(
        "<chamber><Name>LC-4 Broad</Name><Descr>Broad leaf</Descr><Type>AVG</Type><Square v=\"0.0025\"/>"
        "<Topen v=\"120\"/><Tclose v=\"90\"/><FlowMin v=\"0.50\"/><FlowMax v=\"1.20\"/><Tau v=\"8.4e-03\"/>"
        "<DfuRes v=\"1.120\"/></chamber>"));
    auto c = loaded();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_STREQ(c[0].name, "LC-4 Broad");
    EXPECT_STREQ(c[0].description, "Broad leaf");
    EXPECT_EQ(c[0].kind, ChamberAvg);
    EXPECT_DOUBLE_EQ(c[0].square, 0.0025);
    EXPECT_EQ(c[0].tOpen, 120);
    EXPECT_EQ(c[0].tClose, 90);
    EXPECT_DOUBLE_EQ(c[0].flowMin, 0.5);
    EXPECT_DOUBLE_EQ(c[0].flowMax, 1.2);
    EXPECT_DOUBLE_EQ(c[0].tau, 0.0084);
    EXPECT_DOUBLE_EQ(c[0].dfuRes, 1.12);
}

TEST_F(ChambersDb, ChildOrderDoesNotMatter) {
    write(chambersXml(chamberXml("A") +
                      "<chamber><DfuRes v=\"0.850\"/><Tau v=\"1.25e-02\"/><FlowMax v=\"0.90\"/><FlowMin v=\"0.30\"/>"
                      "<Tclose v=\"45\"/><Topen v=\"60\"/><Square v=\"0.0010\"/><Type>STD</Type><Descr>d A</Descr>"
                      "<Name>A</Name></chamber>"));
    auto c = loaded();
    ASSERT_EQ(c.size(), 2u);
    // The byte compare also covers what lies behind the end of each text and any padding between
    // fields, so the loader has to leave those bytes alike for equal chambers.
    EXPECT_EQ(std::memcmp(&c[0], &c[1], sizeof(ChamberDef)), 0);
}

TEST_F(ChambersDb, TypeKeywordsAreExact) {
    struct Case {
        const char* type;
        std::int32_t kind;
    } cases[] = {{"<Type>STD</Type>", ChamberStd}, {"<Type>AVG</Type>", ChamberAvg}, {"<Type>DRK</Type>", ChamberDrk},
                 {"<Type>drk</Type>", ChamberStd}, {"<Type>DARK</Type>", ChamberStd}, {"<Type/>", ChamberStd},
                 {"", ChamberStd}};
    for (const Case& k : cases) {
        write(chambersXml(std::string("<chamber><Name>X</Name>") + k.type + "<Tau v=\"5\"/></chamber>"));
        auto c = loaded();
        ASSERT_EQ(c.size(), 1u);
        EXPECT_EQ(c[0].kind, k.kind) << k.type;
        // Tau shows that the kind takes effect during loading: "DRK" drops the 5 and reads 0,
        // while "drk" is not the keyword, loads as a standard chamber and keeps the 5.
        EXPECT_EQ(c[0].tau, k.kind == ChamberDrk ? 0.0 : 5.0) << k.type;
    }
}

TEST_F(ChambersDb, MissingElementsAndAttributesReadZero) {
    // Four ways to have no plain number: no attribute, an attribute of another name, a text that
    // is no number, and a number with a unit behind it. Only the last gives a value.
    write(chambersXml("<chamber><Square/><Topen x=\"5\"/><FlowMin v=\"abc\"/><FlowMax v=\"2.5lpm\"/></chamber>"));
    auto c = loaded();
    ASSERT_EQ(c.size(), 1u);
    // The zeroed definition also demands empty texts and kind zero, as the chamber has no Name,
    // Descr or Type.
    ChamberDef expected{};
    expected.flowMax = 2.5;  // the leading number of the text
    EXPECT_EQ(std::memcmp(&c[0], &expected, sizeof expected), 0);
}

TEST_F(ChambersDb, TextsAreCutToTheFieldAndLongOnesReadEmpty) {
    std::string name40(40, 'n');
    // The two lengths stand on either side of a limit: 255 characters are read and cut to the 31
    // the field holds, but 256 are not cut, they read as empty.
    std::string descr255(255, 'd'), descr256(256, 'd');
    write(chambersXml("<chamber><Name>" + name40 + "</Name><Descr>" + descr255 + "</Descr></chamber>" +
                      "<chamber><Name>B</Name><Descr>" + descr256 + "</Descr></chamber>"));
    auto c = loaded();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(fieldText(c[0].name), std::string(31, 'n'));
    EXPECT_EQ(fieldText(c[0].description), std::string(31, 'd'));
    EXPECT_EQ(fieldText(c[1].description), "");
}

TEST_F(ChambersDb, TextsAreUtf8InTheFileAndTheCodePageInMemory) {
    write(chambersXml("<chamber><Name>K\xC3\xBCvette</Name><Descr>10 cm\xC2\xB2 \xE2\x82\xAC</Descr></chamber>"));
    auto c = loaded();
    ASSERT_EQ(c.size(), 1u);
    // Two bytes of UTF-8, C3 BC, become the single byte FC. In the description the three bytes E2
    // 82 AC become 80, the euro sign's place in Windows-1252. Saving has to turn them back into
    // the same UTF-8.
    EXPECT_EQ(fieldText(c[0].name), "K\xFCvette");
    EXPECT_EQ(fieldText(c[0].description), "10 cm\xB2 \x80");
    CChambersDb db{dataPath(kChambersFileName)};
    db.SetChambers(c);
    ASSERT_TRUE(db.Save());
    EXPECT_NE(saved().find("<Descr>10 cm\xC2\xB2 \xE2\x82\xAC</Descr>"), std::string::npos) << saved();
}

TEST_F(ChambersDb, ElementOfAnyNameAfterTheFirstChamberIsAChamber) {
    // The list starts at the first element named "chamber", so "info" before it is passed over.
    // From there on "other" counts as a chamber too and keeps its place between A and C.
    write(chambersXml("<info v=\"1\"/>" + chamberXml("A") + "<other><Name>O</Name></other>" + chamberXml("C")));
    auto c = loaded();
    ASSERT_EQ(c.size(), 3u);
    EXPECT_STREQ(c[0].name, "A");
    EXPECT_STREQ(c[1].name, "O");
    EXPECT_STREQ(c[2].name, "C");
}

TEST_F(ChambersDb, ReservedElementsAreNeitherChambersNorTouched) {
    // FF and LT stand inside chamber A, and another FF stands between the chambers. The first must
    // outlive an update of A, the second must neither be counted nor end the walk to B.
    write(chambersXml(chamberXml("A", "<FF v=\"0.984\" k=\"x\"/><LT v=\"1\">keep</LT>") +
                      "<FF v=\"sibling\"/>" + chamberXml("B")));
    auto c = loaded();
    ASSERT_EQ(c.size(), 2u) << "an FF element among the chambers is not a chamber";
    EXPECT_STREQ(c[1].name, "B");
    CChambersDb db{dataPath(kChambersFileName)};
    // The definitions carry nothing of FF or LT, so these can only come from the file that Save
    // merges into.
    db.SetChambers({chamber("A", 0.5), chamber("B", 0.6)});
    ASSERT_TRUE(db.Save());
    std::string text = saved();
    EXPECT_NE(text.find("<FF v=\"0.984\" k=\"x\" />"), std::string::npos) << text;
    EXPECT_NE(text.find("<LT v=\"1\">keep</LT>"), std::string::npos) << text;
    EXPECT_NE(text.find("<FF v=\"sibling\" />"), std::string::npos) << text;
}

// Each bad file fails, and the report names the check that failed.
TEST_F(ChambersDb, BadFilesDoNotLoadAndSayWhy) {
    const struct {
        const char* xml;
        LoadCheck check;
        // Only a part is matched, since the report can carry more, such as the place of the error.
        const char* text;  // a part of the report's text
    } cases[] = {
        {"", LoadCheck::Empty, "empty"},
        {"not xml at all", LoadCheck::NotXml, "not XML: "},
        {"<chambers version=\"2.0\"><chamber><Name>A</Name></chambers>", LoadCheck::NotXml, "at line 1"},
        {"<?xml version=\"1.0\"?><rooms><chamber><Name>A</Name></chamber></rooms>", LoadCheck::NoChambersElement,
         "no chambers element"},
        {"<?xml version=\"1.0\"?><chambers version=\"2.0\"></chambers>", LoadCheck::NoChamberElement,
         "no chamber element"},
        {"<?xml version=\"1.0\"?><chambers version=\"2.0\"><other><Name>A</Name></other></chambers>",
         LoadCheck::NoChamberElement, "no chamber element"},
    };
    for (const auto& c : cases) {
        write(c.xml);
        // A new object for each case, so that the zero count and the report cannot be left over
        // from the case before.
        CChambersDb db{dataPath(kChambersFileName)};
        EXPECT_FALSE(db.Load()) << c.xml;
        EXPECT_EQ(db.Count(), 0u) << c.xml;
        EXPECT_EQ(db.LastLoad().check, c.check) << c.xml;
        EXPECT_NE(loadReportText(db.LastLoad()).find(c.text), std::string::npos) << c.xml << ": "
                                                                                 << loadReportText(db.LastLoad());
    }
    CChambersDb db{dataPath(kChambersFileName)};
    // A file that is not there has its own check value, apart from the one for a file that is
    // there and empty.
    EXPECT_FALSE(db.LoadFile(data.file("missing.xcfg")));
    EXPECT_EQ(db.LastLoad().check, LoadCheck::Missing);
}

TEST_F(ChambersDb, DeeplyNestedFileIsRefusedWithoutExhaustingTheStack) {
    std::string deep;
    // The depth is chosen for a parser that calls itself for each nested element: without a limit,
    // 200000 levels would use up the stack. The load has to return false instead.
    for (int i = 0; i < 200000; ++i) deep += "<a>";
    for (int i = 0; i < 200000; ++i) deep += "</a>";
    write(chambersXml(chamberXml("A", deep)));
    CChambersDb db{dataPath(kChambersFileName)};
    EXPECT_FALSE(db.Load());
    db.SetChambers({chamber("A", 1)});
    EXPECT_TRUE(db.Save()) << "an unreadable file is replaced by a new one";
    EXPECT_EQ(loaded().size(), 1u);
}

TEST_F(ChambersDb, AbsurdNumbersLoadWithoutWrapping) {
    write(chambersXml("<chamber><Name>X</Name><Topen v=\"99999999999999\"/><Tclose v=\"-99999999999999\"/>"
                      "<Square v=\"1e999\"/><FlowMin v=\"-1e-999\"/></chamber>"));
    auto c = loaded();
    ASSERT_EQ(c.size(), 1u);
    // Whole numbers beyond 32 bits stop at the nearest limit; a plain conversion could wrap to
    // some ordinary looking value.
    EXPECT_EQ(c[0].tOpen, INT32_MAX);
    EXPECT_EQ(c[0].tClose, INT32_MIN);
    // The number is too large for a double, so any huge result will do, infinity included. The
    // tiny negative one becomes zero, and a negative zero also compares equal to 0.0.
    EXPECT_GT(c[0].square, 1e300);
    EXPECT_EQ(c[0].flowMin, 0.0);
}

TEST_F(ChambersDb, SaveWritesTheFieldsInTheirFormats) {
    CChambersDb db{dataPath(kChambersFileName)};
    // The square has one digit more than the file keeps: four decimals turn 0.00125 into 0.0013.
    // Tau is written with five decimals and an exponent, so 0.0166 gives 1.66000e-02.
    db.SetChambers({chamber("LC-4 Broad", 0.00125)});
    ASSERT_TRUE(db.Save());
    std::string text = saved();
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the text begins with the declaration.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", 0), 0u) << text;
    for (const char* part : {"<chambers version=\"2.0\">", "<Name>LC-4 Broad</Name>", "<Descr>new LC-4 Broad</Descr>",
                             "<Type>STD</Type>", "<Square v=\"0.0013\" />", "<Topen v=\"30\" />",
                             "<Tclose v=\"90\" />", "<FlowMin v=\"0.25\" />", "<FlowMax v=\"1.50\" />",
                             "<Tau v=\"1.66000e-02\" />", "<DfuRes v=\"0.912\" />"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    std::size_t name = text.find("<Name>"), descr = text.find("<Descr>"), type = text.find("<Type>"),
                square = text.find("<Square"), tau = text.find("<Tau"), dfu = text.find("<DfuRes");
    // The children of a new chamber are written in this fixed order, although loading takes them
    // in any order.
    EXPECT_TRUE(name < descr && descr < type && type < square && square < tau && tau < dfu) << text;
}

TEST_F(ChambersDb, DarkChamberKeepsTheTauOfTheFile) {
    write(chambersXml("<chamber><Name>LC-4D</Name><Type>DRK</Type><Tau v=\"3.3e-02\"/><DfuRes v=\"0.5\"/>"
                      "<Square v=\"0.0010\"/></chamber>"));
    auto c = loaded();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].tau, 0.0);
    EXPECT_EQ(c[0].dfuRes, 0.0);
    // One changed field shows that the chamber is really updated: Square goes from 0.0010 to
    // 0.0020 while Tau and DfuRes keep the very text of the file. Writing the zeros held in memory
    // would lose the numbers for good.
    c[0].square = 0.002;
    CChambersDb db{dataPath(kChambersFileName)};
    db.SetChambers(c);
    ASSERT_TRUE(db.Save());
    TiXmlDocument doc;
    parseSaved(doc);
    TiXmlElement* e = doc.FirstChildElement("chambers")->FirstChildElement("chamber");
    EXPECT_STREQ(valueOf(e, "Tau"), "3.3e-02");
    EXPECT_STREQ(valueOf(e, "DfuRes"), "0.5");
    EXPECT_STREQ(valueOf(e, "Square"), "0.0020");
}

TEST_F(ChambersDb, NewDarkChamberGetsNoTauElement) {
    CChambersDb db{dataPath(kChambersFileName)};
    db.SetChambers({chamber("LC-4D Dark", 0.001, ChamberDrk)});
    ASSERT_TRUE(db.Save());
    // The zeros of a dark chamber stand for "not used" and are left out, so a new one has neither
    // element.
    EXPECT_EQ(saved().find("<Tau"), std::string::npos);
    EXPECT_EQ(saved().find("<DfuRes"), std::string::npos);
    EXPECT_NE(saved().find("<Type>DRK</Type>"), std::string::npos);
}

TEST_F(ChambersDb, SavingMoreChambersUpdatesInPlaceAndAppends) {
    write(chambersXml(chamberXml("A", "<Note>a</Note>") + chamberXml("B") + chamberXml("C")));
    CChambersDb db{dataPath(kChambersFileName)};
    // Nothing was loaded before, so Save itself has to read the file to find A, B and C. They are
    // updated where they stand and D goes to the end.
    db.SetChambers({chamber("A", 0.1), chamber("B", 0.2), chamber("C", 0.3), chamber("D", 0.4)});
    ASSERT_TRUE(db.Save());
    TiXmlDocument doc;
    parseSaved(doc);
    EXPECT_EQ(namesIn(doc), (std::vector<std::string>{"A", "B", "C", "D"}));
    TiXmlElement* a = doc.FirstChildElement("chambers")->FirstChildElement("chamber");
    EXPECT_STREQ(valueOf(a, "Square"), "0.1000");
    ASSERT_NE(a->FirstChildElement("Note"), nullptr) << "elements the program does not own stay";
    EXPECT_STREQ(valueOf(a->NextSiblingElement()->NextSiblingElement()->NextSiblingElement(), "Square"), "0.4000");
    EXPECT_EQ(loaded().size(), 4u);
}

TEST_F(ChambersDb, TheWalkForAChamberStartsAtTheOnePlacedBefore) {
    write(chambersXml(chamberXml("A") + chamberXml("B") + chamberXml("C")));
    CChambersDb db{dataPath(kChambersFileName)};
    // B is found as the second element, and the search for A goes on from there. It passes C,
    // finds no A and appends a new one. An array in another order than the file can thus leave two
    // chambers of one name, the first with its old values.
    db.SetChambers({chamber("B", 0.2), chamber("A", 0.1)});
    ASSERT_TRUE(db.Save());
    TiXmlDocument doc;
    parseSaved(doc);
    EXPECT_EQ(namesIn(doc), (std::vector<std::string>{"A", "B", "C", "A"}));
    TiXmlElement* first = doc.FirstChildElement("chambers")->FirstChildElement("chamber");
    EXPECT_STREQ(valueOf(first, "Square"), "0.0010") << "the first A is not the one written";
    EXPECT_STREQ(valueOf(first->NextSiblingElement(), "Square"), "0.2000");
}

TEST_F(ChambersDb, ChambersThatAreNoLongerInTheArrayStay) {
    write(chambersXml(chamberXml("A") + chamberXml("B")));
    CChambersDb db{dataPath(kChambersFileName)};
    // Taking a chamber out of the array does not delete it from the file; B has no definition here
    // and still stays.
    db.SetChambers({chamber("A", 0.7)});
    ASSERT_TRUE(db.Save());
    TiXmlDocument doc;
    parseSaved(doc);
    EXPECT_EQ(namesIn(doc), (std::vector<std::string>{"A", "B"}));
}

TEST_F(ChambersDb, VersionBelowTwoBecomesTwoOtherwiseKept) {
    struct Case {
        const char* attribute;  // the whole attribute text in the file, or "" for none
        // The text is kept where the version counts as two or more, so "2.10" is not shortened,
        // and "1.99999" is near enough to pass. A missing version or one that is no number becomes
        // "2.0", and a bare "2" is written as "2.0" as well.
        const char* saved;
    } cases[] = {{" version=\"1.5\"", "2.0"}, {" version=\"3.1\"", "3.1"}, {" version=\"2.0\"", "2.0"},
                 {" version=\"2.10\"", "2.10"}, {"", "2.0"}, {" version=\"abc\"", "2.0"},
                 {" version=\"2\"", "2.0"}, {" version=\"1.99999\"", "1.99999"}};
    for (const Case& c : cases) {
        // The file is put together by hand because chambersXml() always writes a version
        // attribute, and one case needs none.
        write(std::string("<?xml version=\"1.0\"?><chambers") + c.attribute + ">" + chamberXml("A") + "</chambers>");
        CChambersDb db{dataPath(kChambersFileName)};
        ASSERT_TRUE(db.Load()) << c.attribute;
        ASSERT_TRUE(db.Save());
        TiXmlDocument doc;
        parseSaved(doc);
        EXPECT_STREQ(doc.FirstChildElement("chambers")->Attribute("version"), c.saved) << c.attribute;
    }
}

TEST_F(ChambersDb, EverythingTheProgramDoesNotOwnIsKept) {
    write("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<!-- lab copy -->\n"
          "<chambers version=\"2.0\" site=\"north\">\n<chamber serial=\"77\">"
          "<Name>A</Name><Square v=\"0.0010\" unit=\"m2\"/><Extra><Deep a=\"1\"/></Extra></chamber>\n"
          "</chambers>\n<trailer/>\n");
    CChambersDb db{dataPath(kChambersFileName)};
    ASSERT_TRUE(db.Load());
    ASSERT_TRUE(db.Save());
    std::string text = saved();
    // The parts are spelled as the XML printer writes them, with a blank before the closing slash.
    // Content is kept, not spacing: "<trailer/>" comes back as "<trailer />".
    for (const char* part : {"<!-- lab copy -->", "site=\"north\"", "<chamber serial=\"77\">", "unit=\"m2\"",
                             "<Deep a=\"1\" />", "<trailer />"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
}

TEST_F(ChambersDb, SaveOverAnUnreadableFileStartsANewDocument) {
    write("garbage <<<");
    CChambersDb db{dataPath(kChambersFileName)};
    // No Load comes before the save; Save finds out by itself that the old text cannot be parsed.
    db.SetChambers({chamber("A", 0.1)});
    ASSERT_TRUE(db.Save());
    auto c = loaded();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(saved().find("garbage"), std::string::npos);
}

TEST_F(ChambersDb, SaveAddsTheChambersElementWhenTheFileLacksIt) {
    write("<?xml version=\"1.0\"?><config><x/></config>");
    CChambersDb db{dataPath(kChambersFileName)};
    db.SetChambers({chamber("A", 0.1)});
    ASSERT_TRUE(db.Save());
    TiXmlDocument doc;
    parseSaved(doc);
    // The foreign top element stays and chambers is added beside it, not inside it.
    ASSERT_NE(doc.FirstChildElement("config"), nullptr);
    ASSERT_NE(doc.FirstChildElement("chambers"), nullptr);
    EXPECT_STREQ(doc.FirstChildElement("chambers")->Attribute("version"), "2.0");
}

TEST_F(ChambersDb, SaveAndLoadAgreeWhateverTheUserLocale) {
    CChambersDb db{dataPath(kChambersFileName)};
    std::vector<ChamberDef> chambers = {chamber("A", 0.0025), chamber("D", 0.001, ChamberDrk)};
    // The kind is changed after the chamber was built as a standard one, so its tau and dfuRes
    // stay other than zero and are written.
    chambers[0].kind = ChamberAvg;
    db.SetChambers(chambers);
    ASSERT_TRUE(db.Save());
    EXPECT_EQ(saved().find(','), std::string::npos) << "no decimal comma in the file";
    auto back = loaded();
    ASSERT_EQ(back.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_STREQ(back[i].name, chambers[i].name);
        EXPECT_EQ(back[i].kind, chambers[i].kind);
        // Equal values can be expected because the numbers chosen fit the saved formats: 0.0025
        // needs four decimals and 0.912 three, so nothing is rounded away.
        EXPECT_DOUBLE_EQ(back[i].square, chambers[i].square);
        EXPECT_DOUBLE_EQ(back[i].tau, chambers[i].tau);
        EXPECT_DOUBLE_EQ(back[i].dfuRes, chambers[i].dfuRes);
        EXPECT_EQ(back[i].tClose, chambers[i].tClose);
    }
}

TEST_F(ChambersDb, SaveThatCouldNotBeLoadedAgainKeepsTheOldFile) {
    // An unquoted attribute value of invalid UTF-8, which the parser takes and its printer quotes so
    // that the closing quote is swallowed on the next read.
    const std::string file = chambersXml(chamberXml("A", "<LT v=\xFF\xFF\xFF\xC7/>"));
    write(file);
    CChambersDb db{dataPath(kChambersFileName)};
    ASSERT_TRUE(db.Load());
    EXPECT_FALSE(db.Save());
    // The bytes are compared with what was written, so even a rewrite that only changed the
    // spacing would show.
    EXPECT_EQ(saved(), file);
    EXPECT_TRUE(db.Load()) << "the program still starts";
}

TEST_F(ChambersDb, SaveFailsWhenTheFolderIsMissing) {
    CChambersDb db{dataPath(kChambersFileName)};
    db.SetChambers({chamber("A", 0.1)});
    EXPECT_FALSE(db.SaveFile("/nonexistent-folder/chambers.xcfg"));
}

TEST(ChambersDbFind, FirstExactMatchWins) {
    CChambersDb db{dataPath(kChambersFileName)};
    db.SetChambers({chamber("LC-4", 1), chamber("LC-4D", 2), chamber("LC-4", 3)});
    ASSERT_NE(db.Find("LC-4"), nullptr);
    // The squares serve as marks: 1 shows that the first of the two "LC-4" entries was returned,
    // not the third entry. The other lookups show that case counts and that the start of a name is
    // not enough.
    EXPECT_EQ(db.Find("LC-4")->square, 1);
    EXPECT_EQ(db.Find("lc-4"), nullptr);
    EXPECT_EQ(db.Find("LC"), nullptr);
}

}  // namespace
}  // namespace vrx
