#pragma once

#include <cstdint>
#include <memory>

namespace korekta::platform {

// Sounds one tone. The arguments are already checked by the caller:
// frequency within the allowed range, duration -1 or more.
class ToneDevice {
public:
    virtual ~ToneDevice() = default;

    // Sounds `frequencyHz` for `durationMs` and returns when the tone has ended.
    // A duration of -1 starts the tone and returns at once, leaving it sounding.
    virtual void sound(std::uint16_t frequencyHz, std::int32_t durationMs) = 0;
};

// The tone device of this platform.
std::unique_ptr<ToneDevice> makeSystemToneDevice();

} // namespace korekta::platform
