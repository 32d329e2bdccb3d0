#pragma once

namespace korekta::platform {

// Whether the operating system counts as the NT family. The tone signals
// take their lowest allowed frequency and their way of sounding from it.
bool isNtFamily();

} // namespace korekta::platform
