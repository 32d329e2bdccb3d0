#pragma once

#include "core/text/presenter.h"
#include "platform/ticks.h"
#include "platform/tone_device.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace korekta::test {

// Logs every message instead of showing it, and returns at once; installed
// for the lifetime of the object.
class RecordingPresenter final : public text::Presenter {
public:
    struct Entry {
        text::MessageKind kind;
        QString text;
        bool operator==(const Entry&) const = default;
    };

    RecordingPresenter();
    ~RecordingPresenter() override;
    RecordingPresenter(const RecordingPresenter&) = delete;
    RecordingPresenter& operator=(const RecordingPresenter&) = delete;

    void present(text::MessageKind kind, const QString& text) override { entries.push_back({kind, text}); }

    std::vector<Entry> entries;

private:
    text::Presenter* previous_;
};

// Logs every tone instead of sounding it; installed for the lifetime of the object.
class RecordingToneDevice final : public platform::ToneDevice {
public:
    struct ToneCall {
        std::uint16_t frequencyHz;
        std::int32_t durationMs;
        bool operator==(const ToneCall&) const = default;
    };

    RecordingToneDevice();
    ~RecordingToneDevice() override;
    RecordingToneDevice(const RecordingToneDevice&) = delete;
    RecordingToneDevice& operator=(const RecordingToneDevice&) = delete;

    void sound(std::uint16_t frequencyHz, std::int32_t durationMs) override {
        tones.push_back({frequencyHz, durationMs});
    }

    std::vector<ToneCall> tones;

private:
    platform::ToneDevice* previous_;
};

// A tick counter whose sleeps take no time: waits end at once, in the
// counter's own terms. Installed for the lifetime of the object.
class InstantTicks final : public platform::TickSource {
public:
    explicit InstantTicks(std::uint32_t start = 1000);
    ~InstantTicks() override;
    InstantTicks(const InstantTicks&) = delete;
    InstantTicks& operator=(const InstantTicks&) = delete;

    std::uint32_t now() override {
        ++reads;
        return now_;
    }
    void sleep(std::uint32_t ms) override {
        now_ += ms; // wraps at 2^32 like the real counter
        slept += ms;
    }

    std::uint32_t now_;
    std::uint64_t slept = 0;
    int reads = 0;

private:
    platform::TickSource* previous_;
};

} // namespace korekta::test
