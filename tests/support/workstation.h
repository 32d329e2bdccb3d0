#pragma once

// A workstation for the main job's tests: a connection register with chosen
// rows, executables with chosen dates, programs running under chosen names.

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <array>
#include <gtest/gtest.h>
#include <utime.h>
#include <vector>

namespace korekta::test {

// The register names of the three slots.
inline const std::array<QString, 3> kSys = {QStringLiteral("RARIROROR ER"), QStringLiteral("DEZURIREV OZ"),
                                            QStringLiteral("ZURUZAVIR UV")};

inline void setDate(const QString& path, const QDateTime& when) {
    const utimbuf times{when.toSecsSinceEpoch(), when.toSecsSinceEpoch()};
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

// A native absolute path as the register writes it: drive C: and "/".
inline QString registerPath(const QString& native) {
    return QStringLiteral("C:") + native;
}
// The same as the window keeps it, with "\".
inline QString windowsPath(const QString& native) {
    return QStringLiteral("C:") + QString(native).replace(u'/', u'\\');
}

struct Row {
    QString ip;
    QString sys;
    QString sexe;
};

// A connection register with these rows, in the dataset XML format.
inline QByteArray registerXml(const std::vector<Row>& rows) {
    QString body;
    int id = 51400;
    for (const Row& r : rows) {
        body += QStringLiteral(
                    "<Row RowID=\"%1\"><Original id=\"%2\" ip=\"%3\" sys=\"%4\" sexe=\"%5\" opc=\"CONNECT\"/></Row>")
                    .arg(id - 51400)
                    .arg(id)
                    .arg(r.ip, r.sys, r.sexe);
        ++id;
    }
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?><FDBS Version=\"15\"><Manager><TableList>"
               "<Table Name=\"CONC0000\"><ColumnList>"
               "<Column Name=\"id\" DataType=\"Int32\"/><Column Name=\"ip\" DataType=\"AnsiString\" Size=\"15\"/>"
               "<Column Name=\"sys\" DataType=\"AnsiString\" Size=\"20\"/>"
               "<Column Name=\"sexe\" DataType=\"AnsiString\" Size=\"250\"/>"
               "<Column Name=\"opc\" DataType=\"AnsiString\" Size=\"10\"/></ColumnList>"
               "<ConstraintList/><ViewList/><RowList>%1</RowList></Table></TableList><RelationList/>"
               "</Manager></FDBS>")
        .arg(body)
        .toUtf8();
}

// The date of an old build: before the cut-off date.
inline const QDateTime kOldBuildDate{QDate(2020, 11, 3), QTime(10, 0)};

// Three executables below `folder`, "Prog<n>/p<n>.exe" as native paths, each
// reading "old build <n>" and last written on kOldBuildDate.
inline void makeOldExecutables(const QString& folder, std::array<QString, 3>& exe) {
    for (int slot = 0; slot < 3; ++slot) {
        exe[slot] = folder + QStringLiteral("/Prog%1/p%1.exe").arg(slot);
        QDir().mkpath(folder + QStringLiteral("/Prog%1").arg(slot));
        QFile f(exe[slot]);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << exe[slot].toStdString();
        f.write("old build " + QByteArray::number(slot));
        f.close();
        setDate(exe[slot], kOldBuildDate);
    }
}

// The server's folder of the register and the builds, "//Upgrade/Velmar/",
// made below the served root.
inline QString makeVelmarFolder(const QString& serverRoot) {
    const QString velmar = serverRoot + QStringLiteral("/Upgrade/Velmar");
    QDir().mkpath(velmar);
    return velmar;
}

// A copy of a small program started under an executable's name.
class Running {
public:
    explicit Running(const QString& nativeExe) {
        QFile::remove(nativeExe);
        QFile::copy(QStringLiteral("/bin/sleep"), nativeExe);
        QFile::setPermissions(nativeExe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        process_.start(nativeExe, {QStringLiteral("60")});
        process_.waitForStarted(10000);
    }
    ~Running() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    QProcess process_;
};

} // namespace korekta::test
