// The control panel's rules without a window: modes, masks, the three lists, pictures and settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connection/connection_writer.h"
#include "models/command_table.h"
#include "models/panel_model.h"
#include "models/column_widths.h"
#include "platform/codepage.h"
#include "platform/settings.h"
#include "project/document.h"
#include "project/validity.h"
#include "project/value_texts.h"
#include "project_fixture.h"
#include "records/record_cells.h"
#include "test_support.h"

namespace vrx::test {
namespace {

// Writes straight into the record through the address of the flag, so a test can change one flag
// without composing and parsing a status line.
void setFlag(DataRecord& r, int flag, int value) { *flagAddress(r, flag) = value; }

// Tests change the document directly and then call Update or Run on the panel, which is what makes
// it read the new state. The panel is constructed before the test body runs but has not loaded its
// settings, so the tests call LoadSettings themselves.
class PanelTest : public ::testing::Test {
protected:
    PanelTest() {
        refs.addChamber("Normal", ChamberStd, 0.1, 10);
        for (int c = 0; c < kChambers; ++c) doc.params.ltInput[c] = kNoLtInput;
    }

    // A project with chamber 1 and a known sensor in S1.
    void openProject() {
        // The type has to match the "Normal" chamber that the constructor added to the references,
        // and the slot id has to match the sensor added below. The range of -40 to 60 matters to
        // the test of a reading pinned at its end.
        setField(doc.params.chamberType[0], "Normal");
        setField(doc.params.slotId[0], "PT100");
        SensorDef& s = refs.addSensor("PT100", 1, -40, 60);
        setField(s.units, "C");
        // The path is set first because save() takes no file name.
        doc.setPath(data.file("panel.phj"));
        ASSERT_EQ(doc.save(), FileOk);
    }
    // An ASSERT in a helper ends only the helper, so after a refused line the calling test still
    // runs on with one record fewer.
    void addRecord(std::string_view fields, int minute) { ASSERT_TRUE(doc.AddData(recordLine(fields, minute)).stored()); }

    // The instrument as the status lines report it.
    void instrument(int mode, bool pump, int chamber = 0, int state = ChamberOpen) {
        ConnectionWriter(doc)->online = true;
        // Both modes are set because the command rules in stateOf() read lastMode.
        doc.status.lastMode = doc.status.mode = mode;
        doc.status.activeChamber = chamber;
        doc.status.chamberState = state;
        // These flags belong to the live record. Stored records keep their own, so the record view
        // and the live status can disagree about the pump.
        setFlag(doc.current, FlagPump, pump);
        setFlag(doc.current, FlagJr, 1);
        setFlag(doc.current, FlagSht, 1);
        doc.status.jrPresent = 1;
        // Every fault already confirmed by enough status lines.
        for (std::int32_t& run : doc.status.flagRun) run = 1000;
    }

    // The row is not range-checked. The order of the rows is fixed: 0 connection, 1 mode, 2 next
    // record, 3 chamber, 5 RTH and 6 pump.
    std::string statusValue(int row) const { return panel.statusRows()[std::size_t(row)].value; }
    std::vector<std::string> descriptions() const {
        std::vector<std::string> out;
        for (const PanelValueRow& row : panel.values()) out.push_back(row.description);
        return out;
    }
    std::vector<std::string> alarmParameters() const {
        std::vector<std::string> out;
        for (const PanelPairRow& row : panel.alarmRows()) out.push_back(row.parameter);
        return out;
    }

    // The command table's rules as they stand for `view` while the panel is the active view.
    bool enabled(const CPanelModel& view, int id) const { return commandEnabled(id, stateOf(view)); }
    bool checked(const CPanelModel& view, int id) const { return commandChecked(id, stateOf(view)); }
    // Built anew on each call, so enabled() and checked() see a change in the document even when
    // the view has had no Update.
    CommandState stateOf(const CPanelModel& view) const {
        CommandState s;
        s.activeView = ActiveView::Panel;
        s.projectOpen = doc.hasProject();
        s.deviceMode = doc.status.lastMode;
        addPanelState(s, view);
        return s;
    }

