// The data table window driven as a user drives it, on the offscreen platform.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QStyle>
#include <functional>
#include <memory>

#include "child_process.h"
#include "export/table_columns.h"
#include "models/table_view_columns.h"
#include "platform/codepage.h"
#include "platform/settings.h"
#include "project/value_texts.h"
#include "sample_project.h"
#include "test_support.h"
#include "ui/CCustomColumnsDlg.h"
#include "ui/CTableView.h"
#include "ui/CTableViewModel.h"

using namespace vrx;

namespace {

// Runs `act` on the first modal widget of type T once it is up (the dialog's own loop is running).
template <class T>
void whenModal(std::function<void(T*)> act, int triesLeft = 500) {
    // One look takes place 10 ms after the call and up to 500 more follow, so the wait ends after
    // about five seconds without calling act. The timer only fires inside a running event loop, so
    // whenModal must be called before the blocking call that opens the dialog. The lambda holds
    // its own copy of act, which therefore outlives the caller's frame.
    QTimer::singleShot(10, [act, triesLeft] {
        // A modal widget of another type counts as a miss and the polling goes on. That lets a
        // wait for a QMessageBox start while the QFileDialog beneath it is still the active one.
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            act(w);
        } else if (triesLeft > 0) {
            whenModal<T>(act, triesLeft - 1);
        }
    });
}

std::string readAll(const std::string& path) {
    std::string text;
    readFile(path, text);
    return text;
}

// The name typed into the dialog's file name field, as the user does.
void type(QFileDialog* dialog, const QString& name) {
    // The field is found by the object name Qt gives it in its own file dialog, so this needs the
    // widget-based dialog and not a native one. The check comes before setText so that a missing
    // field fails the test instead of dereferencing null.
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    edit->setText(name);
}

// The dialog's Save, as the user presses it (it asks before overwriting a file).
void save(QFileDialog* dialog) { QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection); }

QColor rgb(Rgb c) { return QColor(c.red, c.green, c.blue); }

}  // namespace

// Qt Test calls init before and cleanup after each test slot, so every test starts with a newly
// built project and settings. Views are locals of the tests and are gone before cleanup runs; they
// hold plain pointers into both objects and must not outlive them.
class TableViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::SampleProject> project;
    // Declared after project because its file lives in the project's data directory.
    std::unique_ptr<Settings> settings;

    // Builds a visible view on the current project and settings. The records hint at the end makes
    // it take in whatever the document already holds, so tests can change the document or the
    // settings first and see the result in the new view.
    std::unique_ptr<CTableView> makeView() {
        auto view = std::make_unique<CTableView>(&project->doc, settings.get());
        view->resize(1000, 500);
        view->show();
        view->OnUpdate(HintRecords);
        return view;
    }

