#include "platform/ticks.h"

#include <windows.h>

namespace korekta::platform {
namespace {

// The system's own counter, with its 32-bit wrap after about 49.7 days.
class SystemTicks final : public TickSource {
public:
    std::uint32_t now() override { return std::uint32_t(::GetTickCount()); }
    void sleep(std::uint32_t ms) override { ::Sleep(ms); }
};

} // namespace

TickSource& systemTicks() {
    static SystemTicks ticks;
    return ticks;
}

} // namespace korekta::platform
