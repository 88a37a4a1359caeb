// The sample installation in data/ is what the demo and a new lab start from: it must load, and it
// must hold what each part of the program looks for.
#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/data_dir.h"
#include "platform/safe_file.h"
#include "records/sensor_ids.h"
#include "refdb/chambers_db.h"
#include "refdb/net_list.h"
#include "refdb/sensors_db.h"
#include "refdb/sensors_text.h"

namespace vrx {
namespace {

// Both folders are string macros set by the build: kSource holds the sample files as written,
// kBuilt the copies the build produced from them.
const std::string kSource = VIRIDEX_SAMPLE_SOURCE;
const std::string kBuilt = VIRIDEX_SAMPLE_DATA;

// Parses sensors.txt afresh for each test. The fatal assertions in SetUp keep a test body from
// running on an empty or half-read list, and a parse failure prints the line to look at.
class SampleSensors : public testing::Test {
protected:
    void SetUp() override {
        std::string text;
        ASSERT_TRUE(readFile(kSource + "/sensors.txt", text));
        SensorsTextError error;
        ASSERT_TRUE(parseSensorsText(text, sensors, error)) << "sensors.txt:" << error.line << ": " << error.message;
    }
    bool any(bool (*match)(const SensorDef&)) const { return std::any_of(sensors.begin(), sensors.end(), match); }
    bool hasId(const std::string& id) const {
        return std::any_of(sensors.begin(), sensors.end(), [&](const SensorDef& s) { return fieldText(s.id) == id; });
    }
    std::vector<SensorDef> sensors;
};

// The comparison is byte for byte, so a sensors.dat left over from an older text fails here even
// if it still loads.
TEST_F(SampleSensors, TheBuildMadeSensorsDatFromTheText) {
    std::string built;
    ASSERT_TRUE(readFile(kBuilt + "/sensors.dat", built));
    EXPECT_EQ(built, sensorsImage(sensors));
    // The path given to the constructor is not the one read: LoadFile names its own file.
    CSensorsDb db{dataPath(kSensorsFileName)};
    EXPECT_TRUE(db.LoadFile(kBuilt + "/sensors.dat"));
}

TEST_F(SampleSensors, EveryTypeHasItsTemplate) {
    std::set<std::string> types;
    for (const SensorDef& s : sensors) types.insert(fieldText(s.type));
    // A template is an entry whose ID is \" Sample \" plus the type, with a leading blank that is
    // part of the ID. Type TEMP, for example, needs \" Sample TEMP\".
    for (const std::string& type : types) EXPECT_TRUE(hasId(" Sample " + type)) << type;
}

TEST_F(SampleSensors, HoldsTheFamiliesTheInstrumentAndTheDialogsLookFor) {
    for (const char* id : {"RTH/R PAR", "RTH/AT", "RTH/RH"}) EXPECT_TRUE(hasId(id)) << id;
    auto id = [](const SensorDef& s) { return fieldText(s.id); };
    // One match is not enough, since the PAR entry required above could be that one.
    EXPECT_TRUE(std::count_if(sensors.begin(), sensors.end(), [&](const SensorDef& s) {
        return sensorFamily(id(s)) == SensorFamily::RthRadiation;
    }) > 1) << "radiation variants besides PAR";
    // The three SMTE checks ask for separate variants. Excluding calibrated IDs here means that a
    // list with only calibrated moisture entries fails.
    EXPECT_TRUE(std::any_of(sensors.begin(), sensors.end(), [&](const SensorDef& s) {
        return id(s).starts_with("RTH/SMTE") && isSoilMoisture(id(s)) && !isCalibratedSoilMoisture(id(s));
    }));
    EXPECT_TRUE(std::any_of(sensors.begin(), sensors.end(), [&](const SensorDef& s) {
        return id(s).starts_with("RTH/SMTE") && isCalibratedSoilMoisture(id(s));
    }));
    EXPECT_TRUE(std::any_of(sensors.begin(), sensors.end(), [&](const SensorDef& s) {
        return id(s).starts_with("RTH/SMTE") && isSoilConductivity(id(s));
    }));
    for (const char* prefix : {"LT-LC", "CV/", "VRX/"}) {
        EXPECT_TRUE(std::any_of(sensors.begin(), sensors.end(), [&](const SensorDef& s) {
            return id(s).starts_with(prefix);
        })) << prefix;
    }
}

TEST_F(SampleSensors, AnalogueInputSensorsHaveUnitsRangeAndCalibration) {
    int user = 0;
    for (const SensorDef& s : sensors) {
        std::string id = fieldText(s.id);
        // Only the User family is held to these rules; other families are skipped, so their units,
        // range or coefficients may be empty without failing.
        if (sensorFamily(id) != SensorFamily::User) continue;
        ++user;
        EXPECT_FALSE(fieldText(s.units).empty()) << id;
        EXPECT_LT(s.minimum, s.maximum) << id;
        EXPECT_GT(s.maxVolts, 0.0) << id << " is read from an analogue input";
        // A single non-zero coefficient is enough; which one it is does not matter.
        EXPECT_TRUE(std::any_of(std::begin(s.coef), std::end(s.coef), [](double c) { return c != 0; })) << id;
        EXPECT_GE(s.decimals, 0);
        EXPECT_LE(s.decimals, kMaxDecimals);
    }
    // Without this minimum the test would pass on a list in which no sensor belongs to the User
    // family, as the loop would then check nothing.
    EXPECT_GE(user, 4);
}

TEST(SampleChambers, NormalAveragingAndDarkTypes) {
    CChambersDb db{dataPath(kChambersFileName)};
    ASSERT_TRUE(db.LoadFile(kSource + "/chambers.xcfg"));
    std::set<std::int32_t> kinds;
    bool darkLc4d = false;
    for (const ChamberDef& c : db.Chambers()) {
        kinds.insert(c.kind);
        // The flag collects over the loop: one dark chamber whose name starts with LC-4D sets it,
        // and later chambers cannot clear it.
        darkLc4d |= c.kind == ChamberDrk && fieldText(c.name).starts_with("LC-4D");
        EXPECT_GT(c.square, 0.0) << c.name;
        EXPECT_LT(c.flowMin, c.flowMax) << c.name;
        EXPECT_GT(c.tOpen, 0) << c.name;
        // Works in both directions: a dark chamber must have a tau of zero, and a chamber of
        // another kind must not.
        EXPECT_EQ(c.kind == ChamberDrk, c.tau == 0.0) << c.name;
    }
    // Set equality asks for all three kinds and also rejects a kind outside them.
    EXPECT_EQ(kinds, (std::set<std::int32_t>{ChamberStd, ChamberAvg, ChamberDrk}));
    EXPECT_TRUE(darkLc4d);
    CChambersDb built{dataPath(kChambersFileName)};
    EXPECT_TRUE(built.LoadFile(kBuilt + "/chambers.xcfg"));
}

TEST(SampleNetList, ThreeInstrumentsWithRadioAddresses) {
    auto devices = loadNetDevicesFile(kSource + "/net.xcfg");
    ASSERT_EQ(devices.size(), 3u);
    for (const NetDevice& d : devices) {
        std::string name = fieldText(d.name);
        EXPECT_FALSE(name.empty());
        // The parameter is unsigned char because std::isupper is undefined for negative values,
        // which a plain char above 127 may have.
        EXPECT_TRUE(std::none_of(name.begin(), name.end(), [](unsigned char c) { return std::isupper(c); })) << name;
        EXPECT_NE(d.address, 0) << name;
        EXPECT_NE(d.address, 0xFFFF) << name << ": that address means a direct connection";
    }
    // For the built copy only the number of devices is compared, not their names or addresses.
    EXPECT_EQ(loadNetDevicesFile(kBuilt + "/net.xcfg").size(), 3u);
}

}  // namespace
}  // namespace vrx