    // The order of declaration matters. The document takes the references, the settings take a
    // path inside the data folder, and the panel takes both document and settings, so each is
    // constructed before its users and destroyed after them.
    ScopedDataDir data;
    TestReferences refs;
    CProjectDoc doc{&refs};
    Settings settings{data.file("viridex.ini")};
    CPanelModel panel{doc, &settings};
};

TEST_F(PanelTest, AutomaticOperationFollowsTheDownloadsUnlessDiagnosticIsOn) {
    openProject();
    addRecord(";S1;21.5", 10);
    // Each pass makes its own view. Nothing is saved in between, so the second pass again starts
    // with diagnostic off and the command turns it on.
    for (bool diagnostic : {false, true}) {
        SCOPED_TRACE(diagnostic ? "diagnostic on" : "diagnostic off");
        // The document is shared by both passes, so the connection left by the first one is
        // cleared before the new view loads its settings.
        ConnectionWriter(doc)->online = false;
        CPanelModel view(doc, &settings);
        view.LoadSettings();
        if (diagnostic) {
            ASSERT_TRUE(view.Run(CmdDiagnosticMode));
        }
        instrument(ModeStart, true);
        view.Update(HintStatus);
        EXPECT_EQ(view.mode(), diagnostic ? PanelCurrentValues : PanelLastRecord);
        EXPECT_EQ(view.valuesCaption(), diagnostic ? "Current values" : "Last downloaded record");
        // In automatic operation the live values can be chosen only with diagnostic on; otherwise
        // the view is held on the last record.
        EXPECT_EQ(enabled(view, CmdCurrentValues), diagnostic);
        EXPECT_EQ(checked(view, CmdLastRecord), !diagnostic);
        EXPECT_EQ(checked(view, CmdDiagnosticMode), diagnostic);
        // Entering the record mode from a status line shows the record, not the live values.
        if (!diagnostic) {
            ASSERT_GE(view.values().size(), 1u);
            EXPECT_EQ(view.values()[0].value, timeText(doc.records[0].time, true));
        }
    }
}

TEST_F(PanelTest, ModeCommandsAndTheirRules) {
    panel.LoadSettings();
    EXPECT_FALSE(enabled(panel, CmdLastRecord)) << "no project";
    EXPECT_TRUE(checked(panel, CmdCurrentValues));
    // Run returns false for an id it does not handle, which lets the caller tell a foreign command
    // from one that was carried out.
    EXPECT_FALSE(panel.Run(32799)) << "not a panel command";

    openProject();
    addRecord(";S1;21.5", 10);
    ASSERT_TRUE(panel.Run(CmdLastRecord));
    EXPECT_EQ(panel.valuesCaption(), "Last downloaded record");
    EXPECT_FALSE(checked(panel, CmdCurrentValues));
    EXPECT_TRUE(checked(panel, CmdLastRecord));
    ASSERT_TRUE(panel.Run(CmdCurrentValues));
    EXPECT_EQ(panel.valuesCaption(), "Current values");

    // Setting lastMode alone is enough, without an Update, because the rule is worked out from the
    // document at the moment of asking.
    doc.status.lastMode = ModeStart;
    EXPECT_FALSE(enabled(panel, CmdCurrentValues)) << "disabled in automatic operation";
}

TEST_F(PanelTest, LastRecordRowsAndTexts) {
    openProject();
    addRecord(";C1:RA;3.25;C1:AF;1.5;S1;21.5;S19;1.5;S20;1.2;F:JR;1;F:PUMP;1;F:GA;1;F:FM;1", 10);
    // Differs from the first record in RA, S1 and the pump, so a row taken from the wrong record
    // would show: S1 would read 21.5 instead of 60, and the pump row would not say "Off".
    addRecord(";C1:RA;4.75;C1:AF;1.5;S1;60;S19;1.5;S20;1.2;F:JR;1;F:PUMP;0;F:GA;1;F:FM;1", 20);
    panel.LoadSettings();
    ASSERT_TRUE(panel.Run(CmdLastRecord));

    const std::vector<PanelValueRow>& rows = panel.values();
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0].description, "Time");
    EXPECT_EQ(rows[0].value, timeText(doc.records[1].time, true)) << "the last record, without seconds";

