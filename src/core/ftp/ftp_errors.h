#pragma once

// The FTP client's failures, each with its own class and text.

#include "core/text/errors.h"

#include <QStringList>

namespace korekta::ftp {

// A reply whose code the command does not accept: its text lines.
class FtpReplyError : public Error {
public:
    FtpReplyError(int replyCode, const QStringList& text)
        : Error(text.join(QStringLiteral("\r\n")), replyCode), text_(text) {}
    const QStringList& text() const { return text_; }

private:
    QStringList text_;
};

// Reply 421: the server is closing the connection.
class FtpServiceNotAvailable : public FtpReplyError {
public:
    using FtpReplyError::FtpReplyError;
};

// "Socket Error # N", a line break and the text of the Windows Sockets number.
class FtpSocketError : public Error {
public:
    explicit FtpSocketError(int socketError);
};

// The server closed the control connection while a reply was awaited.
class FtpConnectionClosed : public Error {
public:
    FtpConnectionClosed() : Error(QStringLiteral("Connection Closed Gracefully.")) {}
};

// A reply line or a reply past the reader's bounds.
class FtpReplyTooLong : public Error {
public:
    FtpReplyTooLong() : Error(QStringLiteral("Reply too long.")) {}
};

} // namespace korekta::ftp
