// The sensors database dialog driven through its widgets: a new sensor from a type's template with a
// coefficient edited in "Edit coefficient", the refusals, the keys that do nothing, the close box while
// editing, and the database file written from what the dialog returns.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>

#include "dialog_fixture.h"
#include "dialog_test_support.h"
#include "platform/data_dir.h"
#include "platform/settings.h"
#include "platform/user_locale.h"
#include "platform/text_ids.h"
#include "models/sensor_editor_rules.h"
#include "refdb/sensors_db.h"
#include "ui/CEditCoefDlg.h"
#include "ui/CSensorsDlg.h"

using namespace vrx;
using namespace vrx::uitest;

namespace {

// Finds a descendant by object name and type together. A miss stops the run with the name in the
// message, which is why callers use the pointer without a check.
template <typename T> T* child(QWidget* dialog, const char* name) {
    T* w = dialog->findChild<T*>(QString::fromLatin1(name));
    if (!w) qFatal("no widget %s", name);
    return w;
}

// Serves for text typed into the dialog and for text expected back from it, so both follow the
// same locale.
QString typed(const char* cText) { return QString::fromStdString(toLocaleDecimal(cText)); }

// Builds a new list on each call, so its size can still be compared after a dialog has edited
// another copy. " Sample TEMP" is the template: choosing the type TEMP for a new sensor takes its
// description and coefficients. "RTH/AT" is the protected sensor, and "TEMP Odd" has a maximum
// voltage that the dialog shows as a different one.
std::vector<SensorDef> database() {
    SensorDef temp = test::makeSensor("TEMP", " Sample TEMP", "Leaf temperature", {-40, 0.1});
    temp.decimals = 1;
    SensorDef odd = test::makeSensor("TEMP", "TEMP Odd");
    odd.maxVolts = 3.3;
    return {test::makeSensor("TEMP", "TEMP T1"), temp, test::makeSensor("RTH/", "RTH/AT"), odd};
}

// Returns null when no sensor has the id. The pointer leads into the caller's vector, so it is
// good only while that vector lives and is not resized.
const SensorDef* find(const std::vector<SensorDef>& sensors, const char* id) {
    auto it = std::find_if(sensors.begin(), sensors.end(), [&](const SensorDef& s) { return fieldText(s.id) == id; });
    return it == sensors.end() ? nullptr : &*it;
}

// The list shows the ids themselves, so an exact text match finds the sensor. A missing entry
// stops the run.
QListWidgetItem* entry(CSensorsDlg& d, const char* id) {
    auto items = child<QListWidget>(&d, "sensors")->findItems(QString::fromLatin1(id), Qt::MatchExactly);
    if (items.isEmpty()) qFatal("no entry %s", id);
    return items.first();
}

// Makes the entry current without a mouse click; "modify" and "remove" then act on it.
void selectEntry(CSensorsDlg& d, const char* id) {
    auto* list = child<QListWidget>(&d, "sensors");
    list->setCurrentItem(entry(d, id));
}

}  // namespace

