/*
 * Builds an Error that holds the message, the code and a UTF-8 copy of the message.
 */
#include "util/errors.h"

#include <utility>

namespace korekta {

Error::Error(QString message, int code) : message_(std::move(message)), code_(code), utf8_(message_.toUtf8()) {}

} // namespace korekta
