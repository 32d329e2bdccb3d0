#pragma once

#include "core/ftp/gauge_model.h"

#include <QColor>
#include <QWidget>
#include <cstdint>

namespace korekta::ftp {

// A horizontal bar gauge: a plain filled bar, no border, no text, keeping the
// rules of GaugeModel; it is redrawn only when its whole-number percentage
// changes.
class TGauge final : public QWidget {
public:
    explicit TGauge(QWidget* parent = nullptr);

    std::int32_t MinValue() const { return model_.MinValue(); }
    std::int32_t MaxValue() const { return model_.MaxValue(); }
    std::int32_t Progress() const { return model_.Progress(); }
    int PercentDone() const { return model_.PercentDone(); }

    void SetMinValue(std::int32_t value) { redrawIf(model_.SetMinValue(value)); }
    void SetMaxValue(std::int32_t value) { redrawIf(model_.SetMaxValue(value)); }
    void SetProgress(std::int32_t value) { redrawIf(model_.SetProgress(value)); }

    QColor ForeColor = QColor(131, 187, 214);
    // How many redraws the gauge has asked for.
    int redrawRequests() const { return redraws_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void redrawIf(bool percentChanged);

    GaugeModel model_;
    int redraws_ = 0;
};

} // namespace korekta::ftp
