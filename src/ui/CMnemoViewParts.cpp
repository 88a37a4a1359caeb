/*
 * Cuts single frames out of SVG strips and paints them in small widgets. A strip keeps one
 * rendered image for one pixel ratio and copies the wanted frame from it at each paint. The
 * widgets hold only a reference, so a strip has to outlive their painting. The button picks its
 * frame from its state and the count of waiting presses.
 */
#include "ui/CMnemoViewParts.h"

#include <QKeyEvent>
#include <QPainter>
#include <QSvgRenderer>

namespace vrx::ui {

PanelStrip::PanelStrip(const QString& path, QSize frameSize, int frames)
    : path_(path), frameSize_(frameSize), frames_(frames) {
    // Rendered right away so that isNull() has an answer before the first paint.
    image_ = render(1.0);
    imageRatio_ = 1.0;
}

QPixmap PanelStrip::render(qreal ratio) const {
    QSvgRenderer svg(path_);
    if (!svg.isValid()) return {};
    // Five lamps with two frames of 30 x 30 each make a strip of 300 x 30.
    const QSize size(frameSize_.width() * frames_, frameSize_.height());
    QPixmap image(size * ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(size * ratio)));
    painter.end();
    // Set only after painting: until then the painter works in device pixels, which is what the
    // scaled target rectangle is given in.
    image.setDevicePixelRatio(ratio);
    return image;
}

QPixmap PanelStrip::frame(int index, qreal ratio) const {
    if (index < 0 || index >= frames_) return {};
    // Only the last ratio is kept, so moving to a screen with another one renders the strip anew.
    if (ratio != imageRatio_) {
        image_ = render(ratio);
        imageRatio_ = ratio;
    }
    if (image_.isNull()) return {};
    // In device pixels: frame 3 of a 30 x 30 strip at ratio 2 starts at x = 180 and measures 60 x
    // 60.
    const QRect source(QPoint(int(index * frameSize_.width() * ratio), 0), frameSize_ * ratio);
    QPixmap piece = image_.copy(source);
    piece.setDevicePixelRatio(ratio);
    return piece;
}

StripPicture::StripPicture(const PanelStrip& strip, QWidget* parent) : QWidget(parent), strip_(strip) {
    setFixedSize(strip.frameSize());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StripPicture::setFrame(int frame) {
    if (frame == frame_) return;
    frame_ = frame;
    update();
}

void StripPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, strip_.frame(frame_, devicePixelRatioF()));
}

PanelButton::PanelButton(const PanelStrip& faces, const QString& name, QWidget* parent)
    : QAbstractButton(parent), faces_(faces), name_(name) {
    setText(name);
    setToolTip(name);
    setAccessibleName(name);
    setFixedSize(faces.frameSize());
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setEnabled(false);
}

PanelButton::Face PanelButton::face() const {
    // Tested before the disabled state, so a button that is disabled while presses wait still
    // looks pressed.
    if (queued_ > 0 || isDown()) return Pressed;
    if (!isEnabled()) return Disabled;
    if (hasFocus()) return Focused;
    return Up;
}

void PanelButton::setQueued(int presses) {
    if (presses == queued_) return;
    queued_ = presses;
    if (queued_ == 0) {
        setToolTip(name_);
    } else if (queued_ == 1) {
        setToolTip(tr("%1: pressed, carried out after the step under way").arg(name_));
    } else {
        setToolTip(tr("%1: pressed %2 times, carried out one after the other after the step under way").arg(name_).arg(queued_));
    }
    update();
}

void PanelButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, faces_.frame(face(), devicePixelRatioF()));
    if (queued_ == 0) return;
    // Taken, not yet carried out: an amber ring, doubled for more than one press.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0xd9, 0x77, 0x06), 1.6));
    // Inset by half the pen's width of 1.6, so the ring is not clipped at the widget's edge.
    painter.drawEllipse(QRectF(rect()).adjusted(0.8, 0.8, -0.8, -0.8));
    if (queued_ > 1) painter.drawEllipse(QRectF(rect()).adjusted(3.2, 3.2, -3.2, -3.2));
}

void PanelButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        // Accepted, not just skipped, so the key does not travel on to the parent widgets. The
        // release is swallowed in the same way.
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void PanelButton::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        event->accept();
        return;
    }
    QAbstractButton::keyReleaseEvent(event);
}

}  // namespace vrx::ui
