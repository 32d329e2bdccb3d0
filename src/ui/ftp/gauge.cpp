#include "ui/ftp/gauge.h"

#include <QPainter>

#include <algorithm>

namespace korekta::ftp {

TGauge::TGauge(QWidget* parent) : QWidget(parent) {}

int TGauge::PercentDone() const {
    const std::int64_t span = std::int64_t(max_) - min_;
    if (span <= 0) {
        return 0;
    }
    return static_cast<int>((std::int64_t(progress_) - min_) * 100 / span);
}

void TGauge::changed(int percentBefore) {
    if (PercentDone() != percentBefore) {
        ++redraws_;
        update();
    }
}

void TGauge::SetMinValue(std::int32_t value) {
    const int before = PercentDone();
    min_ = std::min(value, max_);
    progress_ = std::clamp(progress_, min_, max_);
    changed(before);
}

void TGauge::SetMaxValue(std::int32_t value) {
    const int before = PercentDone();
    max_ = std::max(value, min_); // never below the minimum
    progress_ = std::clamp(progress_, min_, max_);
    changed(before);
}

void TGauge::SetProgress(std::int32_t value) {
    const int before = PercentDone();
    progress_ = std::clamp(value, min_, max_);
    changed(before);
}

void TGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int filled = static_cast<int>(std::int64_t(width()) * PercentDone() / 100);
    p.fillRect(QRect(0, 0, filled, height()), ForeColor);
}

} // namespace korekta::ftp