// Two ways of driving are used. EditSensorsList blocks, so its steps are queued with whenModal
// beforehand and must end by closing the dialog. A CSensorsDlg built in the test is merely shown,
// so its steps run in line and its state can be read afterwards.
class SensorsDialogTest : public QObject {
    Q_OBJECT

private slots:
    void aNewSensorFromItsTemplateIsSavedIntoTheDatabaseFile() {
        ScopedDataFolder folder;
        ScriptedPrompts prompts;
        std::vector<SensorDef> list = database();
        bool drove = false;
        whenModal([&](QWidget* w) {
            auto* d = qobject_cast<CSensorsDlg*>(w);
            QVERIFY(d);
            QCOMPARE(d->windowTitle(), QStringLiteral("Sensors database"));
            QTest::mouseClick(child<QPushButton>(d, "new"), Qt::LeftButton);
            // The list is locked while a sensor is being edited and unlocked again by "save".
            QVERIFY(!child<QListWidget>(d, "sensors")->isEnabled());
            QVERIFY(choose(child<QComboBox>(d, "type"), QStringLiteral("TEMP")));
            QCOMPARE(child<QLineEdit>(d, "id")->text(), QStringLiteral("#"));
            QCOMPARE(child<QLineEdit>(d, "description")->text(), QStringLiteral("Leaf temperature"));
            // The description comes from the template and is fixed for this type, unlike the id
            // and the coefficients.
            QVERIFY(!child<QLineEdit>(d, "description")->isEnabled());
            QVERIFY(child<QTreeWidget>(d, "coefficients")->isEnabled());
            // The type's prefix is not typed: "Leaf 7" is saved as "TEMP Leaf 7".
            typeOver(child<QLineEdit>(d, "id"), QStringLiteral("Leaf 7"));

            auto* coefficients = child<QTreeWidget>(d, "coefficients");
            // Rows follow the coefficient index, so row 1 is coef[1], labelled C1.
            coefficients->setCurrentItem(coefficients->topLevelItem(1));
            // Queued before "edit" is clicked, because that click does not return until the inner
            // dialog closes. By the time these steps run, the inner dialog is the active modal
            // one.
            whenModal([&](QWidget* e) {
                QCOMPARE(e->windowTitle(), QStringLiteral("Edit coefficient"));
                QCOMPARE(child<QLabel>(e, "name")->text(), QStringLiteral("C1"));
                typeOver(child<QLineEdit>(e, "value"), QStringLiteral("zwei"));
                QTest::mouseClick(child<QPushButton>(e, "ok"), Qt::LeftButton);
                QVERIFY(e->isVisible());
                QCOMPARE(prompts.ids, std::vector<int>{text_id::kNumberInvalid});
                typeOver(child<QLineEdit>(e, "value"), typed("0.25"));
                QTest::mouseClick(child<QPushButton>(e, "ok"), Qt::LeftButton);
            });
            QTest::mouseClick(child<QPushButton>(d, "edit"), Qt::LeftButton);
            // Shown with five decimals and an exponent: 0.25 becomes 2.50000e-01.
            QCOMPARE(coefficients->topLevelItem(1)->text(1), typed("2.50000e-01"));

            QTest::mouseClick(child<QPushButton>(d, "save"), Qt::LeftButton);
            QVERIFY(child<QListWidget>(d, "sensors")->isEnabled());
            QCOMPARE(child<QListWidget>(d, "sensors")->currentItem()->text(), QStringLiteral("TEMP Leaf 7"));
            drove = true;
            QTest::mouseClick(child<QPushButton>(d, "close"), Qt::LeftButton);
        });
        // The list is changed in place; nothing is written to the file until saveEditedSensors
        // below.
        EditSensorsList(list, nullptr);
        QVERIFY(drove);

        CSensorsDb db{dataPath(kSensorsFileName)};
        PromptAsker noRetry(prompts);
        QVERIFY(saveEditedSensors(db, list, noRetry));
        CSensorsDb back{dataPath(kSensorsFileName)};
        QVERIFY(back.Load());
        const SensorDef* saved = back.Find("TEMP Leaf 7");
        QVERIFY(saved);
        QCOMPARE(saved->coef[1], 0.25);
        // The coefficient that was not edited still has the template's value.
        QCOMPARE(saved->coef[0], -40.0);
        QCOMPARE(fieldText(saved->description), std::string("Leaf temperature"));
        // Four sensors at the start plus the new one make five.
        QCOMPARE(int(back.Count()), int(database().size()) + 1);
    }

