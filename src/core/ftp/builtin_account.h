#pragma once

#include "core/ftp/account.h"

namespace korekta::ftp {

// The account built into this program, in its stored form only.
ftp::StoredAccount builtInAccount();

} // namespace korekta::ftp
