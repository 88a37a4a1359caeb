// The Devices, Link setup, synchronization and About dialogs, and Help.
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>

#include "connection/connection.h"
#include "project/document.h"
#include "refdb/net_list.h"
#include "shell_fixture.h"
#include "sim/endpoint.h"
#include "sim/radio_modem.h"
#include "sim/sim_serial_device.h"
#include "ui/CAboutDlg.h"
#include "ui/CDevicesDlg.h"
#include "ui/CLinkSetupDlg.h"
#include "ui/CMainFrame.h"
#include "ui/CProjectsDlg.h"
#include "ui/CStartupDlg.h"
#include "ui/CSyncDlg.h"
#include "ui/CViridexApp.h"
#include "ui/MessageBoxPrompts.h"

using vrx::ui::CDevicesDlg;
using vrx::ui::CLinkSetupDlg;
using vrx::ui::CSyncDlg;
using vrx::ui::CViridexApp;

namespace vrx::test {
namespace {

// Three cases in one list: a name with capitals, a device without an address, and a plain one with
// an address.
std::vector<NetDevice> network() {
    return parseNetDevices("<net><device id=\"Unit-A1\" xsaddr=\"26\"/><device id=\"n8\"/><device id=\"n9\" xsaddr=\"7\"/></net>");
}

// Takes column 0 of the top-level rows, in the order shown.
QStringList rows(QTreeWidget* list) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(0);
    return out;
}

// Starts the program in the current data folder and cancels its start-up choice; true once the
// first tick is over.
bool startWithoutAChoice(CViridexApp& app) {
    // Set up before InitInstance, since the dialog may come up before that call returns.
    whenModal<ui::CStartupDlg>([](ui::CStartupDlg* dlg) { dlg->reject(); });
    std::string error;
    // The main frame is asked only once the program is running. A timer interval of 1000 ms is
    // taken as the sign that the first tick is over.
    return app.InitInstance(error) == CViridexApp::Start::Running &&
           waitFor([&] { return app.mainFrame()->pollTimer()->interval() == 1000; });
}

// Goes by the selection, not by Qt's current item, and gives -1 when nothing is selected.
int currentRow(QTreeWidget* list) {
    const auto items = list->selectedItems();
    return items.isEmpty() ? -1 : list->indexOfTopLevelItem(items.front());
}

}  // namespace

class DevicesDialogTest : public QObject {
    Q_OBJECT
private slots:
    void init() { dropModalAnswers(); }

    void rowsAndThePreselectedOne() {
        const auto devices = network();
        ScopedPrompts answers;
        // The choice has address 0 and n8 has none in the list, and the two still match. Its row
        // is 2 because the direct connection takes row 0 and pushes each device down by one.
        CDevicesDlg dlg(devices, DeviceChoice{"n8", 0}, answers);
        // Names are shown in lower case, so Unit-A1 becomes unit-a1, and the brackets appear only
        // for a device that has an address.
        QCOMPARE(rows(dlg.list()), (QStringList{"Direct connection", "unit-a1 [26]", "n8", "n9 [7]"}));
        QCOMPARE(dlg.list()->headerItem()->text(0), QStringLiteral("Device ID"));
        QCOMPARE(currentRow(dlg.list()), 2);
        CDevicesDlg none(devices, DeviceChoice{}, answers);
        // An empty choice selects no row, not even the direct connection.
        QCOMPARE(currentRow(none.list()), -1);
    }

