/*
 * Paints the gauge as one filled rectangle sized from the model's percentage, and counts the
 * repaints it requests.
 */
#include "ui/ftp/gauge.h"

#include <QPainter>

namespace korekta::ftp {

TGauge::TGauge(QWidget* parent) : QWidget(parent) {}

void TGauge::redrawIf(bool percentChanged) {
    if (percentChanged) {
        ++redraws_;
        update();
    }
}

void TGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // For example, a width of 535 at 30 percent gives 16050/100, so 160 pixels are filled.
    const int filled = static_cast<int>(std::int64_t(width()) * PercentDone() / 100);
    p.fillRect(QRect(0, 0, filled, height()), ForeColor);
}

} // namespace korekta::ftp
