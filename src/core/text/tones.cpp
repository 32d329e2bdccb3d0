/*
 * Plays tone signals. PlaySignal checks the process-wide switch, maps a signal number to a fixed
 * list of frequency and duration steps, and sends each step through Tone. Tone range-checks the
 * step and hands it to the current device. That device is the installed one when set; otherwise it
 * is a system device made on first use and kept until the process ends. The switch and the
 * installed pointer are file-level state that every caller shares.
 */
#include "core/text/tones.h"

#include "core/text/errors.h"
#include "platform/platform_kind.h"

#include <QString>
#include <memory>

namespace korekta::text {
namespace {

// Only PlaySignal reads this switch, so a direct call to Tone sounds even while it is off.
bool soundOn = true;
// Not owned here; it stays in use until installToneDevice replaces it or clears it with nullptr.
platform::ToneDevice* installedDevice = nullptr;

platform::ToneDevice& systemDevice() {
    // A function-local static, so the platform device is created only when a tone first needs it
    // with nothing installed.
    static const std::unique_ptr<platform::ToneDevice> device = platform::makeSystemToneDevice();
    return *device;
}

struct ToneStep {
    std::uint16_t frequencyHz;
    std::int32_t durationMs;
};

void play(std::initializer_list<ToneStep> steps) {
    for (const ToneStep& s : steps) {
        Tone(s.frequencyHz, s.durationMs);
    }
}

// 20 tones of 35 ms; the k-th has 600 - 20k Hz, k running from `firstK` by `step`.
void sweep(int firstK, int step) {
    // Both callers keep k between 1 and 20, so every frequency lies between 200 and 580 Hz, above
    // either lower bound.
    for (int i = 0, k = firstK; i < 20; ++i, k += step) {
        Tone(static_cast<std::uint16_t>(600 - 20 * k), 35);
    }
}

} // namespace

std::uint16_t lowestToneFrequency() {
    // The platform is queried once, on the first call; later calls return the stored bound.
    static const std::uint16_t lowest = platform::isNtFamily() ? 37 : 20;
    return lowest;
}

bool soundEnabled() {
    return soundOn;
}
void setSoundEnabled(bool on) {
    soundOn = on;
}

platform::ToneDevice& toneDevice() {
    return installedDevice != nullptr ? *installedDevice : systemDevice();
}

platform::ToneDevice* installToneDevice(platform::ToneDevice* device) {
    // The previous pointer is returned so a test can put back whatever was installed before it.
    platform::ToneDevice* previous = installedDevice;
    installedDevice = device;
    return previous;
}

void PlaySignal(std::uint8_t signal) {
    if (!soundOn) {
        return;
    }
    switch (signal) {
    case 0:
        // 55 Hz is above both the 37 Hz and the 20 Hz bound, so this tone passes the check on
        // either platform.
        play({{55, 200}});
        break;
    case 1:
        play({{2456, 185}, {1081, 19}, {975, 74}, {2319, 88}});
        break;
    case 2:
        play({{600, 102}, {1100, 185}, {800, 88}, {800, 5}});
        break;
    case 3:
        play({{300, 74}, {1800, 33}, {462, 46}, {600, 5}});
        break;
    case 4:
        play({{300, 150}, {1800, 80}, {600, 100}});
        break;
    case 5:
        // Four steps repeated twice, eight tones in all.
        for (int round = 0; round < 2; ++round) {
            play({{800, 90}, {250, 30}, {55, 60}, {1600, 70}});
        }
        break;
    case 6:
        play({{55, 300}});
        sweep(20, -1); // rising: 200 Hz up to 580 Hz
        break;
    case 7:
        sweep(1, 1); // falling: 580 Hz down to 200 Hz
        play({{55, 300}});
        break;
    default:
        break;
    }
}

void Tone(std::uint16_t frequencyHz, std::int32_t durationMs) {
    if (durationMs < -1) {
        throw RangeError(QStringLiteral("Tones: MSecs < -1"));
    }
    if (frequencyHz < lowestToneFrequency()) {
        // The message takes its bound from lowestToneFrequency, so it reads 20 rather than 37
        // outside the NT family.
        throw RangeError(QStringLiteral("Tones: Freq < %1").arg(lowestToneFrequency()));
    }
    if (frequencyHz > kHighestToneFrequency) {
        throw RangeError(QStringLiteral("Tones: Freq > %1").arg(kHighestToneFrequency));
    }
    // Reached only after all three checks; a RangeError thrown inside play stops the rest of that
    // sequence.
    toneDevice().sound(frequencyHz, durationMs);
}

} // namespace korekta::text
