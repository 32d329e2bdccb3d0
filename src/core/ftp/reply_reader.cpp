/*
 * Splits control-connection bytes into lines and assembles FTP replies. feed appends to inbox_,
 * takeLine cuts lines at at_ and enforces the bounds, and next groups lines into one reply by its
 * three-digit code. After each complete reply, startReply resets the per-reply counters, so the
 * bounds apply to one reply at a time while the unread rest stays in inbox_.
 */
#include "core/ftp/reply_reader.h"

#include "core/ftp/ftp_errors.h"

#include <algorithm>

namespace korekta::ftp {
namespace {

// Blanks and control characters off both ends.
QByteArray stripped(const QByteArray& line) {
    qsizetype from = 0;
    qsizetype to = line.size();
    // Every byte up to 0x20 counts as blank, CR and tab included, so CRLF endings leave bare
    // lines.
    while (from < to && static_cast<unsigned char>(line[from]) <= 0x20) {
        ++from;
    }
    while (to > from && static_cast<unsigned char>(line[to - 1]) <= 0x20) {
        --to;
    }
    return line.mid(from, to - from);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Three digits, the first from 1 to 5, then the end, a blank or a hyphen.
bool hasReplyCode(const QByteArray& line) {
    // "220 ready", "230-" and "226" qualify; "600 x" and "22 x" do not.
    return line.size() >= 3 && line[0] >= '1' && line[0] <= '5' && isDigit(line[1]) && isDigit(line[2]) &&
           (line.size() == 3 || line[3] == ' ' || line[3] == '-');
}

} // namespace

QString escapedReplyText(const QByteArray& line) {
    constexpr qsizetype kShown = 200;
    QString text;
    for (qsizetype i = 0; i < std::min(line.size(), kShown); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c < 0x20 || c >= 0x7f) {
            // A CR, for example, is shown as \x0d.
            text += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
        } else {
            text += QLatin1Char(char(c));
        }
    }
    if (line.size() > kShown) {
        text += QStringLiteral("...");
    }
    return text;
}

void ReplyReader::feed(const char* data, qsizetype length) {
    // Consumed bytes are removed only once they make up at least half the buffer, which keeps
    // removals rare while bounding the dead prefix.
    if (at_ > 0 && at_ >= inbox_.size() / 2) {
        inbox_.remove(0, at_);
        at_ = 0;
    }
    inbox_.append(data, length);
}

std::optional<QByteArray> ReplyReader::takeLine() {
    const qsizetype lf = inbox_.indexOf('\n', at_);
    const qsizetype length = (lf >= 0 ? lf : inbox_.size()) - at_;
    // The length is checked even when no line feed has arrived yet, so an unending line fails at
    // the next read once it passes kMaxLine.
    if (length > kMaxLine) {
        throw FtpReplyTooLong();
    }
    if (lf < 0) {
        return std::nullopt;
    }
    QByteArray line = inbox_.mid(at_, length);
    at_ = lf + 1;
    if (++lines_ > kMaxLines) {
        throw FtpReplyTooLong();
    }
    // The +1 counts the line feed.
    bytes_ += length + 1;
    if (bytes_ > kMaxReplyBytes) {
        throw FtpReplyTooLong();
    }
    return line;
}

void ReplyReader::startReply() {
    started_ = false;
    code_.clear();
    multiLine_ = false;
    lines_ = 0;
    bytes_ = 0;
    text_.clear();
}

std::optional<FtpReply> ReplyReader::next(bool utf8) {
    for (;;) {
        const std::optional<QByteArray> raw = takeLine();
        if (!raw) {
            return std::nullopt;
        }
        const QByteArray line = stripped(*raw);
        if (line.isEmpty()) {
            continue; // skipped, but counted against the bounds
        }
        bool last = false;
        if (!started_) {
            if (!hasReplyCode(line)) {
                throw FtpMalformedReply(escapedReplyText(line));
            }
            started_ = true;
            code_ = line.left(3);
            // A '-' after the code opens a multi-line reply.
            multiLine_ = line.size() > 3 && line[3] == '-';
            text_ << line.mid(4);
            last = !multiLine_;
        } else {
            // The reply ends at a line holding the same code followed by a blank, or the code
            // alone.
            last = line == code_ || (line.startsWith(code_) && line.size() > 3 && line[3] == ' ');
            // Inner lines that start with the code lose the code and its separator; other lines
            // are kept whole.
            text_ << (line.startsWith(code_) ? line.mid(4) : line);
        }
        if (last) {
            FtpReply reply;
            reply.Code = code_.toInt();
            for (const QByteArray& text : text_) {
                reply.Text << (utf8 ? QString::fromUtf8(text) : QString::fromLatin1(text));
            }
            // Reset before returning, so the next call starts a fresh reply.
            startReply();
            return reply;
        }
    }
}

bool ReplyReader::hasPending() const {
    return std::any_of(inbox_.begin() + at_, inbox_.end(), [](char c) { return static_cast<unsigned char>(c) > 0x20; });
}

QByteArray ReplyReader::pendingText() const {
    return stripped(inbox_.mid(at_, kMaxLine));
}

void ReplyReader::clear() {
    inbox_.clear();
    at_ = 0;
    startReply();
}

} // namespace korekta::ftp
