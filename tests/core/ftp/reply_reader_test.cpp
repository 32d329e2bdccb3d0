// The reply reader on its own: byte streams in, replies or errors out.

#include "core/ftp/ftp_errors.h"
#include "core/ftp/ftp_listing.h"
#include "core/ftp/reply_reader.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

using namespace korekta;
using namespace korekta::ftp;

namespace {

// Feeds `stream` in pieces of `piece` bytes and gives every reply as
// "CODE|line|line", or "error: MESSAGE" for the error that ended it.
QStringList readAll(const QByteArray& stream, qsizetype piece) {
    // A new reader per call, so each piece size starts from an empty buffer and the results of
    // different splits can be compared.
    ReplyReader reader;
    QStringList out;
    try {
        // The last piece is cut by std::min: an 11-byte stream read in pieces of 7 goes in as 7
        // bytes, then 4.
        for (qsizetype at = 0; at < stream.size(); at += piece) {
            reader.feed(stream.constData() + at, std::min(piece, stream.size() - at));
            // Drained after every feed, since one piece may complete several replies; next yields
            // nothing while a reply is still incomplete.
            while (const auto reply = reader.next(false)) {
                // A reply whose line holds only its code has nothing after the bar, so "200\r\n"
                // gives "200|".
                out << QString::number(reply->Code) + QLatin1Char('|') + reply->Text.join(QLatin1Char('|'));
            }
        }
    } catch (const Error& e) {
        // The error ends reading; replies already collected stay ahead of it in the list.
        out << QStringLiteral("error: ") + e.message();
    }
    return out;
}

} // namespace

