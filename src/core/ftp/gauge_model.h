#pragma once

// The rules of a transfer's bar gauge, apart from its drawing: 32-bit signed
// minimum, maximum and position; the position is kept between minimum and
// maximum, the maximum never goes below the minimum, and what is shown - the
// whole-number percentage - changes only when that percentage does.

#include <cstdint>

namespace korekta::ftp {

class GaugeModel {
public:
    std::int32_t MinValue() const { return min_; }
    std::int32_t MaxValue() const { return max_; }
    std::int32_t Progress() const { return progress_; }
    // 0 to 100; 0 while the span is empty.
    int PercentDone() const;

    // Each returns true when the percentage shown changed.
    bool SetMinValue(std::int32_t value);
    bool SetMaxValue(std::int32_t value);
    bool SetProgress(std::int32_t value);

private:
    bool changedFrom(int percentBefore) const { return PercentDone() != percentBefore; }

    std::int32_t min_ = 0;
    std::int32_t max_ = 100;
    std::int32_t progress_ = 0;
};

// The low 32 bits of a 64-bit byte count, as the gauge takes them.
inline std::int32_t low32(std::int64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value) & 0xFFFFFFFFu));
}

} // namespace korekta::ftp