private slots:
    // The project must come first, since the path of the ini file is asked of its data directory.
    void init() {
        project = std::make_unique<test::SampleProject>();
        settings = std::make_unique<Settings>(project->data.file("viridex.ini"));
    }
    void cleanup() {
        // The reverse of init: the settings go while the directory of their file still has its
        // owner.
        settings.reset();
        project.reset();
    }

    // Compares the model with the core table cell by cell, then checks the painted result by
    // reading pixels from a grabbed image of the viewport.
    void showsTheCoreTextsTintedAndRightAligned() {
        auto view = makeView();
        CTableViewModel* model = view->tableModel();
        CTableViewColumns& screen = view->columns();
        CTableColumns& core = screen.table();
        QCOMPARE(model->rowCount(), 5);
        QCOMPARE(model->columnCount(), core.columnCount());
        // Columns are addressed by key and turned into a position, because the position depends on
        // the mode. Position 0 is the time, hence the check for a value above 0.
        const int ra = core.positionOfKey(chamberKey(1, 0));
        QVERIFY(ra > 0);
        // A long title over two lines, quantity above units; whole on one line as the tool tip.
        QCOMPARE(model->headerData(ra, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("Real Assimilation 1,\nmicromol(CO2)/m2*s"));
        QCOMPARE(model->headerData(ra, Qt::Horizontal, Qt::ToolTipRole).toString(),
                 QStringLiteral("Real Assimilation 1, micromol(CO2)/m2*s"));
        QCOMPARE(model->data(model->index(2, ra), Qt::BackgroundRole).value<QColor>(), QColor(102, 255, 0));
        // Row 3 stands for the rows here. The model has to give the core's text unchanged, asked
        // with the same two flags, and aligned right in every column, the time included.
        for (int p = 0; p < core.columnCount(); ++p) {
            QCOMPARE(model->data(model->index(3, p), Qt::DisplayRole).toString().toStdString(),
                     core.GetCellText(3, p, true, true));
            QCOMPARE(model->data(model->index(3, p), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
        }
        QVERIFY(view->showGrid());
        QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);

        // Below the last row each column's strip keeps its colour; right of the last column is white.
        view->scrollTo(model->index(0, ra));
        // Lets the scrolling and layout settle first; the column positions read below must match
        // the grabbed image.
        QApplication::processEvents();
        const QImage shot = view->viewport()->grab().toImage();
        // The middle of the column, away from its grid lines. Three pixels above the bottom edge
        // lies below the five rows in a window 500 pixels high.
        const int x = view->columnViewportPosition(ra) + view->columnWidth(ra) / 2;
        QCOMPARE(shot.pixelColor(x, shot.height() - 3), QColor(102, 255, 0));
        // Scrolling to the assimilation column can push the time column out to the left. Its x is
        // then negative and outside the image, so the pixel is only read when x is 0 or more.
        const int time = view->columnViewportPosition(0) + 5;
        if (time >= 0) QCOMPARE(shot.pixelColor(time, shot.height() - 3), rgb(screen.ColumnColor(0)));
    }

    // Follows the row signals while records are appended, inserted in the middle, edited in place
    // and removed. Single arrivals must come as insertions, and only the shrinking project may
    // cause a model reset.
    void rowsFollowTheRecordsAsTheyArrive() {
        auto view = makeView();
        CTableViewModel* model = view->tableModel();
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);

        AddDataResult newest = project->doc.AddData(test::fullRecordLine(11));  // December: the newest
        QVERIFY(newest.stored());
        view->OnRecordAdded(newest);
        AddDataResult older = project->doc.AddData(test::fullRecordLine(1));  // February 2nd: second row
        QVERIFY(older.stored());
        view->OnRecordAdded(older);
        // Both records were already announced through OnRecordAdded, so this update must neither
        // insert them again nor reset the model; the counts below prove it.
        view->OnUpdate(HintRecords);

        QCOMPARE(inserted.count(), 2);
        // Argument 1 of rowsInserted is the first new row and argument 2 the last. With five rows
        // present the newest record lands at row 5, and the older one at row 1 alone, so both its
        // arguments are 1.
        QCOMPARE(inserted[0][1].toInt(), 5);
        QCOMPARE(inserted[1][1].toInt(), 1);
        QCOMPARE(inserted[1][2].toInt(), 1);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(model->rowCount(), 7);
        QCOMPARE(model->data(model->index(1, 0)).toString().toStdString(), view->columns().table().GetCellText(1, 0, true, true));

        // A row's texts are asked of the core again after an update, though its record stayed in
        // place: the view never shows a text it made before the change.
        const int s2 = view->columns().table().positionOfKey(slotKey(1));
        const QString shown = model->data(model->index(0, s2)).toString();
        // Changes the record behind the view's back, with no row added or removed, so only the
        // following update can tell the view about it.
        project->doc.records[0].slot[1].value += 1;
        view->OnUpdate(HintRecords);
        QVERIFY(model->data(model->index(0, s2)).toString() != shown);
        QCOMPARE(model->data(model->index(0, s2)).toString().toStdString(), view->columns().table().GetCellText(0, s2, true, true));

        // A status update changes no row; a smaller project starts over.
        project->doc.AddData(test::fullRecordLine(12));
        // The document now holds eight records but this one was not announced. The status hint
        // leaves the model at seven rows, and the records hint after it brings the eighth.
        view->OnUpdate(HintStatus);
        QCOMPARE(model->rowCount(), 7);
        view->OnUpdate(HintRecords);
        QCOMPARE(model->rowCount(), 8);
        project->doc.records.resize(3);
        view->OnUpdate(HintRecords);
        QCOMPARE(model->rowCount(), 3);
        // Still a single reset over the whole test: growing from seven to eight rows was an
        // insertion, shrinking from eight to three was the reset.
        QCOMPARE(reset.count(), 1);
    }

    void modeCommandsChooseTheColumns() {
        auto view = makeView();
        // With no mode stored in the settings the view starts in the full mode.
        QCOMPARE(view->Mode(), int(ModeFull));
        const int fullColumns = view->model()->columnCount();
        QVERIFY(view->OnCommand(CmdModeBrief));
        QCOMPARE(view->Mode(), int(ModeBrief));
        QVERIFY(view->model()->columnCount() < fullColumns);
        QCOMPARE(view->model()->rowCount(), 5);
        QVERIFY(view->OnCommand(CmdModeDiagnostic));
        QVERIFY(view->model()->columnCount() > fullColumns);
        QCOMPARE(view->model()->headerData(view->model()->columnCount() - 1, Qt::Horizontal).toString(),
                 QStringLiteral("SMTE"));
        // An id the view does not handle makes OnCommand return false, where the mode commands
        // return true.
        QVERIFY(!view->OnCommand(32818));
    }

    // Widths belong to a column's key and not to its position. They have to survive a mode change
    // within one view, and a new view built on the same settings stands in for a restart.
    void aWidthFollowsItsQuantityAcrossModesAndRestarts() {
        const int key = chamberKey(0, 10);  // transpiration of chamber 1, in Full and Brief
        const int narrow = chamberKey(0, 1);  // CO2 reference, set narrower than its title
        int fittedTime = 0;
        {
            // The inner scope destroys this view before the settings are read and the second view
            // is made.
            auto view = makeView();
            fittedTime = view->columnWidth(0);
            view->horizontalHeader()->resizeSection(view->columns().table().positionOfKey(key), 151);
            view->horizontalHeader()->resizeSection(view->columns().table().positionOfKey(narrow), 31);
            view->OnCommand(CmdModeBrief);
            // The position is looked up again after the mode change, because the same key can
            // stand at another place in the brief mode.
            QCOMPARE(view->columnWidth(view->columns().table().positionOfKey(key)), 151);
            QCOMPARE(view->columnWidth(view->columns().table().positionOfKey(narrow)), 31);
            QCOMPARE(view->columnWidth(0), fittedTime);
        }
        // The number in the entry's name follows the column: quantity 10 of the first chamber is
        // stored under 11, quantity 1 under 2, and the time has 0.
        QCOMPARE(settings->GetInt(kTableSection, "ColWidth11", 0), 151);
        QCOMPARE(settings->GetInt(kTableSection, "ColWidth2", 0), 31);
        // A width nobody set is not stored: it keeps fitting the texts as they are.
        QCOMPARE(settings->GetInt(kTableSection, "ColWidth0", -1), -1);
        auto again = makeView();
        QCOMPARE(again->Mode(), int(ModeBrief));
        QCOMPARE(again->columnWidth(again->columns().table().positionOfKey(key)), 151);
        QCOMPARE(again->columnWidth(again->columns().table().positionOfKey(narrow)), 31);
        QCOMPARE(again->columnWidth(0), fittedTime);
        // A stored width from an earlier installation is the user's too.
        settings->WriteInt(kTableSection, "ColWidth0", 96);
        // Rebuilding reads the stored widths again, so the value written directly to the settings
        // replaces the fitted width.
        again->RebuildColumns();
        QCOMPARE(again->columnWidth(0), 96);
    }

    // At the widths the table chooses itself every header line and every shown text fits its
    // column, the time is shown whole, and each header shows its whole title as a tool tip.
    void titlesTimesAndValuesFitTheirColumns() {
        // A long sensor title of the sample installation besides the chamber columns.
        setField(project->doc.params.slotId[2], "RTH/SMTE/VWC Mineral");
        // Each mode gets a view of its own. The mode is kept in the settings between views, so
        // SetMode is called every time instead of relying on the starting mode.
        for (int mode : {int(ModeFull), int(ModeDiagnostic), int(ModeBrief)}) {
            auto view = makeView();
            view->SetMode(mode);
            QApplication::processEvents();
            QHeaderView* header = view->horizontalHeader();
            // The header may use another font than the cells, so titles are measured with the
            // header's metrics and values with the view's.
            const QFontMetrics titleMetrics = header->fontMetrics();
            const int headerMargin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            // Qt's item drawing leaves the focus frame margin plus one pixel on either side of the
            // text. With a margin of 2 that takes 6 pixels from the column's width.
            const int cellMargin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view.get()) + 1);
            CTableViewModel* model = view->tableModel();
            int twoLines = 0;
            for (int p = 0; p < model->columnCount(); ++p) {
                const QString title = QString::fromStdString(view->columns().table().columnTitles()[std::size_t(p)]);
                const QStringList lines = model->headerData(p, Qt::Horizontal).toString().split(QLatin1Char('\n'));
                QVERIFY2(lines.size() <= 2, qPrintable(title));
                twoLines += lines.size() == 2;
                // Breaking a title may replace a space with the line break, so both sides are
                // compared without spaces. "Real Assimilation 1," and "micromol(CO2)/m2*s" joined
                // must give the same letters as the one-line title.
                QCOMPARE(QString(lines.join(QString())).remove(QLatin1Char(' ')), QString(title).remove(QLatin1Char(' ')));
                for (const QString& line : lines)
                    QVERIFY2(titleMetrics.horizontalAdvance(line) + headerMargin <= header->sectionSize(p),
                             qPrintable(QStringLiteral("mode %1: \"%2\" in %3 px").arg(mode).arg(line).arg(header->sectionSize(p))));
                for (int r = 0; r < model->rowCount(); ++r) {
                    const QString text = model->data(model->index(r, p)).toString();
                    QVERIFY2(view->fontMetrics().horizontalAdvance(text) + cellMargin <= view->columnWidth(p),
                             qPrintable(QStringLiteral("\"%1\" in %2 px").arg(text).arg(view->columnWidth(p))));
                }
            }
            // Guards the checks above: at least one title in each mode must really have been
            // broken in two.
            QVERIFY(twoLines > 0);
            QVERIFY2(header->height() >= 2 * titleMetrics.height(), "the header has room for two lines");

            // The time as the cell draws it: the whole text, no ellipsis.
            const QModelIndex time = model->index(0, 0);
            QCOMPARE(time.data().toString().toStdString(), timeText(project->doc.records[0].time, true));
            QVERIFY(view->visualRect(time).width() >= view->fontMetrics().horizontalAdvance(time.data().toString()) + cellMargin);

            // Hovering a header shows its title.
            const int last = model->columnCount() - 1;
            // The last column can lie outside the window. It must be scrolled into view before its
            // position is read, or the hover point would miss the header's visible part.
            view->scrollTo(model->index(0, last));
            QApplication::processEvents();
            const QPoint at(header->sectionViewportPosition(last) + header->sectionSize(last) / 2, header->height() / 2);
            // The help event is sent directly, so the test depends on neither the mouse pointer
            // nor the hover delay.
            QHelpEvent hover(QEvent::ToolTip, at, header->viewport()->mapToGlobal(at));
            QApplication::sendEvent(header->viewport(), &hover);
            QTRY_COMPARE(QToolTip::text(), QString::fromStdString(view->columns().table().columnTitles()[std::size_t(last)]));
            QToolTip::hideText();
        }
    }

    // A window opened before the first records fits the values once they come.
    void columnsMadeBeforeTheRecordsFitTheirValues() {
        // Emptied before the view is made, so the first widths can only come from the titles.
        project->doc.records.resize(0);
        auto view = makeView();
        const int key = slotKey(1);
        const int before = view->columnWidth(view->columns().table().positionOfKey(key));
        AddDataResult added = project->doc.AddData(test::fullRecordLine(3));
        QVERIFY(added.stored());
        // Set between AddData and OnRecordAdded: the view must find the wide value when it first
        // fits the new row.
        project->doc.records[0].slot[1].value = 1e25;  // wider than the title's lines
        view->OnRecordAdded(added);
        const int position = view->columns().table().positionOfKey(key);
        const QString text = view->tableModel()->data(view->tableModel()->index(0, position)).toString();
        // Makes sure the text is really long, otherwise the width checks below would prove little.
        QVERIFY(text.size() > 10);
        QVERIFY(view->columnWidth(position) > before);
        QVERIFY(view->columnWidth(position) >= view->fontMetrics().horizontalAdvance(text));
    }

    void customColumnsDialogSetsTheColumns() {
        auto view = makeView();
        view->SetMode(ModeCustom);
        // Registered before the command, which does not return until the dialog is closed.
        whenModal<CCustomColumnsDlg>([](CCustomColumnsDlg* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Define columns for custom view"));
            QCOMPARE(dialog->list()->count(), kCustomEntries);
            // The list's row number is the column key, so a key can be used directly as an index
            // here and in the loop below.
            QCOMPARE(dialog->list()->item(slotKey(1))->text(), QStringLiteral("S2"));
            for (int i = 0; i < dialog->list()->count(); ++i)
                dialog->list()->item(i)->setCheckState(i == kTimeKey || i == slotKey(1) ? Qt::Checked : Qt::Unchecked);
            dialog->okButton()->click();
        });
        view->OnCommand(CmdDefineCustom);
        QCOMPARE(view->columns().table().columnKeys(), (std::vector<int>{kTimeKey, slotKey(1)}));
        QCOMPARE(view->model()->columnCount(), 2);

        // The second round opens the dialog again, expects it to show the set chosen before, and
        // cancels after ticking another entry. The columns must stay as they were.
        whenModal<CCustomColumnsDlg>([](CCustomColumnsDlg* dialog) {
            QCOMPARE(dialog->list()->item(slotKey(0))->checkState(), Qt::Unchecked);
            dialog->list()->item(slotKey(0))->setCheckState(Qt::Checked);
            dialog->cancelButton()->click();
        });
        view->OnDefineCustomColumns();
        QCOMPARE(view->columns().table().columnKeys(), (std::vector<int>{kTimeKey, slotKey(1)}));
    }

    // The tidy CSV's filter chooses the format, whatever the file's extension says.
    void theTidyFilterWritesTheTidyCsvAsVrxtoolDoes() {
        auto view = makeView();
        const std::string written = project->data.file("window-tidy.csv");
        // Two of the filters use the extension .csv, so only the selected filter can tell the
        // formats apart.
        whenModal<QFileDialog>([written](QFileDialog* dialog) {
            dialog->selectNameFilter(QStringLiteral("Tidy CSV for R, pandas and spreadsheets (*.csv)"));
            type(dialog, QString::fromStdString(written));
            save(dialog);
        });
        QCOMPARE(test::outcome(view->ExportRecords(true)), std::string("true"));
        // The tool reads the same data directory in a process of its own, and "-" sends the export
        // to its standard output, which is compared with the window's file byte for byte.
        const test::Outcome tool = test::runProgram({VRXTOOL_PATH, "--data-dir", project->data.path(), "export", "Beans",
                                                     "-", "--mode", "full", "--format", "tidy"});
        QCOMPARE(tool.exitCode, 0);
        const std::string window = readAll(written);
        // A search from the end limited to position 0 matches only at the start, so this tests for
        // a prefix.
        QVERIFY(window.rfind("Time,", 0) == 0);
        // Six line ends: the header line and the five sample records.
        QCOMPARE(std::count(window.begin(), window.end(), '\n'), 6);
        QVERIFY(window == tool.out);
    }

    void exportMatchesVrxtoolAndAsksBeforeOverwriting() {
        auto view = makeView();
        const QString bare = QString::fromStdString(project->data.file("window"));
        const std::string written = project->data.file("window.csv");
        whenModal<QFileDialog>([bare](QFileDialog* dialog) {
            QCOMPARE(dialog->nameFilters(), (QStringList{"CSV files (*.csv)", "Text files (*.txt)",
                                                         "Tidy CSV for R, pandas and spreadsheets (*.csv)"}));
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
            type(dialog, bare);  // no extension: ".csv" is added
            save(dialog);
        });
        QCOMPARE(test::outcome(view->ExportRecords(true)), std::string("true"));

        const std::string toolFile = project->data.file("tool.csv");
        // The --valid option is the counterpart of the true passed to ExportRecords above.
        const test::Outcome tool = test::runProgram({VRXTOOL_PATH, "--data-dir", project->data.path(), "export", "Beans",
                                                     toolFile, "--mode", "full", "--valid"});
        QCOMPARE(tool.exitCode, 0);
        const std::string window = readAll(written);
        QCOMPARE(std::count(window.begin(), window.end(), '\n'), 6);
        QVERIFY(window == readAll(toolFile));

        // The same name again: the dialog asks; No keeps the old file and the dialog open.
        QVERIFY(replaceFile(written, "older"));
        bool asked = false;
        // The flag can be captured by reference because ExportRecords returns only after both
        // dialogs have closed, while this frame is still alive.
        whenModal<QFileDialog>([&asked, written](QFileDialog* dialog) {
            type(dialog, QString::fromStdString(written));
            // The question runs its own event loop inside save, so the answer has to be arranged
            // before save is called.
            whenModal<QMessageBox>([&asked, dialog](QMessageBox* question) {
                asked = true;
                question->button(QMessageBox::No)->click();
                // After No the file dialog stays open and would keep ExportRecords waiting. The
                // delayed reject lets the question close first, and then ends the export with
                // "false".
                QTimer::singleShot(10, dialog, &QDialog::reject);
            });
            save(dialog);
        });
        QCOMPARE(test::outcome(view->ExportRecords(false)), std::string("false"));
        QVERIFY(asked);
        QCOMPARE(readAll(written), std::string("older"));

        int questions = 0;
        whenModal<QFileDialog>([written, &questions](QFileDialog* dialog) {
            type(dialog, QString::fromStdString(written));
            whenModal<QMessageBox>([&questions](QMessageBox* question) {
                ++questions;
                question->button(QMessageBox::Yes)->click();
            });
            save(dialog);
        });
        // Here the export goes through the menu command, and Yes must be asked for exactly once.
        view->OnCommand(CmdExportAll);
        QCOMPARE(questions, 1);
        const std::string all = readAll(written);
        QVERIFY2(all != "older", "the file is replaced after Yes");
        // Only the header lines, up to the first carriage return, are compared between the export
        // of all records and the one of the valid records.
        QCOMPARE(all.substr(0, all.find('\r')), window.substr(0, window.find('\r')));
        QCOMPARE(std::count(all.begin(), all.end(), '\n'), 6);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Installed before any test runs, so every text the tests compare is made under the same
    // locale.
    vrx::test::installRunUserLocale();
    // Nothing of a test may land in the build folder.
    vrx::test::ScopedDataDir runData;
    TableViewTest test;
    // qExec returns the number of failed tests, so the process exits with 0 only when all passed.
    return QTest::qExec(&test, argc, argv);
}

#include "table_view_test.moc"
