// The project descriptor dialog driven through its widgets: typed interval and cover, sensors and
// chambers chosen with the keyboard, OK pressed, and the project file written from its result.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstring>

#include "dialog_fixture.h"
#include "dialog_test_support.h"
#include "platform/data_dir.h"
#include "platform/user_locale.h"
#include "platform/text_ids.h"
#include "project/document.h"
#include "refdb/chambers_db.h"
#include "refdb/sensors_db.h"
#include "ui/CProjectDescriptorDlg.h"

using namespace vrx;
using namespace vrx::uitest;

namespace {

// Looks up a widget by its object name among all descendants of the dialog. The type takes part in
// the match, so a box asked for as a label is not found either. The callers dereference the result
// at once, so a miss ends the whole run with the name printed instead of handing back null.
template <typename T> T* child(QWidget* dialog, const char* name) {
    T* w = dialog->findChild<T*>(QString::fromLatin1(name));
    if (!w) qFatal("no widget %s", name);
    return w;
}

// Numbers with a decimal point go through here before they are typed, so the tests do not depend
// on the decimal separator of the machine's locale.
QString typed(const char* cText) { return QString::fromStdString(toLocaleDecimal(cText)); }

}  // namespace

// Each slot queues its steps with whenModal before it calls EditProjectDescriptor, because that
// call does not return until the dialog is closed. The steps therefore have to end by closing the
// dialog. The two databases are shared by the slots.
class DescriptorDialogTest : public QObject {
    Q_OBJECT

    CSensorsDb sensors{dataPath(kSensorsFileName)};
    // As with the sensors, the path is worked out when the test object is constructed, before a
    // slot's ScopedDataFolder exists. The entries the dialog offers are set in memory by
    // initTestCase.
    CChambersDb chambers{dataPath(kChambersFileName)};

    // Starting parameters the dialog accepts as they are. Slots are counted from 0 here but from 1
    // in the widget names: slotId[0] is "input1", and slotId[1], left empty, is "input2". The soil
    // box belongs to slotId[11].
    ProjectParams freshParams() {
        ProjectParams p{};
        p.magic = kProjectMagic;
        p.version = kProjectVersion;
        p.interval = 1800;
        p.exactTime = 1;
        setField(p.slotId[0], "TEMP T1");
        setField(p.slotId[8], "RTH/R PAR");
        setField(p.slotId[11], "Plug and Play");
        // The zeros from the initializer would not do: the LT choice is stored counted from 0, so
        // 0 would mean the first chamber and not "none".
        std::memset(p.ltInput, kNoLtInput, sizeof p.ltInput);
        // A cover of 0 would lie outside the accepted 0.5..1.
        for (float& c : p.cover) c = 1.0f;
        return p;
    }

private slots:
    // Runs once, before the first slot. The soil sensor and the broad leaf chamber are listed
    // under a text that differs from their stored id ("Soil C5" for "RTH/SMTE/VWC C5", "Broad
    // leaf" for "LC-4 Broad"), so the tests can tell whether the id is what gets saved.
    void initTestCase() {
        sensors.SetSensors({test::makeSensor("TEMP", "TEMP T1"), test::makeSensor("TEMP", "TEMP T2"),
                            test::makeSensor("RTH/R", "RTH/R PAR"), test::makeSensor("LT-LC", "LT-LC A"),
                            test::makeSensor("RTH/SMTE", "RTH/SMTE/VWC C5", "Soil")});
        chambers.SetChambers({test::makeChamber("LC-4 Broad", "Broad leaf"), test::makeChamber("LC-4D Dark", "")});
    }

    // The name comes from the project file's name: a non-ASCII name is shown as it is.
    void aNameBeyondAsciiShowsAsItIs() {
        ScopedDataFolder folder;
        CProjectDoc doc;
        doc.setPath(*CProjectDoc::projectPath(dataDir(), "Feld S\u00FCd \u00B5"));
        doc.params = freshParams();
        QCOMPARE(doc.save(), int(FileOk));
        ScriptedPrompts prompts;
        QString shown;
        // The text is copied out while the dialog exists and compared after the call. The reject
        // makes EditProjectDescriptor return false.
        whenModal([&](QWidget* d) {
            shown = child<QLabel>(d, "project")->text();
            static_cast<QDialog*>(d)->reject();
        });
        ProjectParams params = doc.params;
        QVERIFY(!EditProjectDescriptor(params, doc, sensors, chambers, nullptr, {}));
        QCOMPARE(shown, QStringLiteral("Feld S\u00FCd \u00B5"));
    }

