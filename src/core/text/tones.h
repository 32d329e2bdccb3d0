#pragma once

// Tone signals: eight fixed sequences, each tone checked and then sounded by
// the platform's tone device.

#include "platform/tone_device.h"

#include <cstdint>

namespace korekta::text {

// Lowest frequency Tone accepts: 37 Hz on the NT family, 20 Hz otherwise.
std::uint16_t lowestToneFrequency();
inline constexpr std::uint16_t kHighestToneFrequency = 20000;

// The process-wide sound switch, on from start.
bool soundEnabled();
void setSoundEnabled(bool on);

// The device tones go to. The program's own is made on first use; tests
// install a recording one (not owned; nullptr restores the program's own).
platform::ToneDevice& toneDevice();
platform::ToneDevice* installToneDevice(platform::ToneDevice* device);

// Sounds sequence 0 to 7; other numbers, or the sound switch off, sound nothing.
void PlaySignal(std::uint8_t signal);

// Checks the duration, then the lowest and the highest frequency (RangeError
// with the messages "Tones: MSecs < -1", "Tones: Freq < 37", "Tones: Freq >
// 20000"), then sounds the tone and returns when it has ended.
void Tone(std::uint16_t frequencyHz, std::int32_t durationMs);

} // namespace korekta::text
