/*
 * Steady-clock tick source for POSIX, with milliseconds since the steady clock's epoch cut to 32
 * bits and a thread sleep.
 */
#include "platform/ticks.h"

#include <chrono>
#include <thread>

namespace korekta::platform {
namespace {

class SteadyTicks final : public TickSource {
public:
    std::uint32_t now() override {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        return static_cast<std::uint32_t>(ms); // wraps like the workstations' counter
    }
    void sleep(std::uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

} // namespace

TickSource& systemTicks() {
    // Built on the first call and kept for the life of the process, so every call returns the same
    // object.
    static SteadyTicks ticks;
    return ticks;
}

} // namespace korekta::platform