    void choosingARow() {
        const auto devices = network();
        ScopedPrompts answers;
        CDevicesDlg dlg(devices, DeviceChoice{}, answers);
        dlg.OnSelect();  // nothing selected: stays open
        QVERIFY(dlg.result() != QDialog::Accepted);
        dlg.list()->setCurrentItem(dlg.list()->topLevelItem(1));
        // Goes through the real button this time, so its link to OnSelect is tested too.
        dlg.findChild<QPushButton*>("select")->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.chosen().name, std::string("unit-a1"));
        QCOMPARE(int(dlg.chosen().address), 26);
        // Picking a listed instrument raises no question; only the direct connection does, as the
        // next test shows.
        QVERIFY(answers.shown().empty());
    }

    void directConnectionAsksFirst() {
        const auto devices = network();
        // The first attempt is answered with No, the second with Yes.
        ScopedPrompts answers({AnswerNo, AnswerYes});
        CDevicesDlg dlg(devices, DeviceChoice{"n9", 7}, answers);
        dlg.list()->setCurrentItem(dlg.list()->topLevelItem(0));
        dlg.OnSelect();
        QVERIFY(dlg.result() != QDialog::Accepted);  // No keeps the dialog open
        // A double click must take the same way as the Select button, question included. The
        // signal is sent directly, without a mouse.
        emit dlg.list()->itemDoubleClicked(dlg.list()->topLevelItem(0), 0);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // The same question twice: a No is not remembered.
        QCOMPARE(answers.ids(), (std::vector<int>{32775, 32775}));
        // Lines go without an address: no name, and the address that says direct.
        QVERIFY(dlg.chosen().name.empty());
        QCOMPARE(int(dlg.chosen().address), 0xFFFF);
    }

    // Zero, one and two instruments, so the change from one to two is where the command becomes
    // available.
    void switchCommandNeedsTwoInstruments_data() {
        QTest::addColumn<QByteArray>("net");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("none") << QByteArray() << false;
        QTest::newRow("one") << QByteArray("<net><device id=\"n1\" xsaddr=\"1\"/></net>") << false;
        QTest::newRow("two") << QByteArray("<net><device id=\"n1\" xsaddr=\"1\"/><device id=\"n2\" xsaddr=\"2\"/></net>")
                             << true;
    }
    void switchCommandNeedsTwoInstruments() {
        QFETCH(QByteArray, net);
        QFETCH(bool, enabled);
        SampleInstallation data;
        // The first row writes an empty file, so an unreadable list has to count as no
        // instruments.
        data.write("net.xcfg", net.toStdString());
        // Show=1 brings up the start-up choice, which startWithoutAChoice waits for and cancels.
        data.write("viridex.ini", "[StartUp]\nShow=1\n");
        ScopedPrompts answers;
        CViridexApp app;
        QVERIFY(startWithoutAChoice(app));
        QCOMPARE(app.mainFrame()->CommandEnabled(CmdSwitchDevice), enabled);
    }
};

class LinkSetupTest : public QObject {
    Q_OBJECT
private slots:
    void listsTheDevicesAndKeepsAnUnpluggedOne() {
        const std::vector<std::string> devices{"/dev/ttyS0", "/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI_A1-if00-port0"};
        // The device in use is not among the three found, so the box holds 3 + 1 = 4 entries and
        // shows that one. Otherwise opening the dialog with the adapter unplugged would lose the
        // setting.
        CLinkSetupDlg dlg(LinkSetupChoice{0, "/dev/ttyACM3"}, devices);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("VRX-30N settings"));
        QCOMPARE(dlg.deviceBox()->count(), 4);
        QCOMPARE(dlg.deviceBox()->currentText(), QStringLiteral("/dev/ttyACM3"));
        QVERIFY(dlg.deviceBox()->findText(QString::fromStdString(devices[2])) >= 0);
    }

    // A port is kept in one of two forms. A path like /dev/ttyS3 becomes its number, 3, with an
    // empty path; other devices keep their path and leave the number at the 5 it had.
    void choiceAsTheSettingsKeepIt_data() {
        QTest::addColumn<QString>("picked");
        QTest::addColumn<int>("portIndex");
        QTest::addColumn<QString>("devicePath");
        QTest::newRow("port number form") << "/dev/ttyS3" << 3 << "";
        QTest::newRow("usb adapter by path") << "/dev/ttyUSB0" << 5 << "/dev/ttyUSB0";
        QTest::newRow("stable name") << "/dev/serial/by-id/usb-FTDI_A1-if00-port0" << 5
                                     << "/dev/serial/by-id/usb-FTDI_A1-if00-port0";
        QTest::newRow("typed pseudo-terminal") << " /dev/pts/7 " << 5 << "/dev/pts/7";
        QTest::newRow("emptied: as before") << "" << 5 << "/dev/ttyACM0";
    }
    void choiceAsTheSettingsKeepIt() {
        QFETCH(QString, picked);
        QFETCH(int, portIndex);
        QFETCH(QString, devicePath);
        // Starts from number 5 and /dev/ttyACM0, values that no other row expects together, so a
        // part left unchanged can be told from one newly set.
        CLinkSetupDlg dlg(LinkSetupChoice{5, "/dev/ttyACM0"}, {"/dev/ttyS3", "/dev/ttyUSB0"});
        // Sets the text as if typed, so a path outside the list can be tested. The blanks around
        // /dev/pts/7 are dropped, and an empty text falls back to the old choice.
        dlg.deviceBox()->setEditText(picked);
        const LinkSetupChoice c = dlg.chosen();
        QCOMPARE(c.portIndex, portIndex);
        QCOMPARE(QString::fromStdString(c.devicePath), devicePath);
    }
};

