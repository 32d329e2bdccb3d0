#pragma once

#include "platform/tone_device.h"
#include "util/presenter.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace korekta::test {

// Logs every message instead of showing it, and returns at once; installed
// for the lifetime of the object.
class RecordingPresenter final : public util::Presenter {
public:
    struct Entry {
        util::MessageKind kind;
        QString text;
        bool operator==(const Entry&) const = default;
    };

    RecordingPresenter();
    ~RecordingPresenter() override;
    RecordingPresenter(const RecordingPresenter&) = delete;
    RecordingPresenter& operator=(const RecordingPresenter&) = delete;

    void present(util::MessageKind kind, const QString& text) override { entries.push_back({kind, text}); }

    std::vector<Entry> entries;

private:
    util::Presenter* previous_;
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

} // namespace korekta::test
