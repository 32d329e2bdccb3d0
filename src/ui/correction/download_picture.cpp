/*
 * Draws the main window's picture once, into an image at construction, and scales that image into
 * the widget on every paint. EdgeLine paints a two-pixel etched line, grey above white.
 */
#include "ui/correction/download_picture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace korekta::correction {

DownloadPicture::DownloadPicture(QWidget* parent) : QWidget(parent), image_(render()) {}

QImage DownloadPicture::render() {
    QImage image(kCanvasSize, kCanvasSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    const QColor outline(0x1B, 0x4F, 0x91);
    // The gradient runs top to bottom, light blue at y 30 to darker blue at y 480, across both the
    // arrow and the bar.
    QLinearGradient fill(0, 30, 0, 480);
    fill.setColorAt(0.0, QColor(0x6C, 0xB4, 0xF5));
    fill.setColorAt(1.0, QColor(0x1F, 0x6F, 0xD1));
    p.setPen(QPen(outline, 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);

    // The arrow: a shaft and a head pointing down.
    QPainterPath arrow;
    // The shaft runs from x 190 to 310 down to y 220, then the head widens to x 90..410 and closes
    // at its tip (250, 390).
    arrow.moveTo(190, 40);
    arrow.lineTo(310, 40);
    arrow.lineTo(310, 220);
    arrow.lineTo(410, 220);
    arrow.lineTo(250, 390);
    arrow.lineTo(90, 220);
    arrow.lineTo(190, 220);
    arrow.closeSubpath();
    p.drawPath(arrow);

    // The bar it points at.
    p.drawRoundedRect(QRectF(60, 415, 380, 55), 18, 18);
    return image;
}

void DownloadPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Example: a 141 x 139 widget scales the square canvas to 139 x 139, placed 1 pixel in from
    // the left.
    const QSize scaled = image_.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    p.drawImage(target, image_);
}

void EdgeLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QColor(0xA0, 0xA0, 0xA0));
    p.drawLine(0, 0, width() - 1, 0);
    p.setPen(Qt::white);
    p.drawLine(0, 1, width() - 1, 1);
}

} // namespace korekta::correction
