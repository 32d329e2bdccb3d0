#pragma once

// Inside the platform layer only: the part of socketErrorText that each
// system gives in its own terms.

#include <string>

namespace korekta::platform {

// The text of an error number that no sockerr constant names.
std::string unnamedSocketErrorText(int error);

} // namespace korekta::platform