    // Looks a row up by its mask bit, since its position depends on which rows are shown. The
    // pointer leads into the panel's own list, so it must not be used after a command or update
    // that rebuilds the values.
    auto find = [&](int bit) -> const PanelValueRow* {
        for (const PanelValueRow& row : rows)
            if (row.bit == bit) return &row;
        return nullptr;
    };
    const PanelValueRow* sensor = find(slotRowBit(0));
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(sensor->description, cp1252ToUtf8(sensorTitleShort(refs.sensors[0], false)));
    EXPECT_EQ(sensor->units, "C");
    // The reading of 60 equals the sensor's maximum from openProject(), and reaching the limit is
    // enough for the asterisk; it need not be exceeded.
    EXPECT_EQ(sensor->value, "*" + numberText(60, 1)) << "pinned at the end of the sensor's range: marked";

    // The mask and the list have to agree: a chamber row is listed exactly when its bit is set.
    EXPECT_EQ(find(chamberRowBit(0, 1)) != nullptr, panel.rowMask().test(chamberRowBit(0, 1)));
    bool anyChamberRow = false;
    // Row bits are ordered: chamber rows from 0 up to slotRowBit(0), then the slots, then the
    // categories from categoryRowBit(0). A negative bit belongs to none of these groups and has to
    // be excluded first.
    for (const PanelValueRow& row : rows) anyChamberRow |= row.bit >= 0 && row.bit < slotRowBit(0);
    EXPECT_TRUE(anyChamberRow);

    // Category 10 is the pump. It gets a row here because the record itself has F:PUMP at 0,
    // whatever the live status says.
    const PanelValueRow* pump = find(categoryRowBit(10));
    ASSERT_NE(pump, nullptr) << "the record's pump was off";
    EXPECT_EQ(pump->description, "Pump");
    EXPECT_EQ(pump->value, "Off");

    // Current values: no chamber or category rows, the sensor by its slot reference.
    ASSERT_TRUE(panel.Run(CmdCurrentValues));
    for (const PanelValueRow& row : panel.values()) EXPECT_FALSE(row.bit >= 0 && row.bit < slotRowBit(0)) << row.description;
    for (const PanelValueRow& row : panel.values()) EXPECT_LT(row.bit, categoryRowBit(0)) << row.description;
    EXPECT_EQ(panel.values()[0].value, "") << "offline: no time";
}

TEST_F(PanelTest, OnlyTheTimeRowWithoutProjectOrRecords) {
    panel.LoadSettings();
    // The instrument is on-line before any project is open, so the two lists can be told apart:
    // the status list needs only the connection, while the values list also needs a project.
    instrument(ModeManual, true);
    panel.Update(0);
    EXPECT_EQ(descriptions(), std::vector<std::string>{"Time"});
    EXPECT_EQ(statusValue(0), "ON-LINE") << "the status list still follows the instrument";

    openProject();
    ASSERT_TRUE(panel.Run(CmdLastRecord));
    EXPECT_EQ(descriptions(), std::vector<std::string>{"Time"});
    // A project without records keeps the row and leaves its value empty, so the list never has to
    // be handled as empty in this mode.
    EXPECT_EQ(panel.values()[0].value, "");
}

