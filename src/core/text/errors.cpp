/*
 * Builds the program's error values, including the shared wording of every file failure.
 */
#include "core/text/errors.h"

#include "platform/input_file.h"

#include <utility>

namespace korekta {

// utf8_ reads message_ after the move, which works only because message_ is declared before utf8_.
Error::Error(QString message, int code) : message_(std::move(message)), code_(code), utf8_(message_.toUtf8()) {}

Error fileError(const char* action, const QString& path, int systemError) {
    return Error(
        QStringLiteral("Cannot %1 file \"%2\". %3")
            .arg(QLatin1String(action), path, QString::fromLocal8Bit(platform::systemErrorText(systemError).c_str())),
        systemError);
}

} // namespace korekta
