/*
 * Hands out the built-in account exactly as the generated UTF-16 constants hold it: stored texts
 * and keys, with nothing decoded here.
 */
#include "core/ftp/builtin_account.h"

#include "builtin_account_generated.h"

namespace korekta::ftp {

ftp::StoredAccount builtInAccount() {
    using namespace generated;
    return {QString::fromUtf16(kStoredHost), QString::fromUtf16(kStoredUser), QString::fromUtf16(kStoredPassword),
            QString::fromUtf16(kHostUserKey), QString::fromUtf16(kPasswordKey)};
}

} // namespace korekta::ftp
