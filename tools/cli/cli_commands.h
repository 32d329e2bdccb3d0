#pragma once

#include <QStringList>
#include <cstdio>

namespace korekta::cli {

// Exit statuses.
inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;     // the operation raised an error; its message is on stderr
inline constexpr int kUsage = 2;      // wrong usage; a usage line is on stderr
inline constexpr int kNotFound = 3;   // register-find found no row
inline constexpr int kRefused = 2;    // correct: a program runs, nothing was touched
inline constexpr int kIncomplete = 3; // correct: at least one out-of-date program was not replaced

int run(const QStringList& args, std::FILE* out, std::FILE* err);

} // namespace korekta::cli