    void typedValuesReachTheSavedProjectFile() {
        ScopedDataFolder folder;
        CProjectDoc doc;
        doc.setPath(*CProjectDoc::projectPath(dataDir(), "field1"));
        doc.params = freshParams();
        QCOMPARE(doc.save(), int(FileOk));

        ScriptedPrompts prompts;
        // Set after the last check in the lambda. A failed check returns from the lambda alone,
        // and so would a dialog that never opened leave this false.
        bool lookedRight = false;
        whenModal([&](QWidget* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Project descriptor"));
            QCOMPARE(child<QLabel>(d, "project")->text(), QStringLiteral("field1"));
            // Input 2 starts without a sensor, so its LT chamber box is hidden until an LT sensor
            // is chosen below.
            QVERIFY(!child<QComboBox>(d, "ltChamber2")->isVisible());
            child<QCheckBox>(d, "exactTime")->click();  // off
            // Two parts are read as minutes and seconds: 1 * 60 + 30 gives the 90 seconds expected
            // in the file.
            typeOver(child<QComboBox>(d, "interval"), QStringLiteral("1:30"));
            QVERIFY(choose(child<QComboBox>(d, "input2"), QStringLiteral("LT-LC A")));
            QVERIFY(child<QComboBox>(d, "ltChamber2")->isVisible());
            QVERIFY(choose(child<QComboBox>(d, "ltChamber2"), QStringLiteral("2")));
            QVERIFY(child<QLabel>(d, "ltText2")->isVisible());
            QCOMPARE(child<QLabel>(d, "ltText2")->text(), QStringLiteral("2"));
            QVERIFY(!child<QComboBox>(d, "cover2")->isEnabled());
            // The chamber has to be chosen before the cover is typed, because the cover box is
            // disabled without one.
            QVERIFY(choose(child<QComboBox>(d, "chamber2"), QStringLiteral("Broad leaf")));
            QVERIFY(child<QComboBox>(d, "cover2")->isEnabled());
            // A number outside the range is not refused: no prompt appears and the cover is saved
            // as 1. Text that is no number is refused, as the next test shows.
            typeOver(child<QComboBox>(d, "cover2"), typed("0.45"));
            typeOver(child<QLineEdit>(d, "inputNote2"), QStringLiteral("Buche, Blatt 3"));
            QVERIFY(choose(child<QComboBox>(d, "soil"), QStringLiteral("Soil C5")));
            lookedRight = true;
            QTest::mouseClick(child<QPushButton>(d, "ok"), Qt::LeftButton);
        });
        // The dialog works on a copy, so the document keeps its old parameters until the result is
        // assigned to it.
        ProjectParams edited = doc.params;
        QVERIFY(EditProjectDescriptor(edited, doc, sensors, chambers));
        QVERIFY(lookedRight);
        QVERIFY(prompts.ids.empty());

        // What the connection's after-OK flow does with it: the parameters saved with the project.
        doc.params = edited;
        QCOMPARE(doc.save(), int(FileOk));
        // A second document reads the file, so the checks see what was written and not what is
        // still in memory.
        CProjectDoc back;
        QCOMPARE(back.load(doc.path()), int(FileOk));
        QCOMPARE(back.params.interval, 90u);
        QCOMPARE(back.params.exactTime, 0u);
        QCOMPARE(fieldText(back.params.slotId[1]), std::string("LT-LC A"));
        QCOMPARE(fieldText(back.params.slotId[11]), std::string("RTH/SMTE/VWC C5"));
        QCOMPARE(fieldText(back.params.chamberType[1]), std::string("LC-4 Broad"));
        // The entry "2" is stored as 1, counted from 0.
        QCOMPARE(int(back.params.ltInput[1]), 1);
        QCOMPARE(back.params.cover[1], 1.0f);  // 0.45 is outside 0.5..1
        QCOMPARE(fieldText(back.params.inputNote[1]), std::string("Buche, Blatt 3"));
        // An input the steps never touched keeps its sensor.
        QCOMPARE(fieldText(back.params.slotId[0]), std::string("TEMP T1"));
    }

