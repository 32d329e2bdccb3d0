/*
 * Checks that TXMLStorage reads register XML into a TDatSManager: the accepted root forms, the
 * required order of each object's child lists, which version of a row is visible, per-type value
 * parsing, name escaping, journals, encodings and format-version differences. Most cases build a
 * document with registerDocument, load it, and read row 0 column 0 back through visibleValue.
 * Failures are compared by the full text of the Error message, so these message texts are part of
 * what is tested.
 */
#include "core/register/datastore_error.h"
#include "register_fixture.h"

#include <QElapsedTimer>

using namespace korekta;
using namespace korekta::reg;
using test::column;
using test::loadDocument;
using test::loadError;
using test::registerDocument;
using test::visibleValue;

namespace {

// An AnsiString column "ip" of size 15 that most tests use as column 0.
const QString kIpColumn = column(QStringLiteral("ip"), QStringLiteral("AnsiString"), 15);

QString ipOf(const TDatSManager& store, std::size_t row) {
    // A NULL comes back here as the empty string; RowStatesChooseTheVisibleVersion relies on this
    // to write NULL as "".
    return valueToText(FieldType::dtAnsiString, visibleValue(store, row, 0));
}

// One column of `type`, one unchanged row whose value is `text`.
Value readOne(const QString& type, const QString& text, int version = 15) {
    // `version` is passed to the FDBS root so that forms which differ by format version, such as
    // DateTime texts, can be read under an older format.
    const TDatSManager store = loadDocument(registerDocument(
        column(QStringLiteral("v"), type), QStringLiteral("<Row><Original v=\"%1\"/></Row>").arg(text), {}, version));
    return visibleValue(store, 0, 0);
}

// Returns the message of the Error that reading raises, or an empty string when the value reads.
QString readOneError(const QString& type, const QString& text, int version = 15) {
    try {
        readOne(type, text, version);
    } catch (const Error& e) {
        return e.message();
    }
    return QString();
}

} // namespace

TEST(DatasetXml, WriterFormRegister) {
    TDatSManager store;
    // The fixture path is built from KOREKTA_SOURCE_DIR, so the test reads a checked-in file
    // rather than a generated one.
    TXMLStorage::LoadFromFile(QStringLiteral(KOREKTA_SOURCE_DIR "/tests/core/register/fixtures/conc.xml"), store);
    ASSERT_EQ(store.tables.size(), 1u);
    const TDatSTable& t = *store.tables[0];
    EXPECT_EQ(t.name, QStringLiteral("CONC0000"));
    EXPECT_EQ(t.props.text(QStringLiteral("SourceName")), QStringLiteral("unv.\"CONC0000\""));
    ASSERT_EQ(t.columns.size(), 5u);
    EXPECT_EQ(t.columns[0].dataType, FieldType::dtInt32);
    EXPECT_EQ(t.columns[3].name, QStringLiteral("sexe"));
    EXPECT_EQ(t.columns[3].size, 250);
    EXPECT_TRUE(t.columns[1].props.boolean(QStringLiteral("Searchable")));
    EXPECT_EQ(t.columns[1].props.text(QStringLiteral("OriginColName")), QStringLiteral("ip"));
    EXPECT_EQ(t.columns[1].props.text(QStringLiteral("Caption")), QStringLiteral("ip"));
    ASSERT_EQ(t.rows.size(), 4u);
    // Int32 values are held as int64, and AnsiString values as raw bytes.
    EXPECT_EQ(visibleValue(store, 0, 0), Value(std::int64_t(51400)));
    EXPECT_EQ(visibleValue(store, 1, 3), Value(QByteArray("C:\\Manager\\Mang.exe")));
    EXPECT_TRUE(isNull(visibleValue(store, 3, 3)));
    // nextRowId follows the highest row id read, so with four rows it is 4 here.
    EXPECT_EQ(t.nextRowId, 4);
    EXPECT_TRUE(store.props.boolean(QStringLiteral("UpdatesRegistry")));
    ASSERT_TRUE(store.journal.has_value());
    EXPECT_EQ(store.journal->savePoint, 4u);
}

// A bare Manager root, an FDBS root around Manager, and the same in lower case with whitespace
// between the elements are all accepted. Without a Version attribute the format counts as 15,
// which `dated` checks through the "T" DateTime form. Manager must be the first child node of
// FDBS: a comment before it fails, and so does an FDBS that has no Manager.
TEST(DatasetXml, RootForms) {
    const QString table = QStringLiteral("<TableList><Table><ColumnList>%1</ColumnList><ConstraintList/><ViewList/>"
                                         "<RowList><Row><Original ip=\"a\"/></Row></RowList></Table></TableList>"
                                         "<RelationList/>")
                              .arg(kIpColumn);
    // A "Manager" root and an "FDBS" root without "Version" are both version 15:
    // their DateTime values have the "T" form.
    const QString dated = QStringLiteral("<TableList><Table><ColumnList>%1</ColumnList><ConstraintList/><ViewList/>"
                                         "<RowList><Row><Original d=\"20210516T083005\"/></Row></RowList></Table>"
                                         "</TableList><RelationList/>")
                              .arg(column(QStringLiteral("d"), QStringLiteral("DateTime")));
    for (const QString& doc :
         {QStringLiteral("<Manager>%1</Manager>"), QStringLiteral("<FDBS><Manager>%1</Manager></FDBS>"),
          QStringLiteral("<fdbs>\n<manager>%1</manager></fdbs>")}) {
        EXPECT_EQ(ipOf(loadDocument(doc.arg(table).toUtf8()), 0), QStringLiteral("a")) << doc.toStdString();
        // The "T" form is only valid from version 9 on (see DatesAndTimesByVersion), so reading it
        // here shows the root defaulted to a newer version.
        EXPECT_EQ(visibleValue(loadDocument(doc.arg(dated).toUtf8()), 0, 0),
                  Value(QDateTime(QDate(2021, 5, 16), QTime(8, 30, 5))));
    }
    EXPECT_EQ(loadError(QStringLiteral("<Other>%1</Other>").arg(table).toUtf8()),
              QStringLiteral("[DataStore][Stan]-712. Cannot read [Manager] object"));
    EXPECT_EQ(loadError(QStringLiteral("<FDBS><!-- x --><Manager>%1</Manager></FDBS>").arg(table).toUtf8()),
              QStringLiteral("[DataStore][Stan]-712. Cannot read [Manager] object"));
    EXPECT_EQ(loadError(QStringLiteral("<FDBS><TableList/></FDBS>").toUtf8()),
              QStringLiteral("[DataStore][Stan]-712. Cannot read [Manager] object"));
    // Everything after the manager is ignored.
    EXPECT_EQ(loadError(QStringLiteral("<FDBS><Manager>%1</Manager><Junk/><!-- x --></FDBS>").arg(table).toUtf8()),
              QString());
}

