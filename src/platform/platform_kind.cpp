#include "platform/platform_kind.h"

namespace korekta::platform {

// Every platform this program is built for today has a tone service that
// blocks for the tone's length, as the NT family's does; none gives direct
// access to the PC speaker ports.
bool isNtFamily() {
    return true;
}

} // namespace korekta::platform
