#pragma once
// The data table's model: a row per record of the document and a column per table column, every
// text asked of the column core when the view draws that cell. It holds no copy of the records.
#include <QAbstractTableModel>
#include <QStringList>
#include <string>
#include <vector>

#include "models/table_view_columns.h"

namespace vrx {

struct AddDataResult;
class CProjectDoc;

class CTableViewModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    // doc: the document the columns show (its turn lock is held while a cell is read); may be null.
    CTableViewModel(CTableViewColumns& columns, const CProjectDoc* doc, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The rows follow the document's record count: new rows at the end are announced as inserted,
    // fewer rows reset the model.
    void SyncRowCount();
    // One record stored by AddData: a row inserted where it was placed, or a reset when the records
    // were sorted again.
    void RecordAdded(const AddDataResult& result);
    // The columns were rebuilt (the row count stays).
    void ColumnsRebuilt();

    // The header's text of each column (the title over one or two lines); the tool tip is the
    // title on one line.
    void SetHeaderTexts(QStringList texts);

private:
    // The view draws row by row: a row's texts come from one evaluation of its record.
    const QString& cellText(int row, int column) const;

    CTableViewColumns& columns_;
    const CProjectDoc* document_;
    int rows_ = 0;
    QStringList headerTexts_;
    mutable int textRow_ = -1;
    mutable std::vector<std::string> rowTexts_;
    mutable QStringList shownTexts_;
};

}  // namespace vrx
