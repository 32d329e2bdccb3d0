#pragma once

#include <cstdint>

namespace korekta::platform {

// The millisecond tick counter: unsigned 32 bits, wrapping after 2^32 ms.
class TickSource {
public:
    virtual ~TickSource() = default;
    virtual std::uint32_t now() = 0;
    virtual void sleep(std::uint32_t ms) = 0;
};

TickSource& systemTicks();

} // namespace korekta::platform
