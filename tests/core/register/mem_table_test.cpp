/*
 * Tests TMemTable on register documents in XML: locating rows by one or more fields joined with
 * ";", reading fields as text through FieldText, which rows are visible, and how keys are
 * converted before comparing. It also covers errors on a closed table or unknown fields, and which
 * table of a document is shown. The fixture writes each document to CONC.xml in a temporary
 * folder, loads it as XML and opens the table. row builds one Row element whose Original element
 * carries the values.
 */
#include "core/register/datastore_error.h"
#include "core/register/field_text.h"
#include "core/register/mem_table.h"
#include "register_fixture.h"

#include <QFile>
#include <QTemporaryDir>

using namespace korekta;
using namespace korekta::reg;
using test::column;
using test::registerDocument;

namespace {

// The sizes matter for keys: ip holds 15 characters, so a longer key is cut to 15 before it is
// compared.
const QString kColumns = column(QStringLiteral("id"), QStringLiteral("Int32")) +
                         column(QStringLiteral("ip"), QStringLiteral("AnsiString"), 15) +
                         column(QStringLiteral("sys"), QStringLiteral("AnsiString"), 12) +
                         column(QStringLiteral("sexe"), QStringLiteral("AnsiString"), 250) +
                         column(QStringLiteral("opc"), QStringLiteral("AnsiString"), 10);

QString row(const QString& attributes, const QString& state = {}) {
    // %1 takes the state and %2 the attributes, so row(a) gives "<Row ><Original a/></Row>" with
    // an empty state.
    return QStringLiteral("<Row %1><Original %2/></Row>").arg(state, attributes);
}

// Writes a register into a temporary folder and loads it into a table.
class RegisterTable : public ::testing::Test {
protected:
    // An ASSERT here leaves only this helper, not the test, which goes on with whatever table is
    // loaded.
    void load(const QByteArray& document) {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("CONC.xml"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(document);
        f.close();
        table.LoadFromFile(path, StorageFormat::sfXML);
        table.Open();
    }
    void loadRows(const QString& rows, const QString& columns = kColumns) { load(registerDocument(columns, rows)); }

    bool findProgram(const QString& sys, const QString& ip) {
        // The field list and the values are in the same order: sys first, then ip.
        return table.Locate(QStringLiteral("sys;ip"), QVariantList{sys, ip});
    }
    QString sexe() const { return reg::FieldText(table, QStringLiteral("sexe")); }

    QTemporaryDir dir;
    QString path;
    TMemTable table;
};

} // namespace

TEST_F(RegisterTable, ProgramLookupsOfARefresh) {
    loadRows(row(QStringLiteral("id=\"1\" ip=\"10.0.0.5\" sys=\"RARIROROR ER\" sexe=\"C:/Prod/Prod.exe\"")) +
             row(QStringLiteral("id=\"2\" ip=\"10.0.0.5\" sys=\"DEZURIREV OZ\" sexe=\"C:\\Mang.exe\"")) +
             row(QStringLiteral("id=\"3\" ip=\"10.0.0.6\" sys=\"ZURUZAVIR UV\" sexe=\"D:\\Rejs.exe\"")));
    EXPECT_TRUE(table.Active());
    // Rows are counted from 0, and the first row is current after Open.
    EXPECT_EQ(table.RecNo(), 0);
    EXPECT_TRUE(table.Locate(QStringLiteral("ip"), QStringLiteral("10.0.0.5")));
    EXPECT_TRUE(findProgram(QStringLiteral("DEZURIREV OZ"), QStringLiteral("10.0.0.5")));
    EXPECT_EQ(sexe(), QStringLiteral("C:\\Mang.exe"));
    // Field names are found in any case: "ID" reads column id.
    EXPECT_EQ(reg::FieldText(table, QStringLiteral("ID")), QStringLiteral("2"));
    EXPECT_FALSE(findProgram(QStringLiteral("ZURUZAVIR UV"), QStringLiteral("10.0.0.5")));
    // A failed lookup leaves the earlier row current.
    EXPECT_EQ(sexe(), QStringLiteral("C:\\Mang.exe"));
    // The row found by the earlier lookup, the second, is still current.
    EXPECT_EQ(table.RecNo(), 1);
}

TEST_F(RegisterTable, OnlyVisibleRowsAreFound) {
    // A Deleted row is hidden, and a Modified row is seen with its Current values, not its
    // Original ones, so four rows give a RecordCount of 3.
    loadRows(row(QStringLiteral("ip=\"1.1.1.1\" sexe=\"deleted\""), QStringLiteral("RowState=\"Deleted\"")) +
             QStringLiteral("<Row RowState=\"Modified\"><Original ip=\"2.2.2.2\" sexe=\"old\"/>"
                            "<Current ip=\"3.3.3.3\" sexe=\"new\"/></Row>") +
             row(QStringLiteral("ip=\"4.4.4.4\" sexe=\"first\"")) +
             row(QStringLiteral("ip=\"4.4.4.4\" sexe=\"second\"")));
    EXPECT_EQ(table.RecordCount(), 3);
    EXPECT_FALSE(table.Locate(QStringLiteral("ip"), QStringLiteral("1.1.1.1")));
    EXPECT_FALSE(table.Locate(QStringLiteral("ip"), QStringLiteral("2.2.2.2")));
    EXPECT_TRUE(table.Locate(QStringLiteral("ip"), QStringLiteral("3.3.3.3")));
    EXPECT_EQ(sexe(), QStringLiteral("new"));
    EXPECT_TRUE(table.Locate(QStringLiteral("IP"), QStringLiteral("4.4.4.4")));
    // Of two rows with the same ip, the one earlier in the file is found.
    EXPECT_EQ(sexe(), QStringLiteral("first"));
}

TEST_F(RegisterTable, KeyRules) {
    loadRows(row(QStringLiteral("ip=\"10.0.0.5 \" sys=\"rarIROROR ER\" sexe=\"a\"")) +
             row(QStringLiteral("sys=\"X\" sexe=\"null ip\"")) + row(QStringLiteral("ip=\"\" sexe=\"empty ip\"")) +
             row(QStringLiteral("ip=\"123456789012345\" sexe=\"prefix\"")) +
             row(QStringLiteral("ip=\"Łódź?\" sys=\"\" sexe=\"polish\"")));
    const struct {
        QVariant key;
        const char* found; // sexe of the row found, nullptr: none
    } cases[] = {
        {QStringLiteral("10.0.0.5"), nullptr}, // trailing blank in the file counts
        {QStringLiteral("10.0.0.5 "), "a"},
        {QString(), "empty ip"},                           // empty text, never NULL
        {QStringLiteral("1234567890123456789"), "prefix"}, // cut to Size 15
        {QStringLiteral("Łódź\u0416"), "polish"},          // through the code page: Ж becomes '?'
    };
    for (const auto& c : cases) {
        const bool found = table.Locate(QStringLiteral("ip"), c.key);
        EXPECT_EQ(found, c.found != nullptr) << c.key.toString().toStdString();
        // Checks the row only when one was found, so a missing row does not also fail the text
        // comparison.
        if (found && c.found != nullptr) {
            EXPECT_EQ(sexe(), QLatin1String(c.found));
        }
    }
    // Values are compared with case: the stored sys differs from the key only in case and is not
    // found.
    EXPECT_FALSE(table.Locate(QStringLiteral("sys"), QStringLiteral("RARIROROR ER")));
    // No row has an id, so a NULL key finds a row.
    EXPECT_TRUE(table.Locate(QStringLiteral("id"), QVariant())); // NULL finds NULL
    // A single key field with an array value takes its first element.
    EXPECT_TRUE(table.Locate(QStringLiteral("ip"), QVariantList{QString(), QStringLiteral("x")}));
    EXPECT_EQ(sexe(), QStringLiteral("empty ip"));
}

TEST_F(RegisterTable, FieldTexts) {
    const QString columns =
        kColumns + column(QStringLiteral("fix"), QStringLiteral("AnsiString"), 8, QStringLiteral("FixedLen=\"True\"")) +
        column(QStringLiteral("ok"), QStringLiteral("Boolean")) + column(QStringLiteral("d"), QStringLiteral("Date")) +
        column(QStringLiteral("w"), QStringLiteral("WideString"), 10) +
        column(QStringLiteral("f"), QStringLiteral("Double"));
    // Shows each column type's text form. The fixed-length "ab  " loses its blanks, Boolean "true"
    // reads "True", and the Date "20210516" reads "2021-05-16". The WideString keeps its trailing
    // blank, and a missing attribute and an empty one both read as empty text.
    loadRows(row(QStringLiteral("id=\"7\" ip=\"a\" fix=\"ab  \" ok=\"true\" d=\"20210516\" w=\"Ж \" "
                                "sexe=\"\" f=\"0.5\"")),
             columns);
    const struct {
        const char* field;
        QString text;
    } cases[] = {
        {"id", QStringLiteral("7")},
        {"ip", QStringLiteral("a")},
        {"fix", QStringLiteral("ab")},
        {"ok", QStringLiteral("True")},
        {"d", QStringLiteral("2021-05-16")},
        {"w", QStringLiteral("Ж ")},
        {"sys", QString()},
        {"sexe", QString()},
        {"f", QStringLiteral("0.5")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reg::FieldText(table, QLatin1String(c.field)), c.text) << c.field;
    }
    // The key loses its trailing blanks; the stored value is compared as it stands.
    EXPECT_FALSE(table.Locate(QStringLiteral("fix"), QStringLiteral("ab  ")));
    // Doubles match within a small tolerance: a value 1e-14 away is found, one 1e-10 away is not.
    EXPECT_TRUE(table.Locate(QStringLiteral("f"), QStringLiteral("0.50000000000001")));
    EXPECT_FALSE(table.Locate(QStringLiteral("f"), QStringLiteral("0.5000000001")));
    // A Boolean field is keyed by its text "True".
    EXPECT_TRUE(table.Locate(QStringLiteral("id;ok"), QVariantList{QStringLiteral("7"), QStringLiteral("True")}));
    loadRows(row(QStringLiteral("fix=\"ab\"")), columns);
    // After a reload with "ab" stored, a key with three trailing blanks still finds it, since the
    // key's blanks are dropped.
    EXPECT_TRUE(table.Locate(QStringLiteral("fix"), QStringLiteral("ab   ")));
}

TEST_F(RegisterTable, Errors) {
    loadRows(row(QStringLiteral("ip=\"1\"")));
    try {
        // An unknown field name ends in an Error with this message; an unknown column in a Locate
        // list gives the DataStore message naming it.
        reg::FieldText(table, QStringLiteral("sexe2"));
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("MTab_: Field 'sexe2' not found"));
    }
    try {
        table.Locate(QStringLiteral("sys;host"), QVariantList{QStringLiteral("a"), QStringLiteral("b")});
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("[DataStore][Stan][Eval]-100. Column or function [host] is not found"));
    }
    // Closing twice is allowed; afterwards Locate and FieldText both throw.
    table.Close();
    table.Close();
    try {
        table.Locate(QStringLiteral("ip"), QStringLiteral("1"));
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("MTab_: Cannot perform this operation on a closed dataset"));
    }
    EXPECT_THROW(reg::FieldText(table, QStringLiteral("ip")), Error);
}

