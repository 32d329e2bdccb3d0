// korekta-cli register-dump and register-find: every value the dump prints
// is found again, and the usage rules.

#include "cli_run.h"
#include "core/register/register_fixture.h"
#include "core/text/format_settings.h"
#include "support/test_files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using korekta::test::column;
using korekta::test::registerDocument;
using korekta::test::runCli;

namespace {

// One column of the generated register: its type name and the values for the first and second
// rows.
struct TypedColumn {
    const char* type;
    const char* first;  // attribute text, or CDATA hex for a blob type
    const char* second; // the edges of the type
};

// One column per data type, named after it; blob types carry hexadecimal CDATA.
const TypedColumn kColumns[] = {
    {"Boolean", "True", "False"},
    {"SByte", "-5", "127"},
    {"Int16", "300", "-32768"},
    {"Int32", "-70000", "2147483647"},
    {"Int64", "9000000000", "-9223372036854775808"},
    {"Byte", "200", "0"},
    {"UInt16", "60000", "65535"},
    {"UInt32", "4000000000", "1"},
    {"UInt64", "9223372036854775807", "0"},
    {"Single", "0.1", "3.4028235E38"},
    {"Double", "123.456789012345678", "1.7976931348623157E308"},
    {"Extended", "-1.5E-7", "2.5"},
    {"Currency", "-922337203685477.5808", "922337203685477.5807"},
    {"BCD", "12.3400", "-0.0001"},
    {"FmtBCD", "-0.5", "100000000000000000000"},
    {"DateTime", "20210516T083005", "20210516"},
    {"Time", "083005", "-250000"},
    {"Date", "20210516", "19991231"},
    {"DateTimeStamp", "20210516T083005", "20210231T250000"},
    {"TimeIntervalFull", "P1Y2M", "-PT90M"},
    {"TimeIntervalYM", "P3M", "P0Y0M"},
    {"TimeIntervalDS", "P1DT0H0M5S", "PT1S5F"},
    {"AnsiString", "\xc5\x81\xc3\xb3\x64\xc5\xba&#9;C:\\Prod", "a\\n&#10;b"},
    {"WideString", "\xce\xa9mega", "x\\\\y"},
    {"ByteString", "41425C43", "09"},
    {"Blob", "48656C6C6F", ""},
    {"Memo", "5A61BFF3B3E6", "0D0A"},
    {"WideMemo", "48006900", "5C004E00"},
    {"XML", "3C0061002F003E00", ""},
    {"HBlob", "01FF", "7F"},
    {"HMemo", "6869", "20"},
    {"WideHMemo", "6F006B00", "A9030000"},
    {"HBFile", "7A", "5C5C"},
    {"ParentRowRef", "7", "-1"},
    {"GUID", "{6F9619FF-8B86-D011-B42D-00C04FC964FF}", "{00000000-0000-0000-0000-000000000000}"},
    {"Object", "", ""},
};

// These are the types whose values go into CDATA child elements rather than attributes.
// everyTypeRegister writes the values in kColumns according to this list.
bool isBlob(const QString& type) {
    static const QStringList blobs = {
        QStringLiteral("ByteString"), QStringLiteral("Blob"),      QStringLiteral("Memo"),
        QStringLiteral("WideMemo"),   QStringLiteral("XML"),       QStringLiteral("HBlob"),
        QStringLiteral("HMemo"),      QStringLiteral("WideHMemo"), QStringLiteral("HBFile")};
    return blobs.contains(type);
}

// Builds a register with one column per kColumns entry, named after its type in lower case. It has
// three rows: the first values, the second values and an empty Original, which holds only NULLs.
QByteArray everyTypeRegister() {
    QString columns;
    QString rows[2];
    for (const TypedColumn& c : kColumns) {
        const QString type = QLatin1String(c.type);
        columns += column(type.toLower(), type);
        for (int r = 0; r < 2; ++r) {
            const QString value = QString::fromUtf8(r == 0 ? c.first : c.second);
            // Object gets no value in either row, so its column is NULL in every row, although it
            // is still declared.
            if (type == QLatin1String("Object")) {
                continue;
            }
            if (isBlob(type)) {
                rows[r] += QStringLiteral("<%1><![CDATA[%2]]></%1>").arg(type.toLower(), value);
            } else {
                // Attributes are prepended and blob elements appended, so every attribute comes
                // before the first '<'. This is what lets row split the text there.
                rows[r].prepend(QStringLiteral(" %1=\"%2\"").arg(type.toLower(), value));
            }
        }
    }
    const auto row = [](const QString& content) {
        // The first '<' marks where the blob elements start. With no blob elements, the whole text
        // becomes attributes.
        const qsizetype blobs = content.indexOf(QLatin1Char('<'));
        const QString attributes = blobs < 0 ? content : content.left(blobs);
        const QString elements = blobs < 0 ? QString() : content.mid(blobs);
        return QStringLiteral("<Row><Original%1>%2</Original></Row>").arg(attributes, elements);
    };
    return registerDocument(columns, row(rows[0]) + row(rows[1]) + QStringLiteral("<Row><Original/></Row>"));
}

} // namespace

