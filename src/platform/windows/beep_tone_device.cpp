// The system's tone service: Beep, which blocks for the tone's length.

#include "platform/tone_device.h"

#include <thread>
#include <windows.h>

namespace korekta::platform {
namespace {

class BeepToneDevice final : public ToneDevice {
public:
    void sound(std::uint16_t frequencyHz, std::int32_t durationMs) override {
        if (durationMs == 0 || frequencyHz == 0) {
            return;
        }
        if (durationMs < 0) {
            // Left sounding: the tone runs on while the caller goes on.
            std::thread([frequencyHz] { ::Beep(frequencyHz, INFINITE); }).detach();
            return;
        }
        ::Beep(frequencyHz, DWORD(durationMs));
    }
};

} // namespace

std::unique_ptr<ToneDevice> makeSystemToneDevice() {
    return std::make_unique<BeepToneDevice>();
}

} // namespace korekta::platform
