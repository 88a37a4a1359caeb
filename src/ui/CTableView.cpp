#include "ui/CTableView.h"

#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <algorithm>

#include "export/title_lines.h"
#include "platform/prompts.h"
#include "platform/settings.h"
#include "platform/turn_lock.h"
#include "project/document.h"
#include "project/value_texts.h"
#include "ui/CCustomColumnsDlg.h"
#include "ui/CTableViewModel.h"
#include "ui/document_hold.h"

namespace vrx {
namespace {

// The save dialog of the export: the two filters in order and the tidy CSV's after them (the
// chosen filter chooses the format), ".csv" added to a bare name, and a question before an existing
// file is replaced.
class DialogFileChooser final : public SaveFileChooser {
public:
    explicit DialogFileChooser(QWidget* parent) : parent_(parent) {}

    SaveChoice ChooseSaveFile(const std::string& defaultName) override {
        // The user may take a while: the link thread works on the document meanwhile.
        const TurnLock::WaitingAll waiting;
        QFileDialog dialog(parent_);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Qt's own dialog everywhere, so the filters, the suffix and the question behave alike.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        QStringList filters;
        for (const FileFilter& f : exportFileFiltersWithTidy()) filters << QString::fromStdString(f.description);
        dialog.setNameFilters(filters);
        dialog.setDefaultSuffix(QString::fromStdString(std::string(kExportDefaultExtension.substr(1))));
        dialog.selectFile(QString::fromStdString(defaultName));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        SaveChoice choice;
        choice.path = withDefaultExtension(QFile::encodeName(dialog.selectedFiles().front()).toStdString());
        if (filters.indexOf(dialog.selectedNameFilter()) == qsizetype(kTidyFilterIndex)) choice.format = ExportFormat::Tidy;
        return choice;
    }

private:
    QWidget* parent_;
};

}  // namespace

CTableView::CTableView(CProjectDoc* doc, Settings* settings, QWidget* parent)
    : QTableView(parent), document_(doc), columns_(doc, settings) {
    const ui::DocumentHold hold(document_);
    columns_.LoadSettings();
    model_ = new CTableViewModel(columns_, doc, this);
    setModel(model_);
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    verticalHeader()->hide();
    // Every row has the same height: the view never measures rows it does not show.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int width) {
        if (!applyingWidths_) columns_.setColumnWidth(section, width);
    });

    RebuildColumns();
}

CTableView::~CTableView() { columns_.SaveSettings(); }

void CTableView::OnUpdate(int hint) {
    if (hint == HintStatus) return;
    const ui::DocumentHold hold(document_);
    model_->SyncRowCount();
    fitFirstRows();
    viewport()->update();
}

void CTableView::OnRecordAdded(const AddDataResult& result) {
    const ui::DocumentHold hold(document_);
    model_->RecordAdded(result);
    fitFirstRows();
}

void CTableView::fitFirstRows() {
    // Columns made before there were rows fit their first values once they come.
    if (!widthsFitRows_ && model_->rowCount() > 0) applyWidths();
}

void CTableView::RebuildColumns() {
    const ui::DocumentHold hold(document_);
    columns_.RebuildColumns();
    model_->ColumnsRebuilt();
    applyWidths();
    viewport()->update();
}

void CTableView::applyWidths() {
    // Long titles go over two lines, so a column need not be as wide as its whole title.
    const QFontMetrics header = horizontalHeader()->fontMetrics();
    const auto measure = [&header](std::string_view text) {
        return header.horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size())));
    };
    QStringList texts;
    for (const std::string& title : columns_.table().columnTitles()) {
        QStringList lines;
        for (const std::string& line : titleInTwoLines(title, measure)) lines << QString::fromStdString(line);
        texts << lines.join(QLatin1Char('\n'));
    }
    model_->SetHeaderTexts(texts);
    widthsFitRows_ = model_->rowCount() > 0;

    applyingWidths_ = true;
    for (int p = 0; p < columns_.table().columnCount(); ++p)
        setColumnWidth(p, columns_.widthSet(p) ? columns_.columnWidth(p) : fittingWidth(p));
    applyingWidths_ = false;
}

int CTableView::cellWidth(const QString& text) const {
    // The delegate's margins on both sides, the grid line, and a little air between two columns'
    // right-aligned texts.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return fontMetrics().horizontalAdvance(text) + 2 * margin + 1 + 4;
}

int CTableView::fittingWidth(int position) const {
    // Whole titles on their lines, the widest of the first and last rows' texts, and for the time
    // the widest time there can be.
    int width = horizontalHeader()->sectionSizeHint(position);
    const int rows = model_->rowCount();
    auto fit = [&](int row) { width = std::max(width, cellWidth(model_->data(model_->index(row, position)).toString())); };
    for (int r = 0; r < std::min(rows, kFittedRows); ++r) fit(r);
    for (int r = std::max(kFittedRows, rows - kFittedRows); r < rows; ++r) fit(r);
    if (columns_.table().columnKeys()[std::size_t(position)] == kTimeKey) {
        for (int month = 1; month <= 12; ++month) {
            const RecordTime late{2026, std::uint8_t(month), 28, 22, 58, 58, 0};
            width = std::max(width, cellWidth(QString::fromStdString(timeText(late, true))));
        }
    }
    return width;
}

bool CTableView::OnCommand(int id) {
    if (const int mode = modeOfCommand(id); mode >= 0) {
        SetMode(mode);
        return true;
    }
    switch (id) {
    case CmdDefineCustom: OnDefineCustomColumns(); return true;
    case CmdExportValid:
    case CmdExportAll:
        (void)ExportRecords(id == CmdExportValid);  // the view has shown a failure
        return true;
    default: return false;
    }
}

void CTableView::SetMode(int mode) {
    const ui::DocumentHold hold(document_);
    columns_.setMode(mode);
    model_->ColumnsRebuilt();
    applyWidths();
    viewport()->update();
}

void CTableView::OnDefineCustomColumns() {
    CCustomColumnsDlg dialog(columns_.table().customMask(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    const ui::DocumentHold hold(document_);
    columns_.setCustomMask(dialog.mask());
    model_->ColumnsRebuilt();
    applyWidths();
    viewport()->update();
}

Result<bool> CTableView::ExportRecords(bool markInvalid) {
    // The records are read holding the document; the file dialog and questions let go of it meanwhile.
    const ui::DocumentHold hold(document_);
    DialogFileChooser chooser(this);
    Result<bool> exported = vrx::ExportRecords(columns_.table(), markInvalid, chooser);
    if (!exported) ShowProblem(prompts(), exported.problem());
    return exported;
}

void CTableView::paintEvent(QPaintEvent* event) {
    const ui::DocumentHold hold(document_);
    {
        QPainter painter(viewport());
        const int height = viewport()->height();
        int right = 0;
        for (int p = 0; p < columns_.table().columnCount(); ++p) {
            if (isColumnHidden(p)) continue;
            const int x = columnViewportPosition(p);
            const int width = columnWidth(p);
            const Rgb c = columns_.ColumnColor(p);
            painter.fillRect(x, 0, width, height, QColor(c.red, c.green, c.blue));
            right = std::max(right, x + width);
        }
        painter.fillRect(right, 0, std::max(0, viewport()->width() - right), height, Qt::white);
    }
    QTableView::paintEvent(event);
}

}  // namespace vrx
