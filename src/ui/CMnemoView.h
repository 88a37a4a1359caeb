#pragma once
// The control panel: a picture of the instrument with its four leaf chambers, air lines and lamps,
// four buttons that drive it by hand, the values list, the status list and the alarm causes, on a
// fixed layout of 760 x 438 that is centred in a larger view and scrolls in a smaller one. All it
// shows comes from CPanelModel; the buttons go to the main window's PanelAction. The lists' columns
// fit their texts until the user sets a width, and the lists and the layout grow with them.
//
// For the main window: construct it with the document, the settings file and the panel action;
// call OnUpdate(hint) for every document update and RebuildRows(true, false) for RefreshControlPanel;
// route the commands 32800, 32801 and 32822 to it while it is the active view.
#include <QScrollArea>
#include <functional>
#include <map>
#include <memory>

#include "models/panel_model.h"

class QLabel;
class QTableWidget;

namespace vrx {
class CProjectDoc;
class Settings;
}

namespace vrx::ui {

class PanelButton;
class PanelStrip;
class StripPicture;

class CMnemoView final : public QScrollArea {
    Q_OBJECT
public:
    // The layout's size as drawn: the lists grow wider where their texts need it.
    static constexpr int kLayoutWidth = 760;
    static constexpr int kLayoutHeight = 438;
    // PanelAction(kind 0..3); true when the command was sent.
    using PanelActionFn = std::function<bool(int kind)>;

    // settings may be null (nothing remembered). Reads "Mode", "DiagMode" and the list widths,
    // builds the rows and runs the first update.
    CMnemoView(CProjectDoc& document, Settings* settings, PanelActionFn action, QWidget* parent = nullptr);
    // Writes the list widths and "Mode".
    ~CMnemoView() override;

    // Document update: hint 1 is ignored.
    void OnUpdate(int hint);
    void RebuildRows(bool refreshAfter, bool keepValueRows);
    // The current-values mode, as the main window asks when it brings the panel forward.
    void ShowCurrentValues();

    // A panel command, as the main window hands it on (its rule is the command table's).
    bool OnCommand(int id);
    // Presses of button `kind` that wait for the step under way: the button shows them until they
    // have been carried out.
    void ShowQueued(int kind, int presses);

    // ---- what the panel shows (for the tests and the screenshots) ----
    CPanelModel& model() { return model_; }
    const CPanelModel& model() const { return model_; }
    // Where the layout's origin lies in the scrolled area, and the layout's size now.
    QPoint layoutOrigin() const { return origin_; }
    QSize layoutSize() const { return layoutSize_; }
    // The control with that id (5000.. buttons, 5100.. pictures, 5400.. lists, 5500.. labels).
    QWidget* control(int id) const;
    PanelButton* button(int kind) const { return kind >= 0 && kind < kPanelButtons ? buttons_[kind] : nullptr; }
    QTableWidget* valuesList() const { return lists_[0]; }
    QTableWidget* statusList() const { return lists_[1]; }
    QTableWidget* alarmList() const { return lists_[2]; }

signals:
    // The layout became larger or smaller (its lists fit longer or shorter texts).
    void layoutSizeChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    class Canvas;
    void build();
    void placeControls();
    void showModel();
    void fillValues();
    // Column widths fitted to the texts (a width the user set stays), the lists as wide as their
    // columns, and the layout as large as the lists make it.
    void fitLists();
    int textWidth(QTableWidget* list, const QString& text) const;
    int fittedWidth(int list, int column, int texts) const;
    void columnResized(int list, int column, int width);

    const CProjectDoc& document_;
    CPanelModel model_;
    PanelActionFn action_;
    std::unique_ptr<PanelStrip> background_, chamberA_, chamberB_, lamps_, airLine_, buttonFaces_;
    Canvas* canvas_ = nullptr;
    QPoint origin_;
    bool ready_ = false;
    std::map<int, QWidget*> controls_;
    std::map<int, QPoint> positions_;
    StripPicture* chambers_[4] = {};
    StripPicture* lampPictures_[5] = {};
    StripPicture* airLines_[2] = {};
    PanelButton* buttons_[4] = {};
    QLabel* buttonLabels_[3] = {};
    QLabel* caption_ = nullptr;
    QLabel* alarmCaption_ = nullptr;
    QTableWidget* lists_[3] = {};
    QSize layoutSize_{kLayoutWidth, kLayoutHeight};
    bool fitting_ = false;
    std::uint64_t shownValues_ = ~std::uint64_t(0);
};

}  // namespace vrx::ui
