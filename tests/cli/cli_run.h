#pragma once

// Runs korekta-cli and gives its exit status and output.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace korekta::test {

struct CliRun {
    int status;
    QString out;
    QString err;
};

// -1 and "<did not end>" when it runs past `waitMs`; `env` adds variables.
inline CliRun runCli(const QStringList& args, int waitMs = 30000,
                     const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KOREKTA_CLI_PATH), args);
    if (!p.waitForFinished(waitMs)) {
        p.kill();
        p.waitForFinished();
        return {-1, {}, QStringLiteral("<did not end>")};
    }
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace korekta::test
