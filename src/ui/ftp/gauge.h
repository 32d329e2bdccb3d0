#pragma once

#include <QColor>
#include <QWidget>

#include <cstdint>

namespace korekta::ftp {

// A horizontal bar gauge: a plain filled bar, no border, no text. The
// position is kept between minimum and maximum, the maximum never goes below
// the minimum, and the bar is redrawn only when its whole-number percentage
// changes.
class TGauge final : public QWidget {
public:
    explicit TGauge(QWidget* parent = nullptr);

    std::int32_t MinValue() const { return min_; }
    std::int32_t MaxValue() const { return max_; }
    std::int32_t Progress() const { return progress_; }
    int PercentDone() const;

    void SetMinValue(std::int32_t value);
    void SetMaxValue(std::int32_t value);
    void SetProgress(std::int32_t value);

    QColor ForeColor = QColor(131, 187, 214);
    // How many redraws the gauge has asked for.
    int redrawRequests() const { return redraws_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void changed(int percentBefore);

    std::int32_t min_ = 0;
    std::int32_t max_ = 100;
    std::int32_t progress_ = 0;
    int redraws_ = 0;
};

} // namespace korekta::ftp