TEST(CliRegister, EveryValueTheDumpPrintsIsFoundAgain) {
    korekta::text::applyProcessFormats();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("every.xml"));
    korekta::test::writeFile(file, everyTypeRegister());
    const auto dump = runCli({QStringLiteral("register-dump"), file});
    ASSERT_EQ(dump.status, 0) << dump.err.toStdString();
    // The output ends with a newline, so the last piece of the split is empty. The header plus
    // three rows gives 4 lines.
    QStringList lines = dump.out.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.takeLast(), QString());
    ASSERT_EQ(lines.size(), 4);
    const QStringList names = lines[0].split(QLatin1Char('\t'));
    ASSERT_EQ(names.size(), qsizetype(std::size(kColumns)));
    // No value may print as infinity, for example Single's 3.4028235E38 or Double's
    // 1.7976931348623157E308.
    EXPECT_FALSE(dump.out.contains(QStringLiteral("inf"))) << dump.out.toStdString();
    for (int row = 1; row <= 2; ++row) {
        const QStringList values = lines[row].split(QLatin1Char('\t'));
        ASSERT_EQ(values.size(), names.size());
        for (qsizetype c = 0; c < names.size(); ++c) {
            SCOPED_TRACE(names[c].toStdString() + " = " + values[c].toStdString());
            // Every printed value is searched for again under its own column. The row line after
            // "found" must show the same text at position c.
            const auto found = runCli({QStringLiteral("register-find"), file, names[c], values[c]});
            ASSERT_EQ(found.status, 0) << found.out.toStdString() << found.err.toStdString();
            const QStringList foundLines = found.out.split(QLatin1Char('\n'));
            ASSERT_GE(foundLines.size(), 2);
            EXPECT_EQ(foundLines[1].split(QLatin1Char('\t')).value(c), values[c]);
        }
    }
    // NULL: "\N" finds the first row whose value is NULL.
    const auto null = runCli({QStringLiteral("register-find"), file, QStringLiteral("int32"), QStringLiteral("\\N")});
    EXPECT_EQ(null.status, 0);
    // int32 is NULL only in the third row, index 2, so "\N" finds that row.
    EXPECT_TRUE(null.out.startsWith(QStringLiteral("found 2\n"))) << null.out.toStdString();
}

TEST(CliRegister, UsageAndTheClosedTable) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("r.xml"));
    // A register with one AnsiString column, ip, of size 15, and one row.
    korekta::test::writeFile(file, registerDocument(column(QStringLiteral("ip"), QStringLiteral("AnsiString"), 15),
                                                    QStringLiteral("<Row><Original ip=\"10.0.0.1\"/></Row>")));
    const QString ip = QStringLiteral("10.0.0.1");
    struct Case {
        QStringList args;
        int status;
    };
    // The cases are: too few values; more values than names; a name list of only ';'; a trailing
    // ';', which is accepted; the same name twice with two values; and no match.
    const Case cases[] = {
        {{QStringLiteral("register-find"), file, QStringLiteral("ip")}, 2},
        {{QStringLiteral("register-find"), file, QStringLiteral("ip"), ip, ip}, 2},
        {{QStringLiteral("register-find"), file, QStringLiteral(";"), ip}, 2},
        {{QStringLiteral("register-find"), file, QStringLiteral("ip;"), ip}, 0},
        {{QStringLiteral("register-find"), file, QStringLiteral("ip;ip"), ip, ip}, 0},
        {{QStringLiteral("register-find"), file, QStringLiteral("ip"), QStringLiteral("10.0.0.2")}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(runCli(c.args).status, c.status);
    }
    const QString empty = dir.filePath(QStringLiteral("empty.xml"));
    // A Manager document with no tables. Both commands fail with status 1 and the closed-dataset
    // message.
    korekta::test::writeFile(empty, "<Manager><TableList/><RelationList/></Manager>");
    for (const QStringList& args : {QStringList{QStringLiteral("register-dump"), empty},
                                    QStringList{QStringLiteral("register-find"), empty, QStringLiteral("ip"), ip}}) {
        const auto run = runCli(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, QStringLiteral("MTab_: Cannot perform this operation on a closed dataset\n"));
    }
}