class SyncDialogTest : public QObject {
    Q_OBJECT
private slots:
    void init() { dropModalAnswers(); }

    void questionShowsTheGeneralOneThenItsDetails() {
        SampleInstallation data;
        std::filesystem::remove(data.file("net.xcfg"));
        data.write("viridex.ini", "[StartUp]\nShow=0\n");
        {
            // The project is written to disk and this document is gone before the program opens
            // the file.
            CProjectDoc alpha;
            alpha.reset();
            alpha.setPath(data.file("Alpha.phj"));
            QCOMPARE(alpha.save(), int(FileOk));
        }
        ScopedFakeClock clock;
        sim::InstrumentOptions o;
        o.initSeconds = 0;
        o.history = 2;
        sim::RadioModem modem{{o}};
        sim::Endpoint endpoint{modem, sim::FaultOptions{}};
        // Alpha is open before the first tick connects: the names differ from the instrument's "Field 1".
        ScopedPrompts answers;
        // The device is passed to the program and belongs to it from then on; the endpoint behind
        // it stays with the test and must outlive the program.
        CViridexApp app(std::make_unique<sim::SimSerialDevice>(endpoint), &clock.fake);
        std::string error;
        QVERIFY(app.InitInstance(error) == CViridexApp::Start::Running);
        app.mainFrame()->timerDivisor = 50;
        {
            // The link thread works with the same document, so it is changed only while its turn
            // is held. The block ends the hold at once: kept any longer, it would stop the
            // connection this test waits for.
            const std::lock_guard<TurnLock> hold(app.document().turn());
            QCOMPARE(app.document().load(data.file("Alpha.phj")), int(FileOk));
        }

        // Filled while the dialog is open and compared after it has closed.
        QStringList general, details;
        bool cancelShown = false, focusOnDetails = false;
        // Only sets up what to do; it runs once the dialog appears during the wait further down. A
        // check that fails in here leaves the lambda, not the test, and the comparisons after the
        // wait then find the lists too short.
        whenModal<CSyncDlg>([&](CSyncDlg* dlg) {
            QVERIFY(waitFor([&] { return dlg->question()->isVisible(); }));
            cancelShown = dlg->cancelButton()->isVisible();
            general << dlg->question()->text();
            // Collects the visible buttons in the order of their numbers, so the comparisons below
            // also fix which ones are hidden.
            for (int b = 0; b < kSyncButtons; ++b)
                if (dlg->button(SyncButton(b))->isVisible()) general << dlg->button(SyncButton(b))->text();
            QVERIFY(!dlg->progress()->isVisible());
            // Space or Enter on the general question shows the details; it does not cancel.
            focusOnDetails = dlg->focusWidget() == dlg->button(ButtonViewDetails);
            // The press goes to the engine on the link thread; the dialog shows what it answers.
            dlg->button(ButtonViewDetails)->click();
            // The answer comes from another thread, so the text is read only after the details
            // button has disappeared. Reading it right after the click could still give the
            // general question.
            QVERIFY(waitFor([&] { return !dlg->button(ButtonViewDetails)->isVisible(); }));
            details << dlg->question()->text();
            for (int b = 0; b < kSyncButtons; ++b)
                if (dlg->button(SyncButton(b))->isVisible()) details << dlg->button(SyncButton(b))->text();
            dlg->button(ButtonPC)->click();
            // Later differences: the PC wins them all.
            QVERIFY(waitFor([&] { return !dlg->isVisible() || dlg->button(ButtonPCAll)->isVisible(); }));
            // Looked at again because the wait also ends when the dialog has closed, in which case
            // no button is left to press.
            if (dlg->isVisible()) dlg->button(ButtonPCAll)->click();
        });
        QVERIFY(waitFor([&] { return app.mainFrame()->linkState().connection.synchronized; }, 15000));
        QVERIFY(cancelShown);
        QVERIFY(focusOnDetails);
        // The question and its three buttons. The details give 3, as the button that led to them
        // is gone.
        QCOMPARE(general.size(), 4);
        QVERIFY(general[0].contains(QStringLiteral("The projects are different in both locations.")));
        QCOMPARE(general.mid(1), (QStringList{"View details", "VRX-30C", "PC"}));
        QCOMPARE(details.size(), 3);
        QVERIFY(details[0].contains(QStringLiteral("The projects names are different")));
        QVERIFY(details[0].contains(QStringLiteral("Field 1")) && details[0].contains(QStringLiteral("Alpha")));
        QCOMPARE(details.mid(1), (QStringList{"VRX-30C", "PC"}));
        // The name is read under the turn too, since the link thread still runs.
        const std::lock_guard<TurnLock> hold(app.document().turn());
        // The PC side was chosen, so its project name stays and "Field 1" does not replace it.
        QCOMPARE(app.document().projectName(), std::string("Alpha"));
    }

