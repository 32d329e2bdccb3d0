#pragma once

#include "ftp/account.h"

namespace korekta::app {

// The account built into this program, in its stored form only.
ftp::StoredAccount builtInAccount();

} // namespace korekta::app
