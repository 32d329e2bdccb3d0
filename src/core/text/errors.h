#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace korekta {

// Base of every failure the program raises: the operator-facing message,
// exactly as the system words it, and the system's number where it has one.
class Error : public std::exception {
public:
    explicit Error(QString message, int code = 0);

    const QString& message() const noexcept { return message_; }
    int code() const noexcept { return code_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    int code_;
    QByteArray utf8_;
};

// "Cannot <action> file "<path>". <the system's reason>", carrying the
// system's error number: the one text of every file failure.
Error fileError(const char* action, const QString& path, int systemError);

// An argument outside its allowed range.
class RangeError : public Error {
public:
    using Error::Error;
};

// A text that does not convert to the value asked for.
class ConvertError : public Error {
public:
    using Error::Error;
};

} // namespace korekta