    void protectedSensorsAreRefusedAndReturnOrEscapeDoNothing() {
        ScriptedPrompts prompts;
        // The second argument is false here, and the "RTH/" sensor is refused for both changing
        // and deleting.
        CSensorsDlg d(database(), false);
        d.show();
        selectEntry(d, "RTH/AT");
        QTest::mouseClick(child<QPushButton>(&d, "modify"), Qt::LeftButton);
        QCOMPARE(prompts.ids, std::vector<int>{text_id::kCannotModifySensor});
        // The refusal did not start an edit, so there is nothing to save.
        QVERIFY(!child<QPushButton>(&d, "save")->isEnabled());
        QTest::mouseClick(child<QPushButton>(&d, "remove"), Qt::LeftButton);
        QCOMPARE(prompts.ids.back(), text_id::kCannotDeleteSensor);

        // An ordinary sensor enters editing through the same button, so the refusal above depends
        // on the sensor.
        selectEntry(d, "TEMP T1");
        QTest::mouseClick(child<QPushButton>(&d, "modify"), Qt::LeftButton);
        QVERIFY(child<QPushButton>(&d, "save")->isEnabled());
        // A plain QDialog would press its default button on Return and reject on Escape. Either
        // could end a half-finished edit, so the dialog has to stay open and still be editing.
        QTest::keyClick(child<QLineEdit>(&d, "id"), Qt::Key_Return);
        QTest::keyClick(child<QLineEdit>(&d, "id"), Qt::Key_Escape);
        QVERIFY(d.isVisible());
        QVERIFY(d.rules().editing());
    }

    void theSettingsFilesOpenKeyUnlocksTheInstrumentsSensors() {
        ScopedDataFolder folder;
        // EditSensorsList takes no argument for unlocking, so the key has to be in the settings
        // before it is called.
        QVERIFY(settings().WriteInt("Input", "Open", 1));
        ScriptedPrompts prompts;
        std::vector<SensorDef> list = database();
        whenModal([&](QWidget* w) {
            auto* d = qobject_cast<CSensorsDlg*>(w);
            QVERIFY(d);
            selectEntry(*d, "RTH/AT");
            QTest::mouseClick(child<QPushButton>(d, "modify"), Qt::LeftButton);
            QVERIFY(d->rules().editing());
            // The description can be edited here, whereas a TEMP sensor's is fixed.
            QVERIFY(child<QLineEdit>(d, "description")->isEnabled());
            typeOver(child<QLineEdit>(d, "description"), QStringLiteral("Air temperature"));
            QTest::mouseClick(child<QPushButton>(d, "save"), Qt::LeftButton);
            QTest::mouseClick(child<QPushButton>(d, "close"), Qt::LeftButton);
        });
        EditSensorsList(list, nullptr);
        // No refusal was shown, unlike in the test with the dialog locked.
        QVERIFY(prompts.ids.empty());
        QCOMPARE(fieldText(find(list, "RTH/AT")->description), std::string("Air temperature"));
    }

    // The sensor holds 3.3 volts, yet the box shows "5.0".
    void maxVoltsOfThreePointThreeShowsAsFive() {
        CSensorsDlg d(database(), false);
        d.show();
        selectEntry(d, "TEMP Odd");
        QCOMPARE(child<QComboBox>(&d, "maxVolts")->currentText(), QStringLiteral("5.0"));
    }

    void theCloseBoxWhileEditingKeepsTheSavedSensorsAndDropsTheEdit() {
        ScriptedPrompts prompts;
        CSensorsDlg d(database(), false);
        d.show();
        selectEntry(d, "TEMP T1");
        // The removal takes effect once it is confirmed, so it outlasts the edit abandoned below.
        QTest::mouseClick(child<QPushButton>(&d, "remove"), Qt::LeftButton);  // answered Yes
        QCOMPARE(prompts.ids, std::vector<int>{text_id::kConfirmDeleteSensor});
        selectEntry(d, "TEMP Odd");
        QTest::mouseClick(child<QPushButton>(&d, "modify"), Qt::LeftButton);
        typeOver(child<QLineEdit>(&d, "id"), QStringLiteral("Renamed"));
        // Closing the window in the middle of an edit still ends as accepted, so a caller takes
        // over the list: the removal stays, leaving 4 - 1 = 3 sensors, and the new id is lost.
        QVERIFY(d.close());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        std::vector<SensorDef> kept = d.sensors();
        QCOMPARE(int(kept.size()), int(database().size()) - 1);
        QVERIFY(!find(kept, "TEMP T1"));
        QVERIFY(find(kept, "TEMP Odd"));
        // Had the edit been saved, the id would carry the type's prefix, so that is the name
        // looked for.
        QVERIFY(!find(kept, "TEMP Renamed"));
    }
};

QTEST_MAIN(SensorsDialogTest)
#include "sensors_dialog_test.moc"
