#include "ui/CMnemoViewParts.h"

#include <QKeyEvent>
#include <QPainter>
#include <QSvgRenderer>

namespace vrx::ui {

PanelStrip::PanelStrip(const QString& path, QSize frameSize, int frames)
    : path_(path), frameSize_(frameSize), frames_(frames) {
    image_ = render(1.0);
    imageRatio_ = 1.0;
}

QPixmap PanelStrip::render(qreal ratio) const {
    QSvgRenderer svg(path_);
    if (!svg.isValid()) return {};
    const QSize size(frameSize_.width() * frames_, frameSize_.height());
    QPixmap image(size * ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(size * ratio)));
    painter.end();
    image.setDevicePixelRatio(ratio);
    return image;
}

QPixmap PanelStrip::frame(int index, qreal ratio) const {
    if (index < 0 || index >= frames_) return {};
    if (ratio != imageRatio_) {
        image_ = render(ratio);
        imageRatio_ = ratio;
    }
    if (image_.isNull()) return {};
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
    : QAbstractButton(parent), faces_(faces) {
    setText(name);
    setToolTip(name);
    setAccessibleName(name);
    setFixedSize(faces.frameSize());
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setEnabled(false);
}

PanelButton::Face PanelButton::face() const {
    if (!isEnabled()) return Disabled;
    if (isDown()) return Pressed;
    if (hasFocus()) return Focused;
    return Up;
}

void PanelButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, faces_.frame(face(), devicePixelRatioF()));
}

void PanelButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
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
