// The Projects and New project dialogs over real project files in a data folder.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/data_dir.h"
#include "project/document.h"
#include "project/project_file.h"
#include "shell_fixture.h"
#include "ui/CNewProjectDlg.h"
#include "ui/CProjectsDlg.h"

using vrx::ui::CNewProjectDlg;
using vrx::ui::CProjectsDlg;

namespace vrx::test {
namespace {

// The record is zeroed first, and year and month are fixed at March 2026, so two records differ
// only in the day and hour given. Both narrow to one byte without a range check; callers pass real
// calendar values.
DataRecord recordAt(int day, int hour) {
    DataRecord r{};
    r.time.year = 2026;
    r.time.month = 3;
    r.time.day = std::uint8_t(day);
    r.time.hour = std::uint8_t(hour);
    return r;
}

// A project file with records on the given days.
void makeProject(const std::string& name, std::initializer_list<int> days = {}) {
    // With no days given, the file is still a valid project, only without records; the list test
    // uses that for B. Days {1, 2} give two records, 1 and 2 March at 10:00, stored in the order
    // of the list.
    ProjectParams params{};
    params.magic = kProjectMagic;
    params.version = kProjectVersion;
    RecordArray records;
    for (int d : days) records.push_back(recordAt(d, 10));
    // A failing QCOMPARE returns from this helper only: the test is marked as failed, but its
    // function runs on.
    QCOMPARE(writeProjectFile(dataPath(name + ".phj"), params, records), int(FileOk));
}

// Takes column 0 from top to bottom, so comparing the result checks the order of the rows as well
// as their names.
QStringList names(QTreeWidget* list) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(0);
    return out;
}

// Makes the row current, which is what OnOpen and OnDelete then act on. The count is checked
// before front(), which needs a match to exist.
void select(CProjectsDlg& dlg, const QString& name) {
    const auto found = dlg.list()->findItems(name, Qt::MatchExactly, 0);
    QCOMPARE(found.size(), 1);
    dlg.list()->setCurrentItem(found.front());
}

// Turns a local wall-clock time into a time_t. The tm fields count years from 1900 and months from
// 0, so January 2012 becomes 112 and 0. With tm_isdst at -1, mktime works out daylight saving
// itself, and the same wall-clock time comes back in whatever zone the test runs.
std::time_t localMoment(int year, int month, int day, int hour, int minute) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

}  // namespace

class ProjectsDialogTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this before each test function. A whenModal timer left waiting by the previous
    // test holds references to locals that no longer exist, so it must be gone before another
    // dialog opens.
    void init() { dropModalAnswers(); }
    void listShowsProjectsInReverseListingOrder() {
        ScopedDataDir data;
        makeProject("A", {1, 2});
        makeProject("B");
        makeProject("C", {5});
        // Not projects: a foreign file with the extension, and another file.
        std::ofstream(data.file("junk.phj")) << "this is not a project";
        // The stream is a temporary, closed at the end of the statement, so the text is on disk
        // before the dialog reads the folder.
        std::ofstream(data.file("notes.txt")) << "x";
        QStringList listing;
        // The order of directory_iterator is unspecified, so the expected names are read from the
        // same folder instead of being written out. Prepending reverses them, and chopped(4) takes
        // off the extension: "A.phj" becomes "A".
        for (const auto& e : std::filesystem::directory_iterator(data.path())) {
            const QString file = QString::fromStdString(e.path().filename().string());
            if (file.endsWith(".phj") && file != "junk.phj") listing.prepend(file.chopped(4));
        }
        CProjectDoc doc;
        CProjectsDlg dlg(doc, false);
        QCOMPARE(names(dlg.list()), listing);
        const auto a = dlg.list()->findItems("A", Qt::MatchExactly, 0).front();
        // A has records on two days, so both time columns must be filled and must differ; B has
        // none, and both stay blank.
        QVERIFY(!a->text(1).isEmpty());
        QVERIFY(a->text(1) != a->text(2));
        const auto b = dlg.list()->findItems("B", Qt::MatchExactly, 0).front();
        QVERIFY(b->text(1).isEmpty() && b->text(2).isEmpty());
        QCOMPARE(dlg.list()->columnWidth(0), 130);
    }

    void openLoadsTheSelectedProject() {
        ScopedDataDir data;
        makeProject("Field", {1, 2, 3});
        CProjectDoc doc;
        CProjectsDlg dlg(doc, false);
        dlg.OnOpen();  // nothing selected: nothing happens
        QVERIFY(!doc.hasProject());
        // A QDialog's result is Rejected from the start, so this holds as long as OnOpen has not
        // accepted.
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        select(dlg, "Field");
        // Goes through the button itself, so its connection to the handler is tested too.
        dlg.findChild<QPushButton*>("open")->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(!dlg.created());
        QCOMPARE(doc.projectName(), std::string("Field"));
        QCOMPARE(doc.records.size(), std::size_t(3));
    }

    void projectThatVanishedBeforeOpenIsReported() {
        ScopedDataDir data;
        makeProject("Gone", {1});
        CProjectDoc doc;
        CProjectsDlg dlg(doc, false);
        select(dlg, "Gone");
        // Removed after the dialog filled its list: the row is still there to select, but its file
        // is gone.
        std::filesystem::remove(data.file("Gone.phj"));
        ScopedPrompts answers;
        dlg.OnOpen();
        QCOMPARE(answers.ids(), std::vector<int>{10007});
        QVERIFY(!doc.hasProject());
        QVERIFY(dlg.result() != QDialog::Accepted);
    }

    void newProjectIsSavedAtOnce() {
        ScopedDataDir data;
        CProjectDoc doc;
        CProjectsDlg dlg(doc, true);
        // Must be armed before exec(), which blocks: the timer fires inside the dialogs' own event
        // loop. With true passed to the constructor, the name dialog comes up without a call to
        // OnNew.
        whenModal<CNewProjectDlg>([](CNewProjectDlg* name) {
            name->nameEdit()->setText("Wheat");
            name->accept();
        });
        dlg.exec();
        QVERIFY(dlg.created());
        QCOMPARE(doc.projectName(), std::string("Wheat"));
        QVERIFY(std::filesystem::exists(data.file("Wheat.phj")));
        RecordTime first{}, last{};
        QCOMPARE(readProjectSpan(data.file("Wheat.phj"), first, last), int(FileOk));
        // The span of a project without records has year 0, so the file on disk is readable and
        // empty.
        QCOMPARE(int(first.year), 0);
    }

    void takenNameIsRefusedAndTheFileKept() {
        ScopedDataDir data;
        makeProject("Taken", {1, 2});
        // The file has two records, so overwriting it with an empty project would change its size.
        const auto sizeBefore = std::filesystem::file_size(data.file("Taken.phj"));
        CProjectDoc doc;
        CProjectsDlg dlg(doc, false);
        ScopedPrompts answers;
        whenModal<CNewProjectDlg>([](CNewProjectDlg* name) {
            name->nameEdit()->setText("Taken");
            name->accept();
        });
        dlg.OnNew();
        QCOMPARE(answers.ids(), std::vector<int>{10080});
        QVERIFY(!dlg.created());
        QCOMPARE(std::filesystem::file_size(data.file("Taken.phj")), sizeBefore);
        QVERIFY(!doc.hasProject());
    }

    void nameThatLeavesTheFolderIsRefused() {
        ScopedDataDir data;
        CProjectDoc doc;
        CProjectsDlg dlg(doc, false);
        ScopedPrompts answers;
        whenModal<CNewProjectDlg>([](CNewProjectDlg* name) {
            // Joined to the data folder, this name would give escape.phj in the parent folder,
            // which is where the last check looks.
            name->nameEdit()->setText("../escape");
            name->accept();
        });
        dlg.OnNew();
        QCOMPARE(answers.ids(), std::vector<int>{10007});
        QVERIFY(!std::filesystem::exists(std::filesystem::path(data.path()).parent_path() / "escape.phj"));
    }

    void nameIsAtMostSixteenCharacters() {
        CNewProjectDlg dlg("x");
        dlg.nameEdit()->clear();
        // The field is cleared first so that only typed letters count. Of the 26, the first
        // sixteen, a to p, stay.
        QTest::keyClicks(dlg.nameEdit(), "abcdefghijklmnopqrstuvwxyz");
        QCOMPARE(dlg.name(), QString("abcdefghijklmnop"));
    }

    void proposedNameComesFromTheLocalTime() {
        ScopedDataDir data;
        ScopedFakeClock clock(localMoment(2012, 1, 2, 9, 5));
        CProjectDoc doc;
        CProjectsDlg dlg(doc, false);
        QString proposed;
        whenModal<CNewProjectDlg>([&](CNewProjectDlg* name) {
            // The proposal is copied while the dialog is open, then the dialog is rejected so that
            // no project is made.
            proposed = name->name();
            name->reject();
        });
        dlg.OnNew();
        // 2 January 2012, 09:05, with each part padded to two digits.
        QCOMPARE(proposed, QString("20120102_0905"));
        QVERIFY(!dlg.created());
    }

    void deletingTheOpenProjectClosesIt() {
        ScopedDataDir data;
        makeProject("Open", {1});
        makeProject("Other", {2});
        // A graph file that belongs to the project by its name; it has to go when the project is
        // deleted.
        std::ofstream(data.file("Open-ag.xml")) << "<graph/>";
        CProjectDoc doc;
        QCOMPARE(doc.load(data.file("Open.phj")), int(FileOk));
        CProjectsDlg dlg(doc, false);

        ScopedPrompts no({AnswerNo});
        select(dlg, "Open");
        dlg.OnDelete();
        QVERIFY(std::filesystem::exists(data.file("Open.phj")));
        QVERIFY(doc.hasProject());

        // Takes over from `no`, which is still in scope. Its one Yes serves both deletions that
        // follow, and its ids show that each of them asked 10010.
        ScopedPrompts yes({AnswerYes});
        select(dlg, "Other");
        dlg.OnDelete();
        QVERIFY(!std::filesystem::exists(data.file("Other.phj")));
        QCOMPARE(doc.projectName(), std::string("Open"));

        select(dlg, "Open");
        // The Delete key on the list has to lead to the same question and deletion as OnDelete.
        QTest::keyClick(dlg.list(), Qt::Key_Delete);
        QVERIFY(!doc.hasProject());
        QVERIFY(!std::filesystem::exists(data.file("Open.phj")));
        QVERIFY(!std::filesystem::exists(data.file("Open-ag.xml")));
        QVERIFY(names(dlg.list()).isEmpty());
        QCOMPARE(yes.ids(), (std::vector<int>{10010, 10010}));
    }

    void failedDeleteIsTold() {
        ScopedDataDir data;
        makeProject("Stuck", {1});
        // A graph file that cannot be removed: a folder with something in it.
        std::filesystem::create_directory(data.file("Stuck-ag.xml"));
        std::ofstream(data.file("Stuck-ag.xml/keep")) << "x";
        CProjectDoc doc;
        CProjectsDlg dlg(doc, false);
        ScopedPrompts answers({AnswerYes});
        select(dlg, "Stuck");
        dlg.OnDelete();
        // The deletion is confirmed first, then its failure is reported; the last message shown
        // must name the file that stayed.
        QCOMPARE(answers.ids(), (std::vector<int>{10010, 61004}));
        QVERIFY(QString::fromStdString(answers.shown().back().text).contains("Stuck-ag.xml"));
    }
};

// Registers the class before main() runs, under the name that the program's first argument can
// select.
VRX_SHELL_SUITE(ProjectsDialogTest);

}  // namespace vrx::test

#include "projects_dialog_test.moc"