    // Every view the engine shows, at small and large interface fonts: no button text is cut, and
    // the dialog is as large as its texts need, no larger.
    void everyTextFitsAtEveryFont() {
        // The font belongs to the whole application, so it is put back at the end for the suites
        // that follow.
        const QFont before = QApplication::font();
        SyncView general;
        general.caption = "Syncronization";
        general.text = "The projects are different in both locations.\nWhich database do you want the syncronizer to take "
                       "the information from?";
        general.textShown = true;
        general.progressShown = false;
        general.buttonShown[ButtonViewDetails] = general.buttonShown[ButtonInstrument] = general.buttonShown[ButtonPC] = true;
        // A copy of the general view, so only what differs is set: a longer text with table lines,
        // and the buttons that answer for all.
        SyncView specific = general;
        specific.text = "The sensor's \"PAR-01\" databases are different in both locations.\nVRX-30C\t- Coefficient 4: "
                        "0.00012\nPC\t\t- Coefficient 4: 0.00013\nWhich database do you want the syncronizer to take the "
                        "information from?";
        specific.buttonShown[ButtonViewDetails] = false;
        specific.buttonShown[ButtonInstrumentAll] = specific.buttonShown[ButtonPCAll] = true;
        SyncView records;
        records.caption = "Records downloading";
        // The position counts finished records, so 11 of 288 goes with the text "Downloading
        // record 12".
        records.progressRange = 288;
        records.progressPosition = 11;
        const QString detail = QStringLiteral("Downloading record 12 of 288, last stored: 19/12/2026 01:50:00");
        for (int points : {7, 9, 12, 16}) {
            QFont font = before;
            font.setPointSize(points);
            QApplication::setFont(font);
            // Created after the font is set, so it is laid out with that font from the beginning.
            CSyncDlg dlg;
            // One dialog goes through the three views in turn, as in a real session, so it has to
            // shrink again for the download as well as grow for the long question.
            for (const SyncView& view : {general, specific, records}) {
                dlg.ShowView(view);
                dlg.ShowProgress(view.progressShown ? detail : QString());
                dlg.show();
                QVERIFY(QTest::qWaitForWindowExposed(&dlg));
                QCoreApplication::processEvents();
                const QString at = QStringLiteral("%1 pt, %2: ").arg(points).arg(QString::fromStdString(view.caption));
                for (QPushButton* button : dlg.findChildren<QPushButton*>()) {
                    if (!button->isVisible()) continue;
                    // The ampersand only marks the shortcut letter and takes no width on screen,
                    // so it is left out of the measurement.
                    const int needed = button->fontMetrics().horizontalAdvance(button->text().remove(QLatin1Char('&')));
                    // Asks for 8 pixels beyond the text: a label of 60 pixels needs a button of at
                    // least 68.
                    QVERIFY2(button->width() >= needed + 8,
                             qPrintable(at + QStringLiteral("\"%1\" is %2 px wide, its text %3 px")
                                                 .arg(button->text()).arg(button->width()).arg(needed)));
                }
                QLabel* question = dlg.question();
                QCOMPARE(question->isVisible(), view.textShown);
                // The question wraps, so its height is compared with what the label needs at its
                // present width.
                if (question->isVisible())
                    QVERIFY2(question->height() >= question->heightForWidth(question->width()), qPrintable(at + "question cut"));
                QLabel* progressText = dlg.progressText();
                QCOMPARE(progressText->isVisible(), view.progressShown);
                if (progressText->isVisible()) {
                    QCOMPARE(progressText->text(), detail);
                    QVERIFY2(progressText->width() >= progressText->fontMetrics().horizontalAdvance(detail),
                             qPrintable(at + "progress text cut"));
                    // No empty area between the bar and the buttons.
                    const int gap = dlg.cancelButton()->y() - (dlg.progress()->y() + dlg.progress()->height());
                    // With a layout spacing of 6 the gap may be up to 3 * 6 + 2 = 20 pixels. Space
                    // left over from a taller view would exceed that.
                    QVERIFY2(gap <= 3 * dlg.layout()->spacing() + 2, qPrintable(at + QStringLiteral("gap %1").arg(gap)));
                }
                // Holds even at 16 points with the longest question.
                QVERIFY2(dlg.width() <= 800 && dlg.height() <= 600, qPrintable(at + "larger than the screen"));
            }
        }
        QApplication::setFont(before);
    }

