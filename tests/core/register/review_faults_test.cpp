// Number bounds, the parser's first error, prefixed names, byte-string sizes
// and key texts: the rules a rule-by-rule review of the reader settled.

#include "core/register/mem_table.h"
#include "core/text/format_settings.h"
#include "register_fixture.h"
#include "support/test_files.h"

#include <QTemporaryDir>
#include <cmath>
#include <limits>

using namespace korekta;
using namespace korekta::reg;
using test::column;
using test::loadDocument;
using test::loadError;
using test::registerDocument;
using test::visibleValue;

namespace {

// The value of one attribute-stored column of `type`, or the error it raises.
std::variant<Value, QString> readOne(const QString& type, const QString& text) {
    // Builds a one-table document whose column "v" has the given type, with one row whose Original
    // element carries `text` as attribute v. The text is inserted as written, without escaping, so
    // a case can pass any attribute text.
    const QByteArray doc = registerDocument(column(QStringLiteral("v"), type),
                                            QStringLiteral("<Row><Original v=\"%1\"/></Row>").arg(text));
    // Only Error is caught and turned into its message, so each case can expect either the read
    // Value or the exact message text. Any other exception escapes and fails the test.
    try {
        return visibleValue(loadDocument(doc), 0, 0);
    } catch (const Error& e) {
        return e.message();
    }
}

} // namespace

// Each case sits just inside or just past a type's limit. Currency values are held as the amount
// times 10000, rounded half away from zero. For example, "1.00005" gives 10000.5, which becomes
// 10001; "-0.00004" gives -0.4, which becomes 0; "12e2" gives 1200 * 10000 = 12000000. So the
// Currency range is the int64 range divided by 10000. Single accepts exactly the float maximum
// widened to double, and rejects both an overflow and an underflow such as 1E-50.
TEST(RegisterReview, NumberBounds) {
    struct Case {
        const char* type;
        const char* text;
        std::variant<Value, QString> expected;
    };
    // BCD and FmtBCD values become Decimal text without leading or trailing zeros and with any
    // exponent written out: "1.5e-3" becomes "0.0015", and "0.000" becomes "0".
    const Case cases[] = {
        {"Single", "3.4028235E38", Value(double(std::numeric_limits<float>::max()))},
        {"Single", "-3.4028235E38", Value(double(-std::numeric_limits<float>::max()))},
        {"Single", "3.5E38", QStringLiteral("'3.5E38' is not a valid floating point value")},
        {"Single", "1E39", QStringLiteral("'1E39' is not a valid floating point value")},
        {"Single", "1E-50", QStringLiteral("'1E-50' is not a valid floating point value")}, // as Double does
        {"Double", "1E309", QStringLiteral("'1E309' is not a valid floating point value")},
        {"Double", "1.7976931348623157E308", Value(std::numeric_limits<double>::max())},
        {"Currency", "-922337203685477.5808", Value(Currency{std::numeric_limits<std::int64_t>::min()})},
        {"Currency", "922337203685477.5807", Value(Currency{std::numeric_limits<std::int64_t>::max()})},
        {"Currency", "922337203685477.5808",
         QStringLiteral("'922337203685477.5808' is not a valid floating point value")},
        {"Currency", "-922337203685477.5809",
         QStringLiteral("'-922337203685477.5809' is not a valid floating point value")},
        {"Currency", "1.00005", Value(Currency{10001})},
        {"Currency", "-0.00004", Value(Currency{0})},
        {"Currency", "12e2", Value(Currency{12000000})},
        {"BCD", "-0012.3400", Value(Decimal{QStringLiteral("-12.34")})},
        {"BCD", "1.5e-3", Value(Decimal{QStringLiteral("0.0015")})},
        {"FmtBCD", "0.000", Value(Decimal{QStringLiteral("0")})},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE labels any failing expectation with the type and text of its case.
        SCOPED_TRACE(std::string(c.type) + " " + c.text);
        EXPECT_EQ(readOne(QLatin1String(c.type), QLatin1String(c.text)), c.expected);
    }
}

