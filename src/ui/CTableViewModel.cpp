/*
 * Feeds a Qt table view from the column core, keeping a row count of its own and the texts of the
 * row last asked for. data and headerData hold the document's turn lock while they read;
 * SyncRowCount and RecordAdded do not take it themselves. One of these two has to run after the
 * records change, because they drop the kept texts and move rows_ inside the insert or reset
 * announcements Qt requires.
 */
#include "ui/CTableViewModel.h"

#include <QColor>

#include "project/document.h"
#include "ui/document_hold.h"

namespace vrx {

CTableViewModel::CTableViewModel(CTableViewColumns& columns, const CProjectDoc* doc, QObject* parent)
    : QAbstractTableModel(parent), columns_(columns), document_(doc) {}

// Answers from rows_ and not from the table, so the view sees the count change between a begin
// call and its end call.
int CTableViewModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int CTableViewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_.table().columnCount();
}

QVariant CTableViewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const ui::DocumentHold hold(document_);
    switch (role) {
    case Qt::DisplayRole: return cellText(index.row(), index.column());
    case Qt::BackgroundRole: {
        const Rgb c = columns_.ColumnColor(index.column());
        return QColor(c.red, c.green, c.blue);
    }
    case Qt::TextAlignmentRole: return int(Qt::AlignRight | Qt::AlignVCenter);
    default: return {};
    }
}

QVariant CTableViewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    const ui::DocumentHold hold(document_);
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.table().columnCount()) return {};
    const std::string& title = columns_.table().columnTitles()[std::size_t(section)];
    // A title cut by a narrow column is shown whole as its tool tip.
    if (role == Qt::ToolTipRole) return QString::fromStdString(title);
    if (role == Qt::DisplayRole) return section < headerTexts_.size() ? headerTexts_[section] : QString::fromStdString(title);
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

const QString& CTableViewModel::cellText(int row, int column) const {
    // textRow_ is -1 after a change, which matches no real row, so the next cell drawn evaluates
    // its record again.
    if (row != textRow_) {
        // The table marks invalid values and shows "n/a" where a value does not apply.
        columns_.table().GetRowTexts(row, true, true, rowTexts_);
        shownTexts_.clear();
        for (const std::string& text : rowTexts_) shownTexts_.append(QString::fromStdString(text));
        textRow_ = row;
    }
    static const QString none;
    // The reference points into shownTexts_ and lasts until another row is asked for; data copies
    // the text into a QVariant at once.
    return column >= 0 && column < shownTexts_.size() ? shownTexts_[column] : none;
}

void CTableViewModel::SetHeaderTexts(QStringList texts) {
    headerTexts_ = std::move(texts);
    if (columnCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void CTableViewModel::SyncRowCount() {
    // The records may have changed in place: their texts are made again.
    textRow_ = -1;
    const int count = columns_.table().rowCount();
    if (count > rows_) {
        // Going from 5 records to 8 announces rows 5 to 7, the last index being inclusive.
        beginInsertRows({}, rows_, count - 1);
        rows_ = count;
        endInsertRows();
    } else if (count < rows_) {
        beginResetModel();
        rows_ = count;
        endResetModel();
    }
}

void CTableViewModel::RecordAdded(const AddDataResult& result) {
    textRow_ = -1;
    if (!result.stored()) return SyncRowCount();
    const int count = columns_.table().rowCount();
    // With 10 rows shown, a count of 11 and row 4 insert at 4; a count of 12 means that more than
    // one record came, which a single insertion could not describe.
    if (result.resorted || count != rows_ + 1 || int(result.row) >= count) {
        // Not one new row where the result says: start over from the document.
        beginResetModel();
        rows_ = count;
        endResetModel();
        return;
    }
    beginInsertRows({}, int(result.row), int(result.row));
    rows_ = count;
    endInsertRows();
}

void CTableViewModel::ColumnsRebuilt() {
    beginResetModel();
    textRow_ = -1;
    headerTexts_.clear();  // the view gives the new columns' texts
    endResetModel();
}

}  // namespace vrx