    void questionLinesAreLaidOutAsATable() {
        // Lines with tabs become table rows, with the side's name in bold and its value beside it.
        // One tab or two make no difference to the columns, and markup characters in the values
        // must come out as text.
        const QString html = CSyncDlg::questionHtml("Names differ.\nVRX-30C\t- <B>\nPC\t\t- A & C\nWhich one?");
        QVERIFY(html.contains(QStringLiteral("<td style='padding-right:10px'><b>PC</b></td><td>- A &amp; C</td>")));
        QVERIFY(html.contains(QStringLiteral("- &lt;B&gt;")));
        // Text before the rows ends in a line break and only then does the table open; the line
        // after the rows follows the closed table.
        QVERIFY(html.startsWith(QStringLiteral("Names differ.<br><table")));
        QVERIFY(html.endsWith(QStringLiteral("</table>Which one?<br>")));
    }
};

class AboutHelpTest : public QObject {
    Q_OBJECT
private slots:
    void init() { dropModalAnswers(); }

    void aboutNamesTheVersions() {
        const QString text = ui::CAboutDlg::versionText();
        // qVersion() gives the Qt library loaded at run time, not the headers the program was
        // built with.
        QVERIFY(text.contains(QStringLiteral("Qt %1").arg(QString::fromLatin1(qVersion()))));
        // Only the form of the number is checked, so a new release does not break the test.
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("TinyXML \\d+\\.\\d+\\.\\d+"))));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("Version \\d+\\.\\d+\\.\\d+"))));
    }

    void helpWithoutItsPageSaysSo() {
        SampleInstallation data;
        ScopedPrompts answers;
        CViridexApp app;
        QVERIFY(startWithoutAChoice(app));
        // Runs the Help command through the main frame as its menu would.
        app.mainFrame()->RunCommand(32805);
        QCOMPARE(answers.ids(), std::vector<int>{10111});
        QCOMPARE(answers.shown().front().icon, PromptIcon::Error);
    }

    // The page is there but no program is set up to show web pages: the message names the file.
    void helpWithoutAViewerNamesItsPage() {
        SampleInstallation data;
        // With the page in place, the failure can only come from opening it.
        data.write("Viridex.html", "<html><body>Help</body></html>");
        ScopedPrompts answers;
        CViridexApp app;
        QVERIFY(startWithoutAChoice(app));
        // No opener on the search path, none named in the environment.
        const QByteArray path = qgetenv("PATH"), browser = qgetenv("BROWSER");
        // An existing but empty folder takes the place of the search path, so no opener can be
        // found. The program starts before this, so only the Help command runs with the changed
        // environment.
        QTemporaryDir empty;
        qputenv("PATH", QFile::encodeName(empty.path()));
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
        app.mainFrame()->RunCommand(32805);
        // Put back before the checks, because a failing check returns at once and would leave the
        // changed path to later tests.
        qputenv("PATH", path);
        // Set again only if it had a value, as an empty variable is not the same as an absent one.
        if (!browser.isEmpty()) qputenv("BROWSER", browser);
        // Another message than the one for an absent page, and shown as information instead of an
        // error.
        QCOMPARE(answers.ids(), std::vector<int>{61006});
        QCOMPARE(answers.shown().front().icon, PromptIcon::Information);
        // The full path is in the text, so the user can open the page by hand.
        QVERIFY(answers.shown().front().text.find(data.file("Viridex.html")) != std::string::npos);
    }
};