TEST(RegisterReview, TheParserFirstErrorWithItsPlace) {
    // The "@" rows are a marker: `at` finds it, and withRows splices raw bytes in its place. This
    // lets a case put newlines and oversized payloads at a known place in an otherwise valid
    // document.
    const QByteArray head = registerDocument(column(QStringLiteral("b"), QStringLiteral("Blob")), QStringLiteral("@"));
    const qsizetype at = head.indexOf('@');
    const auto withRows = [&](const QByteArray& rows) { return head.left(at) + rows + head.mid(at + 1); };
    struct Case {
        const char* name;
        QByteArray document;
        QString error;
    };
    const Case cases[] = {
        {"a tag mismatch on line 4", withRows("\n<Row>\n<Original></Oops></Row>\n"),
         QStringLiteral("Opening and ending tag mismatch: Original line 4 and Oops (line 4, column 18)")},
        {"a byte windows-1250 does not define",
         "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<Manager Name=\"a\x81\"><TableList/>"
         "<RelationList/></Manager>",
         // The conversion reports where the parser stood when it converted.
         QStringLiteral("input conversion failed due to input error, bytes 0x81 0x22 0x3E 0x3C (line 1, column 44)")},
        {"a CDATA section over the parser's limit",
         withRows("<Row><Original><b><![CDATA[" + QByteArray(11 * 1000 * 1000, 'A') + "]]></b></Original></Row>"),
         QStringLiteral("A value is too large for the reader (line 2, column 10000194): CData section too big found")},
        {"an attribute over the parser's limit",
         "<Manager Name=\"" + QByteArray(11 * 1000 * 1000, 'A') + "\"><TableList/><RelationList/></Manager>",
         QStringLiteral("A value is too large for the reader (line 1, column 10000017): AttValue length too long")},
        {"no root element", "", QStringLiteral("Document is empty (line 1, column 1)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides are compared as std::string, which gtest prints as readable text when they
        // differ.
        EXPECT_EQ(loadError(c.document).toStdString(), c.error.toStdString());
    }
}

// Names are matched by the text written in the document, prefix included, and not by namespace.
// Column "x:ip" takes attribute x:ip whether or not xmlns:x is declared, y:ip matches no column,
// and x:Original is not taken as the Original version.
TEST(RegisterReview, PrefixedNamesAreComparedAsWritten) {
    const QString columns = column(QStringLiteral("ip"), QStringLiteral("AnsiString"), 20) +
                            column(QStringLiteral("x:ip"), QStringLiteral("AnsiString"), 20);
    const TDatSManager store = loadDocument(
        registerDocument(columns, QStringLiteral("<Row xmlns:x=\"urn:x\"><Original x:ip=\"P\" ip=\"Q\"/></Row>"
                                                 "<Row><Original y:ip=\"U\" x:ip=\"V\"/></Row>"
                                                 "<Row><x:Original xmlns:x=\"urn:x\" ip=\"W\"/></Row>")));
    // A NULL maps to "NULL" so that a missing value cannot be mistaken for empty text.
    const auto text = [&store](std::size_t row, std::size_t col) {
        const Value v = visibleValue(store, row, col);
        return isNull(v) ? QStringLiteral("NULL") : valueToText(FieldType::dtAnsiString, v);
    };
    EXPECT_EQ(text(0, 0), QStringLiteral("Q"));
    EXPECT_EQ(text(0, 1), QStringLiteral("P"));    // found by x:ip though the prefix is declared
    EXPECT_EQ(text(1, 0), QStringLiteral("NULL")); // y:ip is not ip
    EXPECT_EQ(text(1, 1), QStringLiteral("V"));
    EXPECT_EQ(text(2, 0), QStringLiteral("NULL")); // x:Original is not the version element
    // A row element with a prefix is not a Row, so the row list rejects it with the -712 [Row]
    // error.
    EXPECT_EQ(loadError(registerDocument(columns, QStringLiteral("<x:Row xmlns:x=\"urn:x\"/>"))),
              QStringLiteral("[DataStore][Stan]-712. Cannot read [Row] object"));
}

// The overflow check counts decoded bytes, not hex digits: the six digits "414243" are three
// bytes, one more than the size of 2. With the table's StrsTrim2Len set, the same value is cut to
// its first two bytes instead of raising an error.
TEST(RegisterReview, AByteStringLongerThanItsSize) {
    const QString columns = column(QStringLiteral("b"), QStringLiteral("ByteString"), 2);
    const QString row = QStringLiteral("<Row><Original><b><![CDATA[414243]]></b></Original></Row>");
    EXPECT_EQ(loadError(registerDocument(columns, row)),
              QStringLiteral("[DataStore][DatS]-32. Variable length column [b] overflow. Value length - [3], "
                             "column maximum length - [2]"));
    const TDatSManager cut = loadDocument(registerDocument(columns, row, QStringLiteral("StrsTrim2Len=\"True\"")));
    EXPECT_EQ(visibleValue(cut, 0, 0), Value(QByteArray("AB")));
}

TEST(RegisterReview, KeyTextsGoInAsIfAssignedToTheirField) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.xml"));
    // The table is written to a temporary file and then loaded through TMemTable::LoadFromFile.
    test::writeFile(path, registerDocument(column(QStringLiteral("ok"), QStringLiteral("Boolean")) +
                                               column(QStringLiteral("at"), QStringLiteral("DateTime")) +
                                               column(QStringLiteral("t"), QStringLiteral("Time")),
                                           QStringLiteral("<Row><Original ok=\"True\" at=\"20210516T083005\" "
                                                          "t=\"-250000\"/></Row>")));
    // The process formats are applied before the table loads, so every Locate below parses its key
    // text under them.
    text::applyProcessFormats();
    TMemTable table;
    table.LoadFromFile(path);
    struct Case {
        const char* fields;
        const char* key;
        std::variant<bool, QString> expected;
    };
    // True means a row matched, false means the key parsed but matched no row, and a string is the
    // error the key raised. Boolean keys ignore case but reject "1". A date-only key parses to
    // midnight, so it misses the 08:30:05 row. A Time key may be negative and past 24 hours,
    // matching the stored "-250000". A trailing ";" in the field list still names the single field
    // "ok".
    const Case cases[] = {
        {"ok", "true", true},
        {"ok", "FALSE", false},
        {"ok", "1", QStringLiteral("'1' is not a valid Boolean value")},
        {"at", "2021-05-16 08:30:05", true},
        {"at", "2021-05-16", false},
        {"at", "16.05.2021", QStringLiteral("'16.05.2021' is not a valid date and time")},
        {"t", "-25:00:00", true},
        {"t", "25:00", QStringLiteral("'25:00' is not a valid time")},
        {"ok;", "True", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fields) + " " + c.key);
        std::variant<bool, QString> result;
        try {
            // The variant first holds false, but each iteration replaces it with either Locate's
            // result or the caught message.
            result = table.Locate(QLatin1String(c.fields), QString::fromLatin1(c.key));
        } catch (const Error& e) {
            result = e.message();
        }
        EXPECT_EQ(result, c.expected);
    }
}
