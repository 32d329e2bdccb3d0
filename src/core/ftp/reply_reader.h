#pragma once

// The one reader of the server's replies: it takes the bytes of the control
// connection as they arrive and gives complete replies, within fixed bounds
// on a line, on the lines of a reply (blank ones included) and on a reply's
// bytes, so that no server can make it read or keep without end.

#include <QByteArray>
#include <QStringList>
#include <optional>

namespace korekta::ftp {

struct FtpReply {
    int Code = 0;
    QStringList Text;
};

class ReplyReader {
public:
    static constexpr qsizetype kMaxLine = 64 * 1024;
    static constexpr int kMaxLines = 10000;
    static constexpr qsizetype kMaxReplyBytes = 1024 * 1024;

    // Bytes as they came off the connection.
    void feed(const char* data, qsizetype length);
    // The next complete reply, or nothing until more bytes arrive. Text is
    // decoded as UTF-8 or as 8-bit text. Raises FtpReplyTooLong past a bound
    // and FtpMalformedReply for a first line without a reply code; the reader
    // must be cleared after either.
    std::optional<FtpReply> next(bool utf8);
    // True when bytes other than blanks arrived after the last complete reply.
    bool hasPending() const;
    // The start of what arrived after the last complete reply, for an error message.
    QByteArray pendingText() const;
    void clear();

private:
    // The next whole line, without its line feed, or nothing.
    std::optional<QByteArray> takeLine();
    void startReply();

    QByteArray inbox_;
    qsizetype at_ = 0; // start of the unread part of inbox_
    // The reply being read.
    bool started_ = false;
    QByteArray code_;
    bool multiLine_ = false;
    int lines_ = 0;
    qsizetype bytes_ = 0;
    QList<QByteArray> text_;
};

// A reply line in a form fit for an error message: at most 200 characters,
// control characters and bytes past ASCII written as \xNN.
QString escapedReplyText(const QByteArray& line);

} // namespace korekta::ftp