// The program's message boxes.
class MessageBoxTest : public QObject {
    Q_OBJECT
private slots:
    void init() { dropModalAnswers(); }

    // With no window active, as on a display without a window manager, a box opens over the main
    // window all the same, not in the middle of the screen.
    void aBoxOpensCentredOnTheMainWindow() {
        QMainWindow main;
        // Asks Qt not to activate the window when it is shown.
        main.setAttribute(Qt::WA_ShowWithoutActivating);
        main.setGeometry(420, 260, 700, 500);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        // The offscreen platform activates what it shows: the focus goes elsewhere, as it does
        // when another program has it.
        QApplication::setActiveWindow(nullptr);
        // Makes sure of the starting point: with an active window the box could find its parent
        // the easy way and the test would prove nothing.
        QVERIFY(QApplication::activeWindow() == nullptr);
        ui::MessageBoxPrompts boxes;
        QWidget* parent = nullptr;
        QPoint centre;
        QString text;
        // Set up before the box is opened, because Show returns only once the box is answered. The
        // values are copied out here, while the box still exists, and the click on Ok ends it.
        whenModal<QMessageBox>([&](QMessageBox* box) {
            parent = box->parentWidget();
            centre = box->frameGeometry().center();
            text = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        QCOMPARE(boxes.Show(10111, PromptIcon::Error, PromptButtons::Ok, "Sorry"), AnswerOk);
        QCOMPARE(text, QStringLiteral("Sorry"));
        // The parent is the main window although it was not active, and the position checked below
        // follows from that.
        QCOMPARE(parent, static_cast<QWidget*>(&main));
        // (The box settles its width after it is placed: within a few dozen pixels.)
        QVERIFY2((centre - main.frameGeometry().center()).manhattanLength() < 100,
                 qPrintable(QStringLiteral("box centre %1,%2").arg(centre.x()).arg(centre.y())));
    }
};

VRX_SHELL_SUITE(DevicesDialogTest);
VRX_SHELL_SUITE(LinkSetupTest);
VRX_SHELL_SUITE(SyncDialogTest);
VRX_SHELL_SUITE(AboutHelpTest);
VRX_SHELL_SUITE(MessageBoxTest);

}  // namespace vrx::test

#include "dialogs_test.moc"
