#pragma once
// The data table: one row per record of the project document, one column per quantity of the
// chosen view mode (Full, Brief, Custom, Diagnostic), tinted by column group and right-aligned,
// long titles over two header lines and each whole as its tool tip.
// The rules live in CTableViewColumns; this view shows them, remembers the column widths per quantity
// and carries the table's commands (modes, custom columns, text and CSV export).
//
// For the main window: construct it with the document (whose ReferenceLookup holds the sensors and
// chambers databases) and the settings file; call OnUpdate(hint) for every document update,
// OnRecordAdded for each record a download stored, RebuildColumns after changes to the project,
// the databases or the instrument's state; hand it the table's commands with OnCommand.
#include <QTableView>

#include "export/record_export.h"
#include "models/table_view_columns.h"

namespace vrx {

class CProjectDoc;
class CTableViewModel;
class Settings;
struct AddDataResult;

class CTableView final : public QTableView {
    Q_OBJECT
public:
    // doc and settings may be null (no rows; nothing remembered). Reads "Mode" and "Custom" of
    // section "Table" and builds the columns; the rows come with the first OnUpdate.
    CTableView(CProjectDoc* doc, Settings* settings, QWidget* parent = nullptr);
    // Writes "Mode", "Custom" and the column widths.
    ~CTableView() override;

    // Document update: every hint but 2 (status only) brings the rows up to the record count.
    void OnUpdate(int hint);
    // One record stored by CProjectDoc::AddData: its row is inserted where the document put it.
    void OnRecordAdded(const AddDataResult& result);
    void RebuildColumns();

    // The commands: 32794..32797 choose a mode, 32793 opens the custom-columns dialog, 32803 and
    // 32804 export valid or all data. False for any other id. Their texts and rules are the command
    // table's (models/command_table.h), which the main window's menus show.
    bool OnCommand(int id);

    void SetMode(int mode);
    int Mode() const { return columns_.table().mode(); }
    // The custom-columns dialog; OK stores the mask and rebuilds the columns.
    void OnDefineCustomColumns();
    // The export command's flow: file dialog (asking before overwriting), file, messages.
    Result<bool> ExportRecords(bool markInvalid);

    CTableViewColumns& columns() { return columns_; }
    CTableViewModel* tableModel() const { return model_; }

protected:
    // The background of each column's strip is the column's colour, down the whole view.
    void paintEvent(QPaintEvent* event) override;

private:
    // The rows whose texts a column's default width fits, at the start and at the end.
    static constexpr int kFittedRows = 20;

    // Header texts and widths: a width the user set (now or stored) is kept, every other column
    // fits its title on two lines and its values.
    void applyWidths();
    int fittingWidth(int position) const;
    int cellWidth(const QString& text) const;
    void fitFirstRows();

    const CProjectDoc* document_;
    CTableViewColumns columns_;
    CTableViewModel* model_;
    bool applyingWidths_ = false;
    bool widthsFitRows_ = false;
};

}  // namespace vrx
