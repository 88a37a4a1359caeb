#pragma once
// A window onto the document that shows what the project and the connection are: the project's
// name, records and period, and the instrument's identity, mode and link state. It stands where a
// fuller view has not been built yet.
#include <QWidget>

class QLabel;

namespace vrx {
class CProjectDoc;
}

namespace vrx::ui {

class DocumentStateView final : public QWidget {
    Q_OBJECT
public:
    DocumentStateView(CProjectDoc& document, QString heading, QWidget* parent = nullptr);
    void Refresh();
    QString text() const;

private:
    CProjectDoc& document_;
    QString heading_;
    QLabel* label_;
};

}  // namespace vrx::ui
