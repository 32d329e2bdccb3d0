#pragma once

// The FTP client's failures, each with its own class and text.

#include "core/text/errors.h"

#include <QStringList>

namespace korekta::ftp {

// A reply whose code the command does not accept: its text lines, or the
// code alone when the server gave no text.
class FtpReplyError : public Error {
public:
    FtpReplyError(int replyCode, const QStringList& text) : Error(messageOf(replyCode, text), replyCode), text_(text) {}
    const QStringList& text() const { return text_; }

private:
    static QString messageOf(int replyCode, const QStringList& text) {
        const QString joined = text.join(QStringLiteral("\r\n"));
        return joined.trimmed().isEmpty() ? QStringLiteral("The server replied %1.").arg(replyCode) : joined;
    }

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

// A reply that does not start with a reply code: the text received, escaped.
class FtpMalformedReply : public Error {
public:
    explicit FtpMalformedReply(const QString& escapedText)
        : Error(QStringLiteral("Malformed reply from the server: \"%1\"").arg(escapedText)) {}
};

// A reply that arrived when none was awaited: the session is out of step.
class FtpUnexpectedReply : public Error {
public:
    explicit FtpUnexpectedReply(const QString& escapedText)
        : Error(QStringLiteral("Unexpected reply from the server: \"%1\"").arg(escapedText)) {}
};

// A download whose byte count differs from the size the server reported.
class FtpIncompleteDownload : public Error {
public:
    using Error::Error;
};

// A name or path that the session cannot send as it stands.
class FtpUnsendableName : public Error {
public:
    using Error::Error;
};

} // namespace korekta::ftp