TEST_F(PanelTest, StatusLineInLastRecordModeLeavesTheValuesAlone) {
    openProject();
    addRecord(";S1;21.5;F:PUMP;1", 10);
    panel.LoadSettings();
    instrument(ModeManual, false);
    ASSERT_TRUE(panel.Run(CmdLastRecord));
    // A copy, not a reference: the panel's own list may be rebuilt by the update below, and the
    // comparison needs the old rows.
    const std::vector<PanelValueRow> before = panel.values();
    // The revision also reveals a rebuild that happens to produce equal texts, which comparing the
    // rows would miss.
    const auto revision = panel.valuesRevision();
    // No Update followed the call to instrument(), so it is Run that brought the picture up to
    // date. An open chamber with the pump stopped counts as selected.
    EXPECT_EQ(panel.picture().chamberFrame[0], ChamberFrameSelected);

    // A new record arrives in the document, but only a status line is reported.
    addRecord(";S1;30.5;F:PUMP;1", 20);
    instrument(ModeManual, true, 1, ChamberClose);
    doc.status.chamberTimer = 12;
    panel.Update(HintStatus);
    EXPECT_EQ(panel.valuesRevision(), revision);
    ASSERT_EQ(panel.values().size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(panel.values()[i].value, before[i].value);
    EXPECT_EQ(panel.picture().chamberFrame[0], ChamberFrameIdle);
    EXPECT_EQ(panel.picture().chamberFrame[1], ChamberFrameClosed);
    EXPECT_EQ(statusValue(3), "Chamber 2 - CLOSED - 12s");

    // An Update without a hint rebuilds the values as well, and only now does the record stored at
    // minute 20 appear.
    panel.Update(0);
    EXPECT_NE(panel.valuesRevision(), revision);
    EXPECT_EQ(panel.values()[0].value, timeText(doc.records[1].time, true));
    panel.Update(HintRecords);  // ignored
    EXPECT_EQ(panel.values()[0].value, timeText(doc.records[1].time, true));
}

// One status and the whole picture expected from it. Chamber frames are 0 idle, 1 open, 2 closed
// and 3 selected with the pump stopped. Lamps 0 and 1 stand for manual and automatic, lamp 2 for
// alarms, and lamps 3 and 4 are lit in the cases with the pump running on-line.
struct PictureCase {
    const char* label;
    bool online;
    int mode, chamber, state;
    bool pump;
    std::array<int, 4> chambers;
    std::array<bool, 5> lamps;
    std::array<int, 2> airLines;
    std::array<bool, 4> buttons;
    const char* firstLabel;
};

// The off-line case still carries manual mode and a running pump, which shows that the connection
// overrides the rest: no frame, lamp, button or label remains. In automatic operation only the
// last button stays enabled, and the labels checked here are empty.
TEST_F(PanelTest, PicturesLampsAndButtons) {
    const PictureCase cases[] = {
        {"offline", false, ModeManual, 0, ChamberOpen, true, {0, 0, 0, 0}, {}, {0, 0}, {}, ""},
        {"manual, pump stopped", true, ModeManual, 2, ChamberOpen, false, {0, 0, 3, 0},
         {true, false, false, false, false}, {0, 0}, {true, true, true, true}, "Number"},
        {"manual, pump on, chamber 2 closed", true, ModeManual, 1, ChamberClose, true, {0, 2, 0, 0},
         {true, false, false, true, true}, {2, 2}, {true, true, true, true}, "Number"},
        {"automatic, chamber 4 open", true, ModeStart, 3, ChamberOpen, true, {0, 0, 0, 1},
         {false, true, false, true, true}, {0, 1}, {false, false, false, true}, ""},
        {"automatic, pause", true, ModeStart, 0, ChamberOff, false, {0, 0, 0, 0},
         {false, true, false, false, false}, {0, 0}, {false, false, false, true}, ""},
    };
    panel.LoadSettings();
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.label);
        instrument(c.mode, c.pump, c.chamber, c.state);
        // Has to follow instrument(), which sets the connection to on-line each time.
        ConnectionWriter(doc)->online = c.online;
        panel.Update(HintStatus);
        const PanelPicture& p = panel.picture();
        EXPECT_EQ(p.chamberFrame, c.chambers);
        EXPECT_EQ(p.lampOn, c.lamps);
        EXPECT_EQ(p.airLineFrame, c.airLines);
        EXPECT_EQ(p.buttonEnabled, c.buttons);
        EXPECT_EQ(p.buttonLabel[0], c.firstLabel);
        // The first label also tells whether labels are shown at all: when it is empty, the third
        // has to be empty too.
        EXPECT_EQ(p.buttonLabel[2], std::string(c.firstLabel).empty() ? "" : "Pump");
    }
}

struct ChamberTextCase {
    int mode, chamber, state;
    bool pump, rain;
    int timer;
    const char* text;
};

