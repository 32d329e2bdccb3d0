// The console speaker of Linux, driven through the kernel's KIOCSOUND ioctl.
// Where no console can be opened (no permission, no virtual terminal, another
// kernel) the device stays silent but still takes the tone's time, so callers
// see the same timing everywhere.

#include "platform/tone_device.h"

#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#if defined(__linux__)
#include <linux/kd.h>
#include <sys/ioctl.h>
#endif

namespace korekta::platform {
namespace {

// The programmable interval timer's input clock; the speaker's divisor is
// this clock divided by the frequency.
constexpr unsigned long kTimerClockHz = 1193180;

class ConsoleToneDevice final : public ToneDevice {
public:
    ConsoleToneDevice() {
        for (const char* path : {"/dev/console", "/dev/tty0", "/dev/tty"}) {
            fd_ = ::open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            if (fd_ >= 0 && speaker(0)) {
                return;
            }
            closeConsole();
        }
    }
    ~ConsoleToneDevice() override {
        speaker(0);
        closeConsole();
    }
    ConsoleToneDevice(const ConsoleToneDevice&) = delete;
    ConsoleToneDevice& operator=(const ConsoleToneDevice&) = delete;

    void sound(std::uint16_t frequencyHz, std::int32_t durationMs) override {
        if (durationMs == 0 || frequencyHz == 0) {
            return;
        }
        speaker(kTimerClockHz / frequencyHz);
        if (durationMs < 0) {
            return; // left sounding on purpose
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(durationMs));
        speaker(0);
    }

private:
    // Sets the speaker's divisor (0 switches it off); false where the console
    // refuses, which leaves the device silent.
    bool speaker([[maybe_unused]] unsigned long divisor) {
        if (fd_ < 0) {
            return false;
        }
#if defined(__linux__)
        return ::ioctl(fd_, KIOCSOUND, divisor) == 0;
#else
        return false;
#endif
    }

    void closeConsole() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = -1;
    }

    int fd_ = -1;
};

} // namespace

std::unique_ptr<ToneDevice> makeSystemToneDevice() {
    return std::make_unique<ConsoleToneDevice>();
}

} // namespace korekta::platform