// Plain text between rows is skipped. Comments, processing instructions, CDATA sections and
// elements of other names inside a list all fail with the -712 message naming the object the list
// expects.
TEST(DatasetXml, WalkSkipsTextButNotCommentsOrInstructions) {
    const QString rows =
        QStringLiteral("\n  text <Row><Original ip=\"a\"/></Row> more text\n<Row><Original ip=\"b\"/></Row>");
    const TDatSManager store = loadDocument(registerDocument(kIpColumn, rows));
    EXPECT_EQ(store.tables[0]->rows.size(), 2u);

    const struct {
        QString rows;
        QString error;
    } cases[] = {
        {QStringLiteral("<Row/><!-- c --><Row/>"), QStringLiteral("[DataStore][Stan]-712. Cannot read [Row] object")},
        {QStringLiteral("<Row/><?pi x?>"), QStringLiteral("[DataStore][Stan]-712. Cannot read [Row] object")},
        {QStringLiteral("<![CDATA[x]]><Row/>"), QStringLiteral("[DataStore][Stan]-712. Cannot read [Row] object")},
        {QStringLiteral("<Row/><Rows/>"), QStringLiteral("[DataStore][Stan]-712. Cannot read [Row] object")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(loadError(registerDocument(kIpColumn, c.rows)), c.error) << c.rows.toStdString();
    }
    // A comment inside the table list, where a table is expected.
    EXPECT_EQ(loadError("<Manager><TableList><!-- c --></TableList><RelationList/></Manager>"),
              QStringLiteral("[DataStore][Stan]-712. Cannot read [Table] object"));
}

// Element names are compared ignoring case, so ROW and original are both read. Attribute names are
// compared exactly, so IP does not fill column ip, and that row's value stays NULL.
TEST(DatasetXml, ElementNamesIgnoreCaseAttributeNamesDoNot) {
    const TDatSManager store = loadDocument(
        registerDocument(kIpColumn, QStringLiteral("<ROW><original ip=\"a\"/></ROW><row><Original IP=\"b\"/></row>")));
    EXPECT_EQ(ipOf(store, 0), QStringLiteral("a"));
    EXPECT_TRUE(isNull(visibleValue(store, 1, 0)));
}

TEST(DatasetXml, BooleanTexts) {
    const struct {
        QString text;
        bool value;
    } cases[] = {{QStringLiteral("True"), true},  {QStringLiteral("TRUE"), true}, {QStringLiteral("true"), true},
                 {QStringLiteral("1"), false},    {QStringLiteral("yes"), false}, {QString(), false},
                 {QStringLiteral("False"), false}};
    // Only "true", in any case, reads as true. Every other text, including "1" and the empty
    // string, reads as false without an error.
    for (const auto& c : cases) {
        EXPECT_EQ(readOne(QStringLiteral("Boolean"), c.text), Value(c.value)) << c.text.toStdString();
    }
}

// The RowState attribute decides which version is visible. No attribute means Unchanged, showing
// Original. Modified and Inserted show Current, Deleted shows Original, and Detached and Editing
// show Proposed; Detached falls back to Original when Proposed is absent. State names ignore case.
// An Unchanged row with only a Current element has no visible value.
TEST(DatasetXml, RowStatesChooseTheVisibleVersion) {
    const QString versions = QStringLiteral("<Original ip=\"o\"/><Current ip=\"c\"/><Proposed ip=\"p\"/>");
    const struct {
        QString rowAttributes;
        QString children;
        QString visible; // "" is NULL
        RowState state;
    } cases[] = {
        {QString(), versions, QStringLiteral("o"), RowState::rsUnchanged},
        {QString(), QStringLiteral("<Current ip=\"c\"/>"), QString(), RowState::rsUnchanged},
        {QStringLiteral("RowState=\"Modified\""), versions, QStringLiteral("c"), RowState::rsModified},
        {QStringLiteral("RowState=\"inserted\""), versions, QStringLiteral("c"), RowState::rsInserted},
        {QStringLiteral("RowState=\"Deleted\""), versions, QStringLiteral("o"), RowState::rsDeleted},
        {QStringLiteral("RowState=\"Detached\""), versions, QStringLiteral("p"), RowState::rsDetached},
        {QStringLiteral("RowState=\"Detached\""), QStringLiteral("<Original ip=\"o\"/>"), QStringLiteral("o"),
         RowState::rsDetached},
        {QStringLiteral("RowState=\"Editing\""), versions, QStringLiteral("p"), RowState::rsEditing},
        // An element of another name hides the versions after it.
        {QStringLiteral("RowState=\"Modified\""), QStringLiteral("<Original ip=\"o\"/><X/><Current ip=\"c\"/>"),
         QString(), RowState::rsModified},
    };
    for (const auto& c : cases) {
        const TDatSManager store = loadDocument(
            registerDocument(kIpColumn, QStringLiteral("<Row %1>%2</Row>").arg(c.rowAttributes, c.children)));
        const TDatSRow& row = store.tables[0]->rows[0];
        EXPECT_EQ(row.state, c.state) << c.rowAttributes.toStdString();
        EXPECT_EQ(ipOf(store, 0), c.visible) << c.rowAttributes.toStdString() << c.children.toStdString();
        // Without a RowPriorState attribute, the prior state is Detached.
        EXPECT_EQ(row.priorState, RowState::rsDetached);
    }
    // A modified row keeps its original version beside the visible one.
    const TDatSManager store = loadDocument(registerDocument(
        kIpColumn, QStringLiteral("<Row RowState=\"Modified\" RowPriorState=\"Unchanged\">%1</Row>").arg(versions)));
    const TDatSRow& row = store.tables[0]->rows[0];
    EXPECT_EQ(row.versions[TDatSRow::Original]->at(0), Value(QByteArray("o")));
    EXPECT_EQ(row.priorState, RowState::rsUnchanged);
    // An unknown state name fails with a conversion message, not a DataStore code.
    EXPECT_EQ(loadError(registerDocument(kIpColumn, QStringLiteral("<Row RowState=\"Gone\"/>"))),
              QStringLiteral("'Gone' is not a valid RowState value"));
}

// Sizes count characters: five characters overflow a size-4 column for both AnsiString and
// WideString, and exactly four load. With StrsTrim2Len the text is cut to the first four
// characters.
TEST(DatasetXml, TextSizeOverflowAndCut) {
    const QString col = column(QStringLiteral("ip"), QStringLiteral("AnsiString"), 4);
    const QString wide = column(QStringLiteral("ip"), QStringLiteral("WideString"), 4);
    const QString row = QStringLiteral("<Row><Original ip=\"abcde\"/></Row>");
    const QString overflow = QStringLiteral(
        "[DataStore][DatS]-32. Variable length column [ip] overflow. Value length - [5], column maximum length - [4]");
    EXPECT_EQ(loadError(registerDocument(col, row)), overflow);
    EXPECT_EQ(loadError(registerDocument(wide, row)), overflow);
    EXPECT_EQ(loadError(registerDocument(col, QStringLiteral("<Row><Original ip=\"abcd\"/></Row>"))), QString());
    const TDatSManager cut = loadDocument(registerDocument(col, row, QStringLiteral("StrsTrim2Len=\"True\"")));
    EXPECT_EQ(ipOf(cut, 0), QStringLiteral("abcd"));
    // Before version 7 the table's StrsTrim2Len is not read.
    EXPECT_EQ(loadError(registerDocument(col, row, QStringLiteral("StrsTrim2Len=\"True\""), 6)), overflow);
    // The Polish letters count as one character each.
    EXPECT_EQ(loadError(registerDocument(col, QStringLiteral("<Row><Original ip=\"łódź\"/></Row>"))), QString());
}

// Blob and WideMemo values come from child elements that hold hex in CDATA sections; whitespace
// text around the sections is skipped. An empty section gives empty bytes, not NULL. With several
// sections, the last one wins and an odd trailing digit is dropped, so "414" yields one byte.
// WideMemo hex takes two bytes per character, low byte first, so "4100" is "A".
TEST(DatasetXml, Blobs) {
    const QString cols = kIpColumn + column(QStringLiteral("b"), QStringLiteral("Blob")) +
                         column(QStringLiteral("m"), QStringLiteral("WideMemo"));
    const struct {
        QString children;
        Value blob;
        Value memo;
    } cases[] = {
        {QString(), Value{}, Value{}},
        {QStringLiteral("<b><![CDATA[]]></b>"), QByteArray(), Value{}},
        {QStringLiteral("<b>\n <![CDATA[0aFf]]>\n</b>"), QByteArray("\x0a\xff", 2), Value{}},
        {QStringLiteral("<b><![CDATA[00]]> <![CDATA[414]]></b>"), QByteArray("A"), Value{}}, // last wins, odd dropped
        {QStringLiteral("<b><![CDATA[00]]><![CDATA[42]]></b>"), QByteArray("B"), Value{}},
        {QStringLiteral("<m><![CDATA[41004201]]></m>"), Value{}, QString(QStringLiteral("A") + QChar(0x0142))},
        {QStringLiteral("<b><![CDATA[41]]></b><m><![CDATA[4100]]></m>"), QByteArray("A"), QStringLiteral("A")},
        // Out of column order: the memo is not looked for before the blob.
        {QStringLiteral("<m><![CDATA[4100]]></m><b><![CDATA[41]]></b>"), Value{}, QStringLiteral("A")},
    };
    for (const auto& c : cases) {
        const TDatSManager store = loadDocument(
            registerDocument(cols, QStringLiteral("<Row><Original ip=\"x\">%1</Original></Row>").arg(c.children)));
        EXPECT_EQ(visibleValue(store, 0, 1), c.blob) << c.children.toStdString();
        EXPECT_EQ(visibleValue(store, 0, 2), c.memo) << c.children.toStdString();
    }
    // Element names ignore case, so B does reach column b, but its hex is plain text rather than a
    // CDATA section, which gives the -713 RAW data error.
    EXPECT_EQ(loadError(registerDocument(cols, QStringLiteral("<Row><Original><B>0AFF</B></Original></Row>"))),
              QStringLiteral("[DataStore][Stan]-713. Cannot read RAW data of [B] object"));
}

// encodeName writes each character that cannot stand in a name as _0x followed by four uppercase
// hex digits and "_". Letters, digits, '-', '.', ':' and '_' are kept, but a leading digit or '-'
// is escaped, and non-ASCII letters are escaped too. decodeName accepts hex digits in either case
// but needs a lowercase "x" and exactly four digits; otherwise it leaves the text as written.
TEST(DatasetXml, EscapedColumnNames) {
    EXPECT_EQ(encodeName(QStringLiteral("2 ab")), QStringLiteral("_0x0032__0x0020_ab"));
    EXPECT_EQ(encodeName(QStringLiteral("a-1.b:c_")), QStringLiteral("a-1.b:c_"));
    EXPECT_EQ(encodeName(QStringLiteral("-x")), QStringLiteral("_0x002D_x"));
    EXPECT_EQ(encodeName(QStringLiteral("łą")), QStringLiteral("_0x0142__0x0105_"));
    EXPECT_EQ(decodeName(QStringLiteral("_0x0032__0x0020_ab")), QStringLiteral("2 ab"));
    EXPECT_EQ(decodeName(QStringLiteral("_0x00e9_")), QStringLiteral("é"));
    EXPECT_EQ(decodeName(QStringLiteral("_0X0032_")), QStringLiteral("_0X0032_"));
    EXPECT_EQ(decodeName(QStringLiteral("_0x003_")), QStringLiteral("_0x003_"));

    // Column "_0X0031_" does not decode because of its uppercase "X", so it is matched by that
    // literal attribute name.
    const TDatSManager store = loadDocument(
        registerDocument(column(QStringLiteral("2 ab"), QStringLiteral("AnsiString"), 5) +
                             column(QStringLiteral("_0X0031_"), QStringLiteral("Int32")),
                         QStringLiteral("<Row><Original _0x0032__0x0020_ab=\"v\" _0X0031_=\"7\"/></Row>")));
    EXPECT_EQ(store.tables[0]->columns[0].name, QStringLiteral("2 ab"));
    EXPECT_EQ(visibleValue(store, 0, 0), Value(QByteArray("v")));
    EXPECT_EQ(visibleValue(store, 0, 1), Value(std::int64_t(7)));
}

// Values wrap to the column's width: SByte 200 is 200 - 256 = -56, Int16 70000 is 70000 - 65536 =
// 4464, Byte 300 is 44, and UInt16 65537 and UInt32 4294967297 both wrap to 1. Signed types are
// held as int64 and unsigned types as uint64. A leading space is allowed, and "$" or "0x" marks
// hex.
TEST(DatasetXml, IntegerTypes) {
    const struct {
        const char* type;
        const char* text;
        Value value;
    } cases[] = {
        {"SByte", "200", std::int64_t(-56)},
        {"Int16", "70000", std::int64_t(4464)},
        {"Int32", "-2147483648", std::int64_t(-2147483647 - 1)},
        {"Int32", " 12", std::int64_t(12)},
        {"Int32", "$10", std::int64_t(16)},
        {"Int32", "0x1f", std::int64_t(31)},
        {"Int64", "-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"Byte", "300", std::uint64_t(44)},
        {"UInt16", "65537", std::uint64_t(1)},
        {"UInt32", "4294967297", std::uint64_t(1)},
        {"UInt64", "9223372036854775807", std::uint64_t(9223372036854775807ull)},
        {"ParentRowRef", "-1", RowRef{4294967295u}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readOne(QLatin1String(c.type), QLatin1String(c.text)), c.value) << c.type << " " << c.text;
    }
    // The text must still fall inside the parse range before any wrapping: "99999999999" fails for
    // SByte, and UInt64 stops at the int64 maximum. A trailing space, a fraction and empty text
    // are all rejected.
    const struct {
        const char* type;
        const char* text;
    } bad[] = {{"UInt64", "9223372036854775808"},
               {"Int32", "2147483648"},
               {"Int32", ""},
               {"Int32", "12 "},
               {"Int32", "1.5"},
               {"Int64", "x"},
               {"SByte", "99999999999"}};
    for (const auto& c : bad) {
        EXPECT_EQ(readOneError(QLatin1String(c.type), QLatin1String(c.text)),
                  QStringLiteral("'%1' is not a valid integer value").arg(QLatin1String(c.text)))
            << c.type << " " << c.text;
    }
    // parseLongWord reads -1 as 2^32 - 1, but it rejects 2147483648, which is above the signed
    // 32-bit range.
    EXPECT_EQ(parseLongWord(QStringLiteral("-1")), 4294967295u);
    EXPECT_THROW(parseLongWord(QStringLiteral("2147483648")), ConvertError);
}

TEST(DatasetXml, NumbersGuidsAndStrings) {
    EXPECT_EQ(readOne(QStringLiteral("Double"), QStringLiteral("-1.5e3")), Value(-1500.0));
    EXPECT_EQ(readOne(QStringLiteral("Single"), QStringLiteral("0.1")), Value(double(0.1f)));
    // 12.34565 * 10000 = 123456.5, which rounds to 123457; -0.5 becomes -5000.
    EXPECT_EQ(readOne(QStringLiteral("Currency"), QStringLiteral("12.34565")), Value(Currency{123457}));
    EXPECT_EQ(readOne(QStringLiteral("Currency"), QStringLiteral("-0.5")), Value(Currency{-5000}));
    EXPECT_EQ(readOne(QStringLiteral("FmtBCD"), QStringLiteral("0012.500")), Value(Decimal{QStringLiteral("12.5")}));
    EXPECT_EQ(readOne(QStringLiteral("BCD"), QStringLiteral("-1.25e1")), Value(Decimal{QStringLiteral("-12.5")}));
    // Only "." is accepted as the decimal separator, and empty text is an error rather than a
    // NULL.
    EXPECT_EQ(readOneError(QStringLiteral("Double"), QStringLiteral("1,5")),
              QStringLiteral("'1,5' is not a valid floating point value"));
    EXPECT_EQ(readOneError(QStringLiteral("Double"), QString()),
              QStringLiteral("'' is not a valid floating point value"));
    const QString guid = QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
    EXPECT_EQ(readOne(QStringLiteral("GUID"), guid), Value(QUuid::fromString(guid)));
    // GUID text is read in any case and written back in uppercase with braces.
    EXPECT_EQ(valueToText(FieldType::dtGUID, readOne(QStringLiteral("GUID"), guid.toLower())), guid);
    EXPECT_EQ(readOneError(QStringLiteral("GUID"), QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964F}")),
              QStringLiteral("'{6F9619FF-8B86-D011-B42D-00C04FC964F}' is not a valid GUID value"));
    // Text: an empty attribute is the empty text, not NULL; ANSI text passes the code page.
    EXPECT_EQ(readOne(QStringLiteral("AnsiString"), QString()), Value(QByteArray()));
    // ANSI text is converted to a single-byte code page, and a character that page lacks becomes
    // '?'.
    EXPECT_EQ(readOne(QStringLiteral("AnsiString"), QStringLiteral("Łódź Ж")), Value(QByteArray("\xA3\xF3\x64\x9F ?")));
    EXPECT_EQ(readOne(QStringLiteral("WideString"), QStringLiteral("Ж&amp;")), Value(QStringLiteral("Ж&")));
    // An Object column does not store its value; it reads as NULL.
    EXPECT_TRUE(isNull(readOne(QStringLiteral("Object"), QStringLiteral("x"))));
}

// Version 15 DateTime uses the "T" form or a date alone, while version 8 uses fourteen digits with
// no "T"; each form fails under the other version. An all-zero date is day zero, 1899-12-30. Time
// is held in milliseconds: 08:30:05 is 28800000 + 1800000 + 5000 = 30605000, and "-000001" is
// -1000. DateTimeStamp keeps its fields unchecked, so month 13 and hour 25 load as written.
TEST(DatasetXml, DatesAndTimesByVersion) {
    const QDateTime morning(QDate(2021, 5, 16), QTime(8, 30, 5));
    const struct {
        const char* type;
        const char* text;
        int version;
        Value value;
    } cases[] = {
        {"DateTime", "20210516T083005", 15, morning},
        {"DateTime", "20210516", 15, QDateTime(QDate(2021, 5, 16), QTime(0, 0))},
        {"DateTime", "20210516083005", 8, morning},
        {"DateTime", "00000000T000000", 15, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {"Date", "20210516", 15, QDate(2021, 5, 16)},
        {"Time", "083005", 15, TimeOfDay{30605000}},
        {"Time", "-000001", 15, TimeOfDay{-1000}},
        {"DateTimeStamp", "20211345T250000", 15, DateTimeStamp{2021, 13, 45, 25, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readOne(QLatin1String(c.type), QLatin1String(c.text), c.version), c.value) << c.type << " " << c.text;
    }
    const struct {
        const char* type;
        const char* text;
        int version;
        const char* error;
    } bad[] = {
        {"DateTime", "20211316T083005", 15, "Invalid argument to date encode"},
        {"DateTime", "20210516T253005", 15, "Invalid argument to time encode"},
        {"Date", "20210230", 15, "Invalid argument to date encode"},
        {"DateTime", "20210516T083005", 8, "'20210516T083005' is not a valid date and time"},
        {"DateTime", "20210516083005", 15, "'20210516083005' is not a valid date and time"},
        {"Time", "\xC3\xBF\xC3\xBF\xC3\xBF\xC3\xBF\xC3\xBF\xC3\xBF", 15,
         "'\xC3\xBF\xC3\xBF\xC3\xBF\xC3\xBF\xC3\xBF\xC3\xBF' is not a valid time"},
        {"Time", "0830", 15, "'0830' is not a valid time"},
    };
    for (const auto& c : bad) {
        EXPECT_EQ(readOneError(QLatin1String(c.type), QString::fromUtf8(c.text), c.version), QString::fromUtf8(c.error))
            << c.type << " " << c.text;
    }
    // Text output uses "YYYY-MM-DD hh:mm:ss" for date-times. Doubles use an uppercase E with no
    // plus sign, and a Single prints its shortest form, 0.1, rather than its widened double.
    EXPECT_EQ(valueToText(FieldType::dtDateTime, Value(morning)), QStringLiteral("2021-05-16 08:30:05"));
    EXPECT_EQ(valueToText(FieldType::dtDouble, Value(1e20)), QStringLiteral("1E20"));
    EXPECT_EQ(valueToText(FieldType::dtDouble, Value(-1.5e-7)), QStringLiteral("-1.5E-7"));
    EXPECT_EQ(valueToText(FieldType::dtDouble, Value(1234.5)), QStringLiteral("1234.5"));
    EXPECT_EQ(valueToText(FieldType::dtSingle, Value(double(0.1f))), QStringLiteral("0.1"));
    EXPECT_EQ(valueToText(FieldType::dtDate, Value(QDate(2021, 5, 16))), QStringLiteral("2021-05-16"));
}

// The Interval kind is named after the first and last parts present, such as YearToMonth for
// P1Y2M. A '-' may stand before P or before a part after T, and both set the negative flag. F is
// the fraction part, and a bare "P" is None. Text after a valid part is ignored by parseInterval,
// so "P1Yjunk" is a Year.
TEST(DatasetXml, Intervals) {
    using K = Interval::Kind;
    const struct {
        const char* text;
        K kind;
        Interval parts;
    } cases[] = {
        {"P1Y2M", K::YearToMonth, {K::YearToMonth, false, 1, 2}},
        {"PT90M", K::Minute, {K::Minute, false, 0, 0, 0, 0, 90}},
        {"P1DT2H", K::DayToHour, {K::DayToHour, false, 0, 0, 1, 2}},
        {"-P3D", K::Day, {K::Day, true, 0, 0, 3}},
        {"PT-5S", K::Second, {K::Second, true, 0, 0, 0, 0, 0, 5}},
        {"PT1H2M3S4F", K::HourToSecond, {K::HourToSecond, false, 0, 0, 0, 1, 2, 3, 4}},
        {"P", K::None, {}},
        {"P1Yjunk", K::Year, {K::Year, false, 1}},
        {"PT2M3S", K::MinuteToSecond, {K::MinuteToSecond, false, 0, 0, 0, 0, 2, 3}},
    };
    for (const auto& c : cases) {
        const Interval iv = parseInterval(QLatin1String(c.text));
        EXPECT_EQ(iv.kind, c.kind) << c.text;
        EXPECT_EQ(iv, c.parts) << c.text;
    }
    // Parts that skip a unit ("P1Y2D", "PT1H3S") are rejected, and so are an impossible pairing
    // ("P1MT1H"), a missing P and empty text. Read through a TimeIntervalFull column, each gives
    // the -718 error.
    for (const char* bad : {"P1Y2D", "1Y", "", "PT1H3S", "P1MT1H", "x"}) {
        EXPECT_EQ(readOneError(QStringLiteral("TimeIntervalFull"), QLatin1String(bad)),
                  QStringLiteral("[DataStore][Stan]-718. Invalid date interval format [%1]").arg(QLatin1String(bad)))
            << bad;
    }
}

// A Table needs ColumnList, ConstraintList, ViewList and RowList in that order, and a Manager
// needs RelationList after TableList. The error names the first list that is missing or out of
// place. An unknown element inside a list gives -715. Table and column names are checked for
// duplicates ignoring case, so "A" and "a" clash, and so do "ip" and "IP".
TEST(DatasetXml, StructureErrors) {
    const struct {
        QByteArray document;
        QString error;
    } cases[] = {
        {"<Manager><TableList><Table><ColumnList><Columns/></ColumnList></Table></TableList></Manager>",
         QStringLiteral("[DataStore][Stan]-715. Class [Columns] is not registered")},
        {"<Manager><TableList><Table><ColumnList/><ViewList/></Table></TableList></Manager>",
         QStringLiteral("[DataStore][Stan]-712. Cannot read [ConstraintList] object")},
        {"<Manager><TableList><Table><ColumnList/><ConstraintList/><RowList/></Table></TableList></Manager>",
         QStringLiteral("[DataStore][Stan]-712. Cannot read [ViewList] object")},
        {"<Manager><TableList><Table><ColumnList/><ConstraintList/><ViewList/></Table></TableList></Manager>",
         QStringLiteral("[DataStore][Stan]-712. Cannot read [RowList] object")},
        {"<Manager><TableList/></Manager>", QStringLiteral("[DataStore][Stan]-712. Cannot read [RelationList] object")},
        {"<Manager><TableList><Column/></TableList><RelationList/></Manager>",
         QStringLiteral("[DataStore][Stan]-715. Class [Column] is not registered")},
        {"<Manager><TableList><Table><ColumnList/><ConstraintList/><ViewList><View><AggregateList/></View></ViewList>"
         "<RowList/></Table></TableList><RelationList/></Manager>",
         QStringLiteral("[DataStore][Stan]-712. Cannot read [ViewMechList] object")},
        {"<Manager><TableList><Table Name=\"A\"><ColumnList/><ConstraintList/><ViewList/><RowList/></Table>"
         "<Table Name=\"a\"><ColumnList/><ConstraintList/><ViewList/><RowList/></Table></TableList>"
         "<RelationList/></Manager>",
         QStringLiteral("[DataStore][DatS]-1. Name [a] is duplicated in the list")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(loadError(c.document), c.error) << c.document.toStdString();
    }
    EXPECT_EQ(loadError(registerDocument(kIpColumn + column(QStringLiteral("IP"), QStringLiteral("Int32")), {})),
              QStringLiteral("[DataStore][DatS]-1. Name [IP] is duplicated in the list"));
}

TEST(DatasetXml, ColumnTypes) {
    const QString unknown = QStringLiteral("<Column Name=\"u\"/>");
    // A column without a type is fine until a row of its table is built.
    EXPECT_EQ(loadError(registerDocument(unknown, {})), QString());
    EXPECT_EQ(loadError(registerDocument(unknown, QStringLiteral("<Row/>"))),
              QStringLiteral("[DataStore][DatS]-3. Column [u] type is unknown or undefined"));
    EXPECT_EQ(loadError(registerDocument(QStringLiteral("<Column Name=\"u\" DataType=\"Varchar\"/>"), {})),
              QStringLiteral("[DataStore][DatS]-3. Column [u] type is unknown or undefined"));
    // Unnamed objects are numbered; data types match in any case.
    const TDatSManager store = loadDocument(registerDocument(
        QStringLiteral("<Column DataType=\"int32\"/><Column DataType=\"ANSISTRING\"/><Column DataType=\"Int32\"/>"),
        QStringLiteral("<Row><Original Column=\"1\" Column_1=\"x\" Column_2=\"3\"/></Row>")));
    const auto& cols = store.tables[0]->columns;
    EXPECT_EQ(cols[0].name, QStringLiteral("Column"));
    EXPECT_EQ(cols[1].name, QStringLiteral("Column_1"));
    EXPECT_EQ(cols[2].name, QStringLiteral("Column_2"));
    EXPECT_EQ(cols[1].dataType, FieldType::dtAnsiString);
    EXPECT_EQ(visibleValue(store, 0, 2), Value(std::int64_t(3)));
    // Reference types are not stored; they read as NULL.
    const TDatSManager refs = loadDocument(registerDocument(column(QStringLiteral("r"), QStringLiteral("RowSetRef")),
                                                            QStringLiteral("<Row><Original r=\"1\"/></Row>")));
    EXPECT_TRUE(isNull(visibleValue(refs, 0, 0)));
}

// Each version accepts one row element name and one row list name. Version 3 reads DatSRow, 4
// rejects Row, and 5 to 9 use TableRowList. TableRowList_Updates is accepted from 9 but not at 8.
// From 10 on only RowList is accepted.
TEST(DatasetXml, FormatVersions) {
    const QString row = QStringLiteral("<%1><Original ip=\"a\"/></%1>");
    const struct {
        int version;
        QString rowList;
        QString rowName;
        bool loads;
    } cases[] = {
        {3, QStringLiteral("TableRowList"), QStringLiteral("DatSRow"), true},
        {4, QStringLiteral("TableRowList"), QStringLiteral("Row"), false},
        {5, QStringLiteral("TableRowList"), QStringLiteral("Row"), true},
        {9, QStringLiteral("TableRowList_Updates"), QStringLiteral("Row"), true},
        {8, QStringLiteral("TableRowList_Updates"), QStringLiteral("Row"), false},
        {10, QStringLiteral("RowList"), QStringLiteral("Row"), true},
        {10, QStringLiteral("TableRowList"), QStringLiteral("Row"), false},
    };
    for (const auto& c : cases) {
        const QByteArray doc = QStringLiteral("<FDBS Version=\"%1\"><Manager><TableList><Table><ColumnList>%2"
                                              "</ColumnList><ConstraintList/><ViewList/><%3>%4</%3></Table>"
                                              "</TableList><RelationList/></Manager></FDBS>")
                                   .arg(QString::number(c.version), kIpColumn, c.rowList, row.arg(c.rowName))
                                   .toUtf8();
        const QString error = loadError(doc);
        EXPECT_EQ(error.isEmpty(), c.loads) << c.version << " " << error.toStdString();
    }
    // The manager's CheckReadOnly and StrsTrim2Len are read only from versions 6 and 7 on.
    const QString attrs = QStringLiteral("CheckReadOnly=\"False\" StrsTrim2Len=\"True\"");
    const TDatSManager v5 = loadDocument(registerDocument(kIpColumn, {}, {}, 5, attrs));
    // Not being read at version 5, CheckReadOnly keeps its default of true and StrsTrim2Len its
    // default of false.
    EXPECT_TRUE(v5.props.boolean(QStringLiteral("CheckReadOnly")));
    EXPECT_FALSE(v5.props.boolean(QStringLiteral("StrsTrim2Len")));
    const TDatSManager v7 = loadDocument(registerDocument(kIpColumn, {}, {}, 7, attrs));
    EXPECT_FALSE(v7.props.boolean(QStringLiteral("CheckReadOnly")));
    EXPECT_TRUE(v7.props.boolean(QStringLiteral("StrsTrim2Len")));
}

// Each journal Change marks the row with the same RowID as pending and copies its ChangeNumber. A
// Change whose RowID matches no row is still kept in the journal. nextRowId is the highest RowID
// plus one, 9 + 1 = 10.
TEST(DatasetXml, JournalsMarkPendingChanges) {
    const QString rows =
        QStringLiteral("<Row RowID=\"5\"><Original ip=\"a\"/></Row><Row RowID=\"9\"><Original ip=\"b\"/></Row>");
    const auto withJournal = [&](int version, const QString& journal) {
        return QStringLiteral("<FDBS Version=\"%1\"><Manager><TableList><Table><ColumnList>%2</ColumnList>"
                              "<ConstraintList/><ViewList/><RowList>%3</RowList>%4</Table></TableList><RelationList/>"
                              "</Manager></FDBS>")
            .arg(QString::number(version), kIpColumn, rows, journal)
            .toUtf8();
    };
    const TDatSManager v15 = loadDocument(withJournal(
        15, QStringLiteral("<UpdatesJournal SavePoint=\"3\"><Changes><Change RowID=\"9\" ChangeNumber=\"2\"/>"
                           "<Change RowID=\"77\" ChangeNumber=\"3\"/></Changes></UpdatesJournal>")));
    const TDatSTable& t = *v15.tables[0];
    EXPECT_FALSE(t.rows[0].pendingChange);
    EXPECT_TRUE(t.rows[1].pendingChange);
    EXPECT_EQ(t.rows[1].changeNumber, 2u);
    EXPECT_EQ(t.journal->changes.size(), 2u);
    EXPECT_EQ(t.nextRowId, 10);
    // A version 10 journal lists Change elements directly. From version 11 they must sit inside
    // Changes, and only Change elements are allowed there.
    const TDatSManager v10 =
        loadDocument(withJournal(10, QStringLiteral("<UpdatesJournal><Change RowID=\"5\"/></UpdatesJournal>")));
    EXPECT_TRUE(v10.tables[0]->rows[0].pendingChange);
    EXPECT_EQ(loadError(withJournal(11, QStringLiteral("<UpdatesJournal><Change RowID=\"5\"/></UpdatesJournal>"))),
              QStringLiteral("[DataStore][Stan]-712. Cannot read [Changes] object"));
    EXPECT_EQ(loadError(withJournal(15, QStringLiteral("<UpdatesJournal><Changes><Row/></Changes></UpdatesJournal>"))),
              QStringLiteral("[DataStore][Stan]-712. Cannot read [Change] object"));
}

// Constraints, views, view mechanisms, aggregates and relations are kept as names plus attribute
// properties.
TEST(DatasetXml, ObjectsKeptInTheStore) {
    const QByteArray doc =
        "<FDBS Version=\"15\"><Manager Name=\"M\" Locale=\"1045\"><TableList>"
        "<Table Name=\"P\" SourceID=\"7\"><ColumnList><Column Name=\"id\" DataType=\"Int32\" AutoIncrement=\"True\"/>"
        "</ColumnList><ConstraintList><UniqueConstraint Name=\"U\" ColumnNames=\"id\" Primary=\"True\"/>"
        "<CheckConstraint Expression=\"id &gt; 0\" Enforce=\"False\"/></ConstraintList>"
        "<ViewList><View Name=\"V\" Active=\"True\"><ViewMechList><MechSort Columns=\"id\" Active=\"True\"/>"
        "<MechRowState Deleted=\"True\"/></ViewMechList><AggregateList><Aggregate Name=\"A\" Expression=\"count(*)\"/>"
        "</AggregateList></View></ViewList>"
        "<RowList><Row RowID=\"1\"><Original id=\"4\"/></Row><Row RowID=\"2\"><Original id=\"9\"/></Row></RowList>"
        "</Table></TableList><RelationList><Relation Name=\"R\" ParentTable=\"P\" ChildTable=\"Q\"/></RelationList>"
        "</Manager></FDBS>";
    const TDatSManager store = loadDocument(doc);
    EXPECT_EQ(store.name, QStringLiteral("M"));
    EXPECT_EQ(store.props.longWord(QStringLiteral("Locale")), 1045u);
    const TDatSTable& t = *store.tables[0];
    EXPECT_TRUE(t.enforceConstraints); // a version-15 setting applied after the whole document
    ASSERT_EQ(t.constraints.size(), 2u);
    EXPECT_EQ(t.constraints[0].kind, QStringLiteral("UniqueConstraint"));
    EXPECT_TRUE(t.constraints[0].props.boolean(QStringLiteral("Primary")));
    // The unnamed check constraint takes its element name as its name, and the &gt; entity reads
    // as ">".
    EXPECT_EQ(t.constraints[1].name, QStringLiteral("CheckConstraint"));
    EXPECT_EQ(t.constraints[1].props.text(QStringLiteral("Expression")), QStringLiteral("id > 0"));
    // A constraint without an Enforce attribute counts as enforced. A mechanism without an Active
    // attribute counts as inactive, so the list reads true then false.
    EXPECT_EQ(t.constraintEnforced, std::vector<bool>({true, false}));
    ASSERT_EQ(t.views.size(), 1u);
    EXPECT_TRUE(t.views[0].active);
    EXPECT_EQ(t.views[0].mechanisms.size(), 2u);
    EXPECT_TRUE(t.views[0].mechanisms[1].props.boolean(QStringLiteral("Deleted")));
    EXPECT_EQ(t.views[0].mechanismActive, std::vector<bool>({true, false}));
    EXPECT_EQ(t.views[0].aggregates[0].props.text(QStringLiteral("Expression")), QStringLiteral("count(*)"));
    // The auto-increment counter follows the highest id read, which is 9.
    EXPECT_EQ(t.autoIncrementCounters[0], std::optional<std::int64_t>(9));
    ASSERT_EQ(store.relations.size(), 1u);
    EXPECT_EQ(store.relations[0].parentTable, 0);
    EXPECT_EQ(store.relations[0].childTable, -1); // "Q" does not exist
}

TEST(DatasetXml, ParserErrorsCarryLineAndColumn) {
    const QString error = loadError("<Manager>\n  <TableList>\n  </Tablelist>\n</Manager>");
    EXPECT_TRUE(error.contains(QStringLiteral("line 3"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("column"))) << error.toStdString();
    EXPECT_FALSE(loadError("").isEmpty());
    EXPECT_FALSE(loadError("<Manager>").isEmpty());
}

TEST(DatasetXml, FileErrors) {
    TDatSManager store;
    try {
        TXMLStorage::LoadFromFile(QStringLiteral("/no/such/dir/CONC.xml"), store);
        FAIL();
    } catch (const Error& e) {
        // The message carries the path and the system's reason text.
        EXPECT_EQ(e.message(), QStringLiteral("Cannot open file \"/no/such/dir/CONC.xml\". No such file or directory"));
    }
}

// A UTF-16 little-endian byte order mark selects that encoding with no declaration needed.
TEST(DatasetXml, EncodingsFromMarkOrDeclaration) {
    const QString text = QStringLiteral("<Manager><TableList><Table><ColumnList>%1</ColumnList><ConstraintList/>"
                                        "<ViewList/><RowList><Row><Original ip=\"Łódź\"/></Row></RowList></Table>"
                                        "</TableList><RelationList/></Manager>")
                             .arg(kIpColumn);
    QByteArray utf16("\xFF\xFE", 2);
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    EXPECT_EQ(ipOf(loadDocument(utf16), 0), QStringLiteral("Łódź"));
    // The name's UTF-8 bytes are swapped for single-byte ones, so only the ISO-8859-2 declaration
    // decides how they read.
    const QByteArray latin2 = QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>") +
                              text.toUtf8().replace("\xC5\x81\xC3\xB3\x64\xC5\xBA", "\xA3\xF3\x64\xBC");
    EXPECT_EQ(ipOf(loadDocument(latin2), 0), QStringLiteral("Łódź"));
}
