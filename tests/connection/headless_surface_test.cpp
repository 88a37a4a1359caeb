// The one headless synchronization surface: the preference's answer for every set of offered
// buttons, a press of a button that is not on offer, and the project-name question decided by each
// preference and by a person's answers.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "connection/headless_surface.h"
#include "connection_fixture.h"

namespace vrx::test::loop {
namespace {

TEST(HeadlessSurface, Words) {
    EXPECT_EQ(ParseSyncPreference("pc"), SyncPreference::PC);
    EXPECT_EQ(ParseSyncPreference("instrument"), SyncPreference::Instrument);
    EXPECT_EQ(ParseSyncPreference("ask"), SyncPreference::Ask);
    EXPECT_FALSE(ParseSyncPreference("PC"));
    EXPECT_FALSE(ParseSyncPreference(""));
}

SyncView offering(std::initializer_list<SyncButton> buttons) {
    SyncView view;
    for (SyncButton b : buttons) view.buttonShown[b] = true;
    return view;
}

// Which button each side presses for the questions the engine puts, and for sets of buttons that
// leave its side nothing to press.
TEST(HeadlessSurface, ThePreferenceForEveryOfferOfButtons) {
    struct Case {
        const char* what;
        SyncView view;
        std::optional<SyncButton> pc, instrument;  // nothing: Cancel
    };
    const Case cases[] = {
        // The general question: its side buttons act for all changes.
        {"general", offering({ButtonViewDetails, ButtonInstrument, ButtonPC}), ButtonPC, ButtonInstrument},
        {"specific", offering({ButtonInstrument, ButtonPC, ButtonInstrumentAll, ButtonPCAll}), ButtonPCAll,
         ButtonInstrumentAll},
        {"project name", offering({ButtonInstrument, ButtonPC}), ButtonPC, ButtonInstrument},
        {"no button", offering({}), std::nullopt, std::nullopt},
        {"details only", offering({ButtonViewDetails}), std::nullopt, std::nullopt},
        {"one side only", offering({ButtonInstrument, ButtonInstrumentAll}), std::nullopt, ButtonInstrumentAll},
    };
    for (const Case& c : cases) {
        for (const bool pc : {true, false}) {
            PreferenceAsker asker(pc ? SyncPreference::PC : SyncPreference::Instrument);
            const SyncReply reply = asker.Answer(c.view);
            const std::optional<SyncButton> expected = pc ? c.pc : c.instrument;
            const std::string what = std::string(c.what) + (pc ? ", pc" : ", instrument");
            if (!expected) {
                EXPECT_EQ(reply.kind, SyncReply::Cancel) << what;
                continue;
            }
            EXPECT_EQ(reply.kind, SyncReply::Press) << what;
            EXPECT_EQ(reply.button, *expected) << what;
        }
    }
}

// An asker that answers from a list, then cancels; it keeps the buttons of every question it saw.
class ListedAsker final : public SyncAsker {
public:
    explicit ListedAsker(std::vector<SyncReply> replies) : replies_(std::move(replies)) {}
    SyncReply Answer(const SyncView& view) override {
        offered.push_back(view);
        if (next_ >= replies_.size()) return SyncReply::Cancelled();
        return replies_[next_++];
    }
    std::vector<SyncView> offered;

private:
    std::vector<SyncReply> replies_;
    std::size_t next_ = 0;
};

// The PC's project "Field 2" against the instrument's "Field 1": who wins the name question.
TEST(HeadlessSurface, TheNameQuestionByPreferenceAndByAPerson) {
    struct Case {
        const char* what;
        std::optional<SyncPreference> preference;  // nothing: the listed answers
        std::vector<SyncReply> replies;
        bool synchronized;
        const char* instrumentProject;  // what the instrument holds afterwards
        std::size_t questions;          // put to the person
    };
    const Case cases[] = {
        {"pc", SyncPreference::PC, {}, true, "Field 2", 0},
        {"instrument", SyncPreference::Instrument, {}, true, "Field 1", 0},
        {"person: PC", std::nullopt, {SyncReply::Pressed(ButtonPC)}, true, "Field 2", 1},
        // A button not on offer does nothing; the question is put again; "not yet" waits a tick.
        {"person: hidden, later, PC", std::nullopt,
         {SyncReply::Pressed(ButtonPCAll), SyncReply::NotYet(), SyncReply::Pressed(ButtonPC)}, true, "Field 2", 3},
        {"person: Cancel", std::nullopt, {SyncReply::Cancelled()}, false, "Field 1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConnectionRig rig;
        ListedAsker person(c.replies);
        rig.surface = [&]() -> std::unique_ptr<ChoiceSurface> {
            if (c.preference) return SurfaceFor(rig.clock.fake, *c.preference);
            return std::make_unique<HeadlessSurface>(rig.clock.fake, person);
        };
        rig.openProject("Field 2");
        rig.connection.ConnectDevice();
        rig.tickUntil(
            [&] {
                return !rig.connection.portOpen() ||
                       (rig.doc.connection().synchronized && rig.doc.connection().pollState == PollState::Idle);
            },
            20);
        EXPECT_EQ(rig.doc.connection().synchronized, c.synchronized);
        EXPECT_EQ(person.offered.size(), c.questions);
        for (const SyncView& v : person.offered) EXPECT_FALSE(v.buttonShown[ButtonPCAll]) << "the general question";
        // A synchronization that fails ends the connection at once, without "No response".
        EXPECT_EQ(rig.connection.portOpen(), c.synchronized);
        EXPECT_EQ(rig.prompts.count(10029), 0);
        const std::string reply = rig.instrument().Handle("project;id");
        EXPECT_NE(reply.find(std::string("\"") + c.instrumentProject + "\""), std::string::npos) << reply;
    }
}

}  // namespace
}  // namespace vrx::test::loop
