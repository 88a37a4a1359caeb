#pragma once
// The control panel's picture pieces: a picture that shows one frame of an image strip (chambers,
// lamps, air lines) and the small round buttons with their four faces. The strips are our own SVG
// under art/panel/, rendered once at the screen's pixel ratio.
#include <QAbstractButton>
#include <QPixmap>
#include <QWidget>

namespace vrx::ui {

// An image strip of equal frames side by side; frame i lies at x = i * frame width.
class PanelStrip {
public:
    // `frames` frames of `frameSize` each, from the SVG resource at `path`.
    PanelStrip(const QString& path, QSize frameSize, int frames);
    QSize frameSize() const { return frameSize_; }
    int frames() const { return frames_; }
    // The frame as a pixmap of frameSize (device pixels for `ratio`); frames out of range are empty.
    QPixmap frame(int index, qreal ratio) const;
    bool isNull() const { return image_.isNull(); }

private:
    QPixmap render(qreal ratio) const;

    QString path_;
    QSize frameSize_;
    int frames_;
    mutable QPixmap image_;
    mutable qreal imageRatio_ = 0;
};

// A picture control: one frame of a strip.
class StripPicture final : public QWidget {
    Q_OBJECT
public:
    StripPicture(const PanelStrip& strip, QWidget* parent);
    void setFrame(int frame);
    int frame() const { return frame_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const PanelStrip& strip_;
    int frame_ = 0;
};

// The panel's 16 x 16 button: faces up, pressed, focused and disabled. The space bar does not
// press it: on the panel only a deliberate click drives the instrument. A press that waits for the
// step under way keeps the button pressed in, ringed in amber, until it has been carried out; its
// tool tip says how many presses wait.
class PanelButton final : public QAbstractButton {
    Q_OBJECT
public:
    enum Face { Up = 0, Pressed = 1, Focused = 2, Disabled = 3 };
    PanelButton(const PanelStrip& faces, const QString& name, QWidget* parent);
    Face face() const;
    // Presses given and not yet carried out.
    void setQueued(int presses);
    int queued() const { return queued_; }
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    const PanelStrip& faces_;
    QString name_;
    int queued_ = 0;
};

}  // namespace vrx::ui
