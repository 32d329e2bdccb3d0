#pragma once

#include <QStringList>
#include <cstdio>

namespace korekta::cli {

// Exit statuses.
inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;   // the operation raised an error; its message is on stderr
inline constexpr int kUsage = 2;    // wrong usage; a usage line is on stderr
inline constexpr int kNotFound = 3; // register-find found no row

int run(const QStringList& args, std::FILE* out, std::FILE* err);

} // namespace korekta::cli
