// One identification for every program: the polling loop (the desktop program and vrxtool download),
// the session of vrxtool sync and probe, and the probe's snapshot meet the same simulated instruments
// and must come to the same findings and leave the same connection state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connection/calendar.h"
#include "connection/instrument_session.h"
#include "connection_fixture.h"
#include "platform/text_ids.h"

namespace vrx::test::loop {
namespace {

struct IdentityCase {
    const char* model;
    const char* firmware;
    bool foreign;
    bool newer;
};

// The ids the program tells, in its order.
std::vector<int> toldFor(const IdentityCase& c) {
    std::vector<int> ids;
    if (c.foreign) ids.push_back(text_id::kForeignInstrument);
    if (c.newer) ids.push_back(text_id::kNewerFirmware);
    return ids;
}

std::vector<int> idsOf(const std::vector<Problem>& problems) {
    std::vector<int> ids;
    for (const Problem& p : problems) ids.push_back(p.id);
    return ids;
}

sim::InstrumentOptions instrumentFor(const IdentityCase& c) {
    sim::InstrumentOptions o = quickInstrument();
    o.model = c.model;
    o.firmware = c.firmware;
    return o;
}

class OneIdentification : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(OneIdentification, EveryCallerFindsTheSame) {
    const IdentityCase& c = GetParam();
    const std::vector<int> told = toldFor(c);

    // The polling loop: its Identify step, until it goes on to Synchronize or ends the connection.
    std::uint32_t loopVersion = 0;
    {
        ConnectionRig rig({instrumentFor(c)});
        rig.openProject();
        rig.connection.ConnectDevice();
        rig.tickUntil([&] {
            return !rig.connection.portOpen() || rig.doc.connection().pollState == PollState::Synchronize;
        });
        EXPECT_EQ(rig.prompts.ids, told) << "the loop";
        EXPECT_EQ(rig.connection.portOpen(), !c.foreign) << "the loop ends a foreign instrument's connection";
        EXPECT_EQ(rig.doc.connection().online, !c.foreign);
        loopVersion = rig.doc.connection().deviceVersion;
        if (!c.foreign) {
            EXPECT_STREQ(rig.doc.connection().deviceId, "VX0001");
            EXPECT_STREQ(rig.doc.connection().rthId, "RVX0001");
        }
    }

    // The session of vrxtool sync and probe over the same instrument.
    {
        ConnectionRig rig({instrumentFor(c)});
        InstrumentSession session(rig.doc, rig.device, rig.clock.fake);
        rig.doc.selection.deviceAddress = kDirectAddress;
        ASSERT_TRUE(session.Connect(ConnectOptions{}).connected);
        const Result<Identification> identified = session.Identify();
        ASSERT_TRUE(identified) << identified.problem().text();
        EXPECT_EQ(identified->foreign, c.foreign);
        EXPECT_EQ(identified->newerFirmware, c.newer);
        EXPECT_EQ(idsOf(identified->findings()), told) << "the session";
        EXPECT_TRUE(rig.prompts.ids.empty()) << "the session tells nothing itself";
        // The connection state as the loop leaves it (online comes from the link search there).
        EXPECT_EQ(rig.doc.connection().online, !c.foreign);
        if (!c.foreign) {
            EXPECT_EQ(rig.doc.connection().deviceVersion, loopVersion);
            EXPECT_STREQ(rig.doc.connection().deviceId, "VX0001");
            EXPECT_STREQ(rig.doc.connection().rthId, "RVX0001");
        }

        // The probe's snapshot in the same session.
        const ProbeSnapshot s = session.Probe();
        ASSERT_TRUE(s.identification.has_value());
        EXPECT_EQ(idsOf(s.identification->findings()), told) << "the probe";
        EXPECT_STREQ(s.identification->identity.controller.name, c.model);
    }
}

// 1.0.2 is the newest firmware the program knows; its last number does not count.
INSTANTIATE_TEST_SUITE_P(Cases, OneIdentification,
                         ::testing::Values(IdentityCase{"VRX-30C", "1.0.2.0", false, false},
                                           IdentityCase{"VRX-30C", "1.0.2.9", false, false},
                                           IdentityCase{"VRX-30C", "1.0.3.0", false, true},
                                           IdentityCase{"VRX-30CX", "1.0.2.0", false, false},
                                           IdentityCase{"VRX-31", "1.0.2.0", true, false},
                                           IdentityCase{"VRX-31", "2.0.0.0", true, true}),
                         [](const auto& info) { return std::string("Case") + std::to_string(info.index); });

// An instrument that does not answer identification is a problem for the session (vrxtool says it);
// nothing of it reaches the connection state.
TEST(Identification, AnUnansweredInfoIsAProblemAndNothingIsTaken) {
    ConnectionRig rig({quickInstrument()});
    rig.doc.selection.deviceAddress = kDirectAddress;
    InstrumentSession session(rig.doc, rig.device, rig.clock.fake);
    ASSERT_TRUE(session.Connect(ConnectOptions{}).connected);
    rig.device.deaf = true;  // switched off after the link search
    const Result<Identification> identified = session.Identify();
    ASSERT_FALSE(identified);
    EXPECT_EQ(identified.problem().id, text_id::kNotIdentified);
    EXPECT_FALSE(rig.doc.connection().online);
    EXPECT_EQ(rig.doc.connection().deviceVersion, 0u);
}

// The clock rule of identification: implausible clocks are set without a question, 60 s is asked.
TEST(Identification, ClockCheck) {
    const std::time_t now = localMidnight();
    const CalendarTime at = ToCalendar(now);
    struct Case {
        long instrumentAhead;
        bool ask;
    } cases[] = {{0, false}, {59, false}, {-59, false}, {60, true}, {-60, true}, {-3600, true}};
    for (const Case& c : cases) {
        const ClockCheck check = CheckClock(ToCalendar(now + c.instrumentAhead), now);
        EXPECT_TRUE(check.plausible);
        EXPECT_EQ(check.offsetSeconds, -c.instrumentAhead) << "PC minus instrument";
        EXPECT_EQ(check.askToSet, c.ask) << c.instrumentAhead;
    }
    CalendarTime never = at;
    never.month = 13;
    const ClockCheck implausible = CheckClock(never, now);
    EXPECT_FALSE(implausible.plausible);
    EXPECT_FALSE(implausible.askToSet) << "set without asking";
}

}  // namespace
}  // namespace vrx::test::loop
