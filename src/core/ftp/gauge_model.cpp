/*
 * Each setter notes the percentage, changes and clamps the values, and reports whether the
 * whole-number percentage moved.
 */
#include "core/ftp/gauge_model.h"

#include <algorithm>

namespace korekta::ftp {

int GaugeModel::PercentDone() const {
    // Computed in 64 bits so that max minus min cannot overflow, as with min -2147483648 and max
    // 2147483647.
    const std::int64_t span = std::int64_t(max_) - min_;
    if (span <= 0) {
        return 0;
    }
    return static_cast<int>((std::int64_t(progress_) - min_) * 100 / span);
}

bool GaugeModel::SetMinValue(std::int32_t value) {
    const int before = PercentDone();
    // The minimum is kept no higher than the maximum.
    min_ = std::min(value, max_);
    progress_ = std::clamp(progress_, min_, max_);
    return changedFrom(before);
}

bool GaugeModel::SetMaxValue(std::int32_t value) {
    const int before = PercentDone();
    max_ = std::max(value, min_); // never below the minimum
    progress_ = std::clamp(progress_, min_, max_);
    return changedFrom(before);
}

bool GaugeModel::SetProgress(std::int32_t value) {
    const int before = PercentDone();
    progress_ = std::clamp(value, min_, max_);
    return changedFrom(before);
}

} // namespace korekta::ftp