    void aRefusedOkKeepsTheDialogOpenWithWhatWasTyped() {
        CProjectDoc doc;
        ScriptedPrompts prompts;
        whenModal([&](QWidget* d) {
            auto* ok = child<QPushButton>(d, "ok");
            QVERIFY(ok->isDefault());
            // Seven minutes is a well-formed time but not an accepted interval, so this tests the
            // rule on the value and not the parsing.
            typeOver(child<QComboBox>(d, "interval"), QStringLiteral("00:07:00"));
            QTest::mouseClick(ok, Qt::LeftButton);
            QVERIFY(d->isVisible());
            QCOMPARE(prompts.ids, std::vector<int>{text_id::kIntervalCycles});
            QCOMPARE(child<QComboBox>(d, "interval")->currentText(), QStringLiteral("00:07:00"));

            // The interval is made valid first, so that the cover is what the next OK is refused
            // for.
            typeOver(child<QComboBox>(d, "interval"), QStringLiteral("00:15:00"));
            QVERIFY(choose(child<QComboBox>(d, "chamber1"), QStringLiteral("Broad leaf")));
            typeOver(child<QComboBox>(d, "cover1"), QStringLiteral("abc"));
            QTest::mouseClick(ok, Qt::LeftButton);
            QVERIFY(d->isVisible());
            // The recorder keeps the earlier interval message as well, hence the look at the last
            // entry.
            QCOMPARE(prompts.ids.back(), text_id::kNumberInvalid);

            typeOver(child<QComboBox>(d, "cover1"), typed("0.8"));
            QTest::keyClick(d, Qt::Key_Escape);  // does not close
            QVERIFY(d->isVisible());
            // The same dialog accepts once both values are corrected: 15 * 60 = 900 seconds and a
            // cover of 0.8, which lies within the range.
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        ProjectParams edited = freshParams();
        QVERIFY(EditProjectDescriptor(edited, doc, sensors, chambers));
        QCOMPARE(edited.interval, 900u);
        QCOMPARE(edited.cover[0], 0.8f);
    }

    void clearAllAndCancelLeaveTheParametersAsTheyWere() {
        CProjectDoc doc;
        // The scripted Yes answers the question that "clearAll" asks before it empties the fields.
        ScriptedPrompts prompts({AnswerYes});
        whenModal([&](QWidget* d) {
            typeOver(child<QLineEdit>(d, "inputNote1"), QStringLiteral("note"));
            QTest::mouseClick(child<QPushButton>(d, "clearAll"), Qt::LeftButton);
            QCOMPARE(prompts.ids, std::vector<int>{text_id::kClearAll});
            // Clearing sets the interval to 30 seconds instead of emptying it; the 1800 seconds
            // passed in are gone from the box.
            QCOMPARE(child<QComboBox>(d, "interval")->currentText(), QStringLiteral("00:00:30"));
            QVERIFY(child<QCheckBox>(d, "exactTime")->isChecked());
            QCOMPARE(child<QComboBox>(d, "input1")->currentText(), QString());
            QCOMPARE(child<QComboBox>(d, "radiation")->currentText(), QString());
            QCOMPARE(child<QLineEdit>(d, "inputNote1")->text(), QString());
            QTest::mouseClick(child<QPushButton>(d, "cancel"), Qt::LeftButton);
        });
        ProjectParams before = freshParams();
        ProjectParams edited = before;
        QVERIFY(!EditProjectDescriptor(edited, doc, sensors, chambers));
        // Compares the whole structure, so a change to a field this test does not name would show
        // up too.
        QCOMPARE(std::memcmp(&edited, &before, sizeof before), 0);
    }
};

QTEST_MAIN(DescriptorDialogTest)
#include "descriptor_dialog_test.moc"