TEST_F(RegisterTable, AFailedLoadLeavesTheTableClosed) {
    loadRows(row(QStringLiteral("ip=\"1\"")));
    ASSERT_TRUE(table.Active());
    // This document fails to load with EDataStoreException, and the table that was open before is
    // left closed.
    EXPECT_THROW(load("<Manager><TableList/></Manager>"), EDataStoreException);
    EXPECT_FALSE(table.Active());
    EXPECT_THROW(table.Locate(QStringLiteral("ip"), QStringLiteral("1")), Error);
    // Open after a failed load leaves the table inactive.
    table.Open(); // nothing to show
    EXPECT_FALSE(table.Active());
    // LoadFromFile with the format left out also throws for a missing file.
    EXPECT_THROW(table.LoadFromFile(dir.filePath(QStringLiteral("missing.xml"))), Error);
    EXPECT_FALSE(table.Active());
}

TEST_F(RegisterTable, TheShownTable) {
    // Each table's one row has ip set to the table's name, so FieldText of ip tells which table's
    // rows are shown.
    const QString tableTemplate =
        QStringLiteral("<Table Name=\"%1\" %2><ColumnList>%3</ColumnList><ConstraintList/>"
                       "<ViewList/><RowList><Row><Original ip=\"%1\"/></Row></RowList></Table>");
    const QString ip = column(QStringLiteral("ip"), QStringLiteral("AnsiString"), 15);
    // Wraps the table and relation elements in the FDBS and Manager elements of a register
    // document.
    const auto document = [&](const QString& tables, const QString& relations) {
        return QStringLiteral("<FDBS Version=\"15\"><Manager><TableList>%1</TableList><RelationList>%2</RelationList>"
                              "</Manager></FDBS>")
            .arg(tables, relations)
            .toUtf8();
    };
    // The parent of a relation is shown over its child. Without relations the first table is
    // shown, unless another table carries a SourceID attribute; a SourceID on the first table
    // keeps it shown.
    const struct {
        QString tables;
        QString relations;
        const char* shown;
    } cases[] = {
        {tableTemplate.arg(QStringLiteral("A"), QString(), ip) + tableTemplate.arg(QStringLiteral("B"), QString(), ip),
         QStringLiteral("<Relation ChildTable=\"A\" ParentTable=\"B\"/>"), "B"},
        {tableTemplate.arg(QStringLiteral("A"), QString(), ip) + tableTemplate.arg(QStringLiteral("B"), QString(), ip),
         QString(), "A"},
        {tableTemplate.arg(QStringLiteral("A"), QString(), ip) +
             tableTemplate.arg(QStringLiteral("B"), QStringLiteral("SourceID=\"5\""), ip),
         QString(), "B"},
        {tableTemplate.arg(QStringLiteral("A"), QStringLiteral("SourceID=\"999\""), ip) +
             tableTemplate.arg(QStringLiteral("B"), QString(), ip),
         QString(), "A"},
    };
    for (const auto& c : cases) {
        load(document(c.tables, c.relations));
        ASSERT_NE(table.ShownTable(), nullptr);
        EXPECT_EQ(table.ShownTable()->name, QLatin1String(c.shown)) << c.relations.toStdString();
        EXPECT_EQ(reg::FieldText(table, QStringLiteral("ip")), QLatin1String(c.shown));
    }
}