// Every case is read in pieces of 1 byte, 7 bytes and the whole stream, and all three must give
// the same list, so no result may depend on where a line or a CRLF is split.
TEST(ReplyReader, StreamsInAnyPiecesGiveTheSameReplies) {
    struct Case {
        const char* name;
        QByteArray stream;
        QStringList replies;
    };
    // Lines inside a multi-line reply that lack its code are taken as text with leading blanks
    // dropped, and the reply ends at a line with its code followed by a blank or nothing. A bad
    // code is reported with the line quoted and control bytes escaped. Blank lines are skipped yet
    // still counted, so kMaxLines + 1 of them end in "Reply too long."
    const Case cases[] = {
        {"one line", "220 Ready\r\n", {"220|Ready"}},
        {"code alone", "200\r\n", {"200|"}},
        {"blank lines skipped", "\r\n  \r\n\t\r\n331 Password\r\n", {"331|Password"}},
        {"multi-line with foreign lines",
         "211-Features:\r\n MLSD\r\n211-SIZE\r\n211 End\r\n",
         {"211|Features:|MLSD|SIZE|End"}},
        {"multi-line ended by the code alone", "220-a\r\nb\r\n220\r\n", {"220|a|b|"}},
        {"two replies in one piece", "150 Go\r\n226 Done\r\n", {"150|Go", "226|Done"}},
        {"LF alone ends a line", "250 ok\n", {"250|ok"}},
        {"two-digit code", "99\r\n", {"error: Malformed reply from the server: \"99\""}},
        {"code starting with 6", "600 x\r\n", {"error: Malformed reply from the server: \"600 x\""}},
        {"code glued to text", "2200 x\r\n", {"error: Malformed reply from the server: \"2200 x\""}},
        {"no code at all", "hello\x1b[0m\r\n", {"error: Malformed reply from the server: \"hello\\x1b[0m\""}},
        {"endless blank lines", QByteArray(ReplyReader::kMaxLines + 1, '\n'), {"error: Reply too long."}},
        {"one line past its bound",
         "220 " + QByteArray(ReplyReader::kMaxLine, 'x') + "\r\n",
         {"error: Reply too long."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const qsizetype piece : {qsizetype(1), qsizetype(7), c.stream.size()}) {
            EXPECT_EQ(readAll(c.stream, piece), c.replies) << "pieces of " << piece;
        }
    }
}

// The count bound: an open "220-" reply followed by kMaxLines more lines and no closing line
// exceeds it before any end is seen.
TEST(ReplyReader, AReplyHasABoundOnItsLinesAndBytes) {
    QByteArray many = "220-start\r\n";
    for (int i = 0; i < ReplyReader::kMaxLines; ++i) {
        many += "x\r\n";
    }
    EXPECT_EQ(readAll(many, 4096), QStringList{QStringLiteral("error: Reply too long.")});
    QByteArray wide = "220-start\r\n";
    // Lines of 60000 bytes are added until the stream is past kMaxReplyBytes, so the byte bound is
    // met while no closing line has arrived.
    while (wide.size() <= ReplyReader::kMaxReplyBytes) {
        wide += QByteArray(60000, 'w') + "\r\n";
    }
    EXPECT_EQ(readAll(wide, 65536), QStringList{QStringLiteral("error: Reply too long.")});
}

TEST(ReplyReader, WhatArrivesAfterAReplyIsPending) {
    ReplyReader reader;
    // Eleven bytes: "250 ok\r\n" is 8 and the blank line " \r\n" is 3.
    reader.feed("250 ok\r\n \r\n", 11);
    ASSERT_TRUE(reader.next(false).has_value());
    EXPECT_FALSE(reader.hasPending()); // blanks only
    reader.feed("250 again", 9);
    // Without a line end "250 again" gives no reply, yet its bytes are held, and pendingText
    // returns them as fed.
    EXPECT_FALSE(reader.next(false).has_value());
    EXPECT_TRUE(reader.hasPending());
    EXPECT_EQ(reader.pendingText(), QByteArray("250 again"));
    reader.clear();
    EXPECT_FALSE(reader.hasPending());
}

// An MLSD listing is fed in pieces of 1, 5 and all its bytes. The blank line gives no entry, so
// four lines give three items, and the multibyte name must come out whole even when its bytes
// arrive one at a time.
TEST(ListingBuilder, EntriesAcrossPiecesAndTheirBounds) {
    const QByteArray mlsd = "type=dir; Folder\r\ntype=file;size=12; a.exe\r\n\r\ntype=file;size=3; \xc5\x81\xc3\xb3"
                            "dz";
    for (const qsizetype piece : {qsizetype(1), qsizetype(5), mlsd.size()}) {
        ListingBuilder builder(ListingForm::Mlsd, false);
        for (qsizetype at = 0; at < mlsd.size(); at += piece) {
            builder.feed(mlsd.constData() + at, std::min(piece, mlsd.size() - at));
        }
        // The last entry has no line end; finish is what turns it into an item.
        builder.finish();
        const QList<FtpListItem> items = builder.takeItems();
        ASSERT_EQ(items.size(), 3);
        EXPECT_EQ(items[0].ItemType, DirItemType::ditDirectory);
        EXPECT_EQ(items[1].Size, 12);
        EXPECT_EQ(items[2].FileName, QStringLiteral("Łódz"));
        EXPECT_TRUE(builder.error().isEmpty());
    }
    // A NUL in a line: the listing cannot be read, like any unparsable line.
    for (const ListingForm form : {ListingForm::Mlsd, ListingForm::List}) {
        ListingBuilder builder(form, false);
        // The length is given so the NUL and the bytes after it stay in the array; 16 counts every
        // byte including "\r\n".
        const QByteArray line("type=file; a\0b\r\n", 16);
        builder.feed(line.constData(), line.size());
        builder.finish();
        // An unreadable line is reported through error() after finish, not thrown, in both forms.
        EXPECT_EQ(builder.error(), QStringLiteral("No FTP list parsers have been registered."));
    }
    // Feeds the same unit until at least total bytes have gone in, so total is rounded up to whole
    // units, and returns the thrown message or an empty string.
    const auto errorOf = [](const QByteArray& unit, qsizetype total) {
        ListingBuilder builder(ListingForm::Mlsd, false);
        try {
            for (qsizetype fed = 0; fed < total; fed += unit.size()) {
                builder.feed(unit.constData(), unit.size());
            }
            builder.finish();
        } catch (const Error& e) {
            return e.message();
        }
        return QString();
    };
    // Short lines would cost far more as entries than as bytes: refused.
    EXPECT_EQ(errorOf(QByteArray("type=file; a\r\n").repeated(4096), 60 * 1024 * 1024),
              QStringLiteral("Listing has too many entries for its size."));
    // Lines of a real server's size fit.
    const QByteArray real = "type=file;size=1048576;modify=20260101120000;perm=adfrw; Program-1.0.exe\r\n";
    EXPECT_EQ(errorOf(real.repeated(1024), 2 * 1024 * 1024), QString());
    // Units of 1024 lines of 1023 blanks, 1 MiB each, are fed past kMaxListing: the byte bound
    // holds even for lines that give no entry.
    EXPECT_EQ(errorOf((QByteArray(1023, ' ') + '\n').repeated(1024), ListingBuilder::kMaxListing + 1),
              QStringLiteral("Listing too long."));
    // One feed of kMaxLine + 1 bytes with no line end already breaks the line bound.
    EXPECT_EQ(errorOf(QByteArray(ListingBuilder::kMaxLine + 1, 'x'), ListingBuilder::kMaxLine + 1),
              QStringLiteral("Listing line too long."));
}
