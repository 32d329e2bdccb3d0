// Loads a register the way the main window does and runs the four lookups of
// one status refresh (the address, then each program at that address).
// Prints the best load time of several runs and the time of one refresh.

#include "core/register/field_text.h"
#include "core/register/mem_table.h"
#include "core/text/format_settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QVariantList>
#include <algorithm>
#include <cstdio>
#include <limits>

int main(int argc, char** argv) {
    korekta::text::applyProcessFormats();
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: register_bench FILE ADDRESS [LOADS [REFRESHES]]\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString address = QString::fromLocal8Bit(argv[2]);
    const int loads = argc > 3 ? std::atoi(argv[3]) : 5;
    korekta::reg::TMemTable table;
    qint64 bestLoadNs = std::numeric_limits<qint64>::max();
    for (int i = 0; i < loads; ++i) {
        QElapsedTimer t;
        t.start();
        table.Close();
        table.LoadFromFile(path, korekta::reg::StorageFormat::sfXML);
        table.Open();
        bestLoadNs = std::min(bestLoadNs, t.nsecsElapsed());
    }
    const QString programs[] = {QStringLiteral("RARIROROR ER"), QStringLiteral("DEZURIREV OZ"),
                                QStringLiteral("ZURUZAVIR UV")};
    const int kRefreshes = argc > 4 ? std::max(0, std::atoi(argv[4])) : 20;
    int found = 0;
    QElapsedTimer t;
    t.start();
    for (int r = 0; r < kRefreshes; ++r) {
        if (table.Locate(QStringLiteral("ip"), address)) {
            for (const QString& p : programs) {
                if (table.Locate(QStringLiteral("sys;ip"), QVariantList{p, address})) {
                    found += korekta::reg::FieldText(table, QStringLiteral("sexe")).isEmpty() ? 0 : 1;
                }
            }
        }
    }
    const double refreshMs = kRefreshes > 0 ? double(t.nsecsElapsed()) / kRefreshes / 1e6 : 0.0;
    std::printf("rows %d\nload_ms %.1f\nrefresh_ms %.3f\nfound %d\n", table.RecordCount(), double(bestLoadNs) / 1e6,
                refreshMs, kRefreshes > 0 ? found / kRefreshes : 0);
    return 0;
}
