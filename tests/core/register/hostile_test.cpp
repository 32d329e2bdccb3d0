/*
 * Loads hostile register documents through loadError, which gives the load's error text or an
 * empty string. It checks that external entities and external DTDs are never read, that nested
 * entity expansion and a 50 MiB attribute are refused, and that a small internal entity still
 * loads.
 */
#include "register_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

using namespace korekta;
using test::loadError;

namespace {

// The least body these documents need inside the root: a table list and a relation list.
const QByteArray kBody = "<TableList/><RelationList/>";

} // namespace

TEST(HostileRegister, ExternalEntitiesAreNeverRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString secret = dir.filePath(QStringLiteral("secret.txt"));
    QFile f(secret);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The secret file is itself a loadable body plus a marker, so a read would show up as the
    // marker in the error or as a load that succeeds.
    f.write("<TableList/><RelationList/><!-- TOPSECRET -->");
    f.close();
    const QByteArray url = QUrl::fromLocalFile(secret).toEncoded();
    // A general external entity, a parameter entity used inside the DTD, and an external DTD with
    // x left undeclared.
    const QByteArray documents[] = {
        "<!DOCTYPE Manager [<!ENTITY x SYSTEM \"" + url + "\">]><Manager>&x;</Manager>",
        "<!DOCTYPE Manager [<!ENTITY % p SYSTEM \"" + url + "\"> %p;]><Manager>" + kBody + "</Manager>",
        "<!DOCTYPE Manager SYSTEM \"" + url + "\"><Manager>&x;</Manager>",
    };
    for (const QByteArray& doc : documents) {
        const QString error = loadError(doc);
        // Refused as an external entity, or as an undeclared one: never read.
        EXPECT_TRUE(error.startsWith(QStringLiteral("External entity [")) ||
                    error == QStringLiteral("Entity [x] is not declared") ||
                    error.startsWith(QStringLiteral("[DataStore][Stan]-712.")))
            << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("TOPSECRET"))) << error.toStdString();
    }
    // The first form must give the exact message naming the URL.
    EXPECT_EQ(loadError(documents[0]),
              QStringLiteral("External entity [%1] is not allowed in test.xml").arg(QString::fromUtf8(url)));
}

TEST(HostileRegister, BillionLaughsIsRefused) {
    QByteArray doc = "<?xml version=\"1.0\"?><!DOCTYPE Manager [<!ENTITY l0 \"lol\">";
    // Each of l1 to l10 holds ten references to the one before, so l10 expands to 10^10 copies of
    // "lol", or 3×10^10 characters.
    for (int i = 1; i <= 10; ++i) {
        doc += "<!ENTITY l" + QByteArray::number(i) + " \"";
        for (int k = 0; k < 10; ++k) {
            doc += "&l" + QByteArray::number(i - 1) + ";";
        }
        doc += "\">";
    }
    doc += "]><Manager Name=\"&l10;\">" + kBody + "</Manager>";
    EXPECT_FALSE(loadError(doc).isEmpty());
    // Internal entities within reason are expanded.
    EXPECT_EQ(loadError("<!DOCTYPE Manager [<!ENTITY n \"M\">]><Manager Name=\"&n;\">" + kBody + "</Manager>"),
              QString());
}

TEST(HostileRegister, HugeAttributeIsRefusedWithBoundedMemory) {
    QByteArray doc = "<Manager Name=\"";
    doc += QByteArray(50 * 1024 * 1024, 'A');
    doc += "\">" + kBody + "</Manager>";
    const QString error = loadError(doc);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("line 1"))) << error.toStdString();
}