// In manual mode a chamber is named even with the pump stopped, and ChamberOff reads as OPEN. In
// automatic operation a stopped pump gives "Pause" whatever the chamber and timer say. The seconds
// appear with the pump running and a timer above zero: 25 gives " - 25s", while the 7 beside a
// stopped pump is left out.
TEST_F(PanelTest, ChamberStatusTexts) {
    const ChamberTextCase cases[] = {
        {ModeManual, 0, ChamberOff, false, false, 0, "Chamber 1 - OPEN"},
        {ModeManual, 2, ChamberOpen, false, false, 7, "Chamber 3 - OPEN"},
        {ModeManual, 3, ChamberClose, true, false, 0, "Chamber 4 - CLOSED"},
        {ModeStart, 1, ChamberOpen, true, false, 25, "Chamber 2 - OPEN - 25s"},
        {ModeStart, 1, ChamberOpen, false, false, 25, "Pause"},
        {ModeStart, 1, ChamberOpen, false, true, 0, "Pause (GA off due to rain/dew)"},
    };
    panel.LoadSettings();
    for (const ChamberTextCase& c : cases) {
        instrument(c.mode, c.pump, c.chamber, c.state);
        // Written for each case, also when false, because the live record is shared and a set flag
        // would otherwise carry over into the next case.
        setFlag(doc.current, FlagRthLw, c.rain);
        doc.status.chamberTimer = std::int16_t(c.timer);
        panel.Update(HintStatus);
        EXPECT_EQ(statusValue(3), c.text);
    }
}

TEST_F(PanelTest, StatusListRows) {
    panel.LoadSettings();
    // The list has its seven rows even off-line; only the values become empty. This is what allows
    // rows to be addressed by a fixed index.
    ASSERT_EQ(panel.statusRows().size(), 7u);
    EXPECT_EQ(panel.statusRows()[0].parameter, "VRX-30C Status");
    EXPECT_EQ(panel.statusRows()[6].parameter, "Pump Status");
    EXPECT_EQ(statusValue(0), "OFF-LINE");
    for (int row = 1; row < 7; ++row) EXPECT_EQ(statusValue(row), "") << row;

    instrument(ModeStart, true);
    setField(ConnectionWriter(doc)->deviceId, "n7");
    ConnectionWriter(doc)->deviceVersion = 0x02010A03;
    setField(ConnectionWriter(doc)->rthId, "R12");
    ConnectionWriter(doc)->rthVersion = 0x01000000;
    doc.status.rthPresent = 1;
    setFlag(doc.current, FlagRth, 1);
    // The third number of CalendarTime has no counterpart in RecordTime, so 2026, 3, 0, 1 here and
    // 2026, 3, 1 in the expected text are the same day.
    ConnectionWriter(doc)->nextRecordTime = CalendarTime{2026, 3, 0, 1, 12, 30, 45, 0};
    panel.Update(HintStatus);
    EXPECT_EQ(statusValue(0), "ON-LINE - # n7 (v.2.1.10.3)");
    EXPECT_EQ(statusValue(1), "Automatic");
    EXPECT_EQ(statusValue(2), timeText(RecordTime{2026, 3, 1, 12, 30, 45, 0}, true));
    EXPECT_EQ(statusValue(5), "On - # R12 (v.1.0.0.0)");
    EXPECT_EQ(statusValue(6), "On");

    // This first moment of 1980 counts as no time at all; a next record has to be strictly later
    // to be shown.
    ConnectionWriter(doc)->nextRecordTime = CalendarTime{1980, 1, 0, 1, 0, 0, 0, 0};
    doc.status.rthPresent = 0;
    ConnectionWriter(doc)->rthVersion = 0;
    setFlag(doc.current, FlagPump, 0);
    panel.Update(HintStatus);
    EXPECT_EQ(statusValue(2), "") << "not later than 1980-01-01 00:00:00";
    EXPECT_EQ(statusValue(5), "Pause");
    EXPECT_EQ(statusValue(6), "Off");

    instrument(ModeManual, true);
    panel.Update(HintStatus);
    EXPECT_EQ(statusValue(1), "Manual");
    EXPECT_EQ(statusValue(2), "") << "only in automatic operation";
    EXPECT_EQ(statusValue(5), "Off");
}

struct AnalyzerCase {
    const char* info;
    bool jr, present;
    const char* text;
};

// The letter before the comma picks the text, and what follows the comma is appended unless it is
// empty. A measured value also needs jrPresent: "M,412.5" without it reads just "Measure", while
// an error keeps its number either way. Without a comma, as in "M412", the letter is not accepted
// and a present analyzer reads "Pause".
TEST(PanelAnalyzer, GaInfoForms) {
    const AnalyzerCase cases[] = {
        {"E,17", false, true, "Error: 17"}, {"E,17", true, true, "Error: 17"},
        {"M,412.5", true, true, "Measure: 412.5"}, {"M,412.5", false, true, "Measure"},
        {"M,", true, true, "Measure"},      {"E,", false, true, "Error"},
        {"B,2", true, true, "Board: 2"},    {"I,1", true, true, "Initialization: 1"},
        {"W,30", true, true, "Warming up: 30"}, {"Z,", true, true, "Zero"},
        {"M412", true, true, "Pause"},      {"", true, false, "Off"},
    };
    for (const AnalyzerCase& c : cases) {
        // Zeroed for each case, so the text depends on nothing but the three fields set below.
        DeviceStatus status{};
        setField(status.gaInfo, c.info);
        status.jrPresent = c.jr;
        status.gaPresent = c.present;
        EXPECT_EQ(analyzerStatusText(status), c.text) << c.info << " jr " << c.jr;
    }
}

TEST_F(PanelTest, AlarmCauses) {
    openProject();
    panel.LoadSettings();
    instrument(ModeManual, true);
    // Pump stopped and a soil sensor present: never causes.
    setFlag(doc.current, FlagPump, 0);
    setFlag(doc.current, FlagRth, 1);
    setFlag(doc.current, FlagRthSmte, 1);
    // The record view is chosen on purpose: live causes are found from the current status even
    // while the values list shows a stored record.
    ASSERT_TRUE(panel.Run(CmdLastRecord));
    panel.Update(HintStatus);
    // Category 10 does get a row when a stored record has the pump off, yet it must not raise a
    // live alarm, since the pump also stops in normal operation.
    EXPECT_FALSE(panel.rowMask().test(liveCauseBit(10)));
    EXPECT_FALSE(panel.rowMask().test(liveCauseBit(11)));
    EXPECT_FALSE(panel.alarmsVisible());
    EXPECT_FALSE(panel.picture().lampOn[2]);

    // Three causes: the first two are listed, the lamp is on at once.
    setFlag(doc.current, FlagRthLw, 1);  // Leaf Wetness
    setFlag(doc.current, FlagJr, 0);     // the controller
    setFlag(doc.current, FlagBl, 1);     // Power
    panel.Update(HintStatus);
    int causes = 0;
    // At least three rather than exactly three, because a flag may raise more than one category.
    // The run counters set to 1000 by instrument() still stand, so the new flags count at once.
    for (int a = 0; a < kAlarmCategories; ++a) causes += panel.rowMask().test(liveCauseBit(a));
    EXPECT_GE(causes, 3);
    EXPECT_TRUE(panel.alarmsVisible());
    // The list stops at two rows however many causes there are, and takes them in category order:
    // here categories 0 and 2.
    ASSERT_EQ(panel.alarmRows().size(), 2u);
    EXPECT_EQ(alarmParameters(),
              (std::vector<std::string>{std::string(alarmCategoryText(0)), std::string(alarmCategoryText(2))}));
    EXPECT_EQ(panel.alarmRows()[0].value, "Wetness");
    EXPECT_EQ(panel.alarmRows()[1].value, "Alarm");
    EXPECT_TRUE(panel.picture().lampOn[2]);

    // The fault flags in the document stay set; losing the connection alone removes the causes.
    ConnectionWriter(doc)->online = false;
    panel.Update(HintStatus);
    EXPECT_FALSE(panel.alarmsVisible()) << "no live causes offline";
}

TEST_F(PanelTest, Settings) {
    panel.LoadSettings();
    panel.SaveSettings();
    // The settings file lies in this folder and no project was opened, so any write by
    // SaveSettings would show up as an entry.
    EXPECT_TRUE(folderEntries(data.path()).empty()) << "nothing changed, nothing written";
    EXPECT_EQ(panel.mode(), PanelCurrentValues);
    // Lists and columns count from 0 here, while the sections in the file count lists from 1: list
    // 2, column 1 is ColWidth1 in MnemoList3.
    EXPECT_EQ(panel.columnWidth(0, 0), 170);
    EXPECT_EQ(panel.columnWidth(0, 2), 110);
    EXPECT_EQ(panel.columnWidth(1, 1), 200);
    EXPECT_EQ(panel.columnWidth(2, 0), 100);
    EXPECT_EQ(panel.columnWidth(1, 2), 0) << "the status list has two columns";

    // Written after the first panel has loaded, so a second model is needed to read these values.
    settings.WriteInt("Mnemo", "Mode", 1);
    settings.WriteInt("Mnemo", "DiagMode", 1);
    settings.WriteInt("MnemoList3", "ColWidth1", 150);
    CPanelModel again(doc, &settings);
    again.LoadSettings();
    EXPECT_EQ(again.mode(), PanelLastRecord);
    EXPECT_TRUE(checked(again, CmdDiagnosticMode));
    EXPECT_EQ(again.columnWidth(2, 1), 150);
    EXPECT_TRUE(again.widthSet(2, 1));
    EXPECT_FALSE(again.widthSet(0, 0)) << "a width nobody set fits its texts";

    // The command is a switch, so this turns off the diagnostic mode that was loaded as on. The
    // file must still hold 1 after saving.
    ASSERT_TRUE(again.Run(CmdDiagnosticMode));
    ASSERT_TRUE(again.Run(CmdCurrentValues));
    again.setColumnWidth(0, 1, 90);
    // Whether a width is saved depends on its having been set, not on its differing from the
    // default; otherwise this 170 would be lost.
    again.setColumnWidth(0, 0, 170);  // the default's value, set by the user: kept as the user's
    EXPECT_TRUE(again.widthSet(0, 1));
    again.SaveSettings();
    EXPECT_EQ(settings.GetInt("MnemoList1", "ColWidth0", -1), 170);
    EXPECT_EQ(settings.GetInt("Mnemo", "Mode", -1), 0);
    EXPECT_EQ(settings.GetInt("Mnemo", "DiagMode", -1), 1) << "the diagnostic switch is never written";
    EXPECT_EQ(settings.GetInt("MnemoList1", "ColWidth1", -1), 90);
    EXPECT_EQ(settings.GetInt("MnemoList3", "ColWidth1", -1), 150);
    // The -1 is the fallback passed to GetInt, so getting it back means that the key is absent.
    EXPECT_EQ(settings.GetInt("MnemoList2", "ColWidth0", -1), -1) << "a default left alone is not written";
    EXPECT_EQ(settings.GetInt("MnemoList2", "ColWidth2", -1), -1);

    // Changes the file behind the view's back. Saving has to compare with what the file holds now,
    // not with what was loaded, or the stale 1 would remain.
    settings.WriteInt("Mnemo", "Mode", 1);
    again.SaveSettings();
    EXPECT_EQ(settings.GetInt("Mnemo", "Mode", -1), 0) << "the file's value differs from the view's";
}

// A width no screen shows, as an editor or a damaged file may leave it, reads as the column's default.
TEST_F(PanelTest, WidthsBeyondAScreenReadAsTheDefault) {
    settings.WriteInt("MnemoList1", "ColWidth0", 2147483647);
    settings.WriteInt("MnemoList1", "ColWidth1", -5);
    // The limit itself is still accepted; the line below goes one past it and falls back to the
    // default of 200.
    settings.WriteInt("MnemoList1", "ColWidth2", kMaxColumnWidth);
    settings.WriteInt("MnemoList2", "ColWidth1", kMaxColumnWidth + 1);
    panel.LoadSettings();
    EXPECT_EQ(panel.columnWidth(0, 0), 170);
    EXPECT_EQ(panel.columnWidth(0, 1), 120);
    EXPECT_EQ(panel.columnWidth(0, 2), kMaxColumnWidth);
    EXPECT_EQ(panel.columnWidth(1, 1), 200);
}

}  // namespace
}  // namespace vrx::test
