// The probe work of one status refresh (three process scans, three file
// searches, one address lookup) with 500 extra sleeping processes running.
// Prints the median and the worst of 50 refreshes.

#include "core/probes/probes.h"
#include "core/text/format_settings.h"
#include "support/sleepers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

int main(int argc, char** argv) {
    korekta::text::applyProcessFormats();
    QCoreApplication app(argc, argv);
    // The first argument sets the number of extra sleepers. Without it 500 are started, and a
    // non-numeric argument gives 0.
    const int extra = argc > 1 ? std::atoi(argv[1]) : 500;
    // Held in an optional so that reset() can stop the sleepers before the totals are printed.
    std::optional<korekta::bench::Sleepers> sleepers(std::in_place, extra);
    // Programs that do not run make every scan walk the whole process list.
    const QString programs[] = {QStringLiteral("ProdSys.exe"), QStringLiteral("ProdMang.exe"),
                                QStringLiteral("ProdRejs.exe")};
    const QString files[] = {QStringLiteral("C:\\usr\\bin\\sleep"), QStringLiteral("C:\\usr\\bin\\bash"),
                             QStringLiteral("C:\\Produkcja\\missing.exe")};
    std::vector<double> ms;
    std::vector<double> scanMs;
    std::vector<double> addressMs;
    // Each of the 50 rounds times one refresh's probe work with its own timer.
    for (int r = 0; r < 50; ++r) {
        QElapsedTimer t;
        t.start();
        (void)korekta::probes::LocalIPAddress();
        // The address lookup is timed from the start of the round, before any scan.
        const qint64 address = t.nsecsElapsed();
        qint64 scans = 0;
        for (int slot = 0; slot < 3; ++slot) {
            const qint64 before = t.nsecsElapsed();
            const bool running = korekta::probes::IsProcessRunning(programs[slot]);
            // Only the process scans are summed here, and the file lookups are left out of this
            // figure.
            scans += t.nsecsElapsed() - before;
            // A file is looked up only for a slot whose program was not found.
            if (!running) {
                std::int32_t size = 0;
                QDateTime date;
                korekta::probes::GetFileSizeAndDate(files[slot], size, date);
            }
        }
        // The whole round in milliseconds: the address lookup, the three scans and any file
        // lookups.
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        scanMs.push_back(double(scans) / 1e6);
        addressMs.push_back(double(address) / 1e6);
    }
    // Takes the vector by value, so the sort works on a copy. With 50 samples it returns index 25,
    // the 26th smallest.
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("median parts: three process scans %.2f ms, address lookup %.2f ms\n", median(scanMs),
                median(addressMs));
    // Read before reset(), after which the optional holds no Sleepers. It can be below the
    // requested number when some spawns failed.
    const std::size_t extraProcesses = sleepers->count();
    // Stops and reaps every sleeper before the final sort and output.
    sleepers.reset();
    // After sorting, the middle element is the median and the last element is the worst round.
    std::sort(ms.begin(), ms.end());
    std::printf("extra processes %zu\nrefresh probes median %.2f ms, worst %.2f ms\n", extraProcesses,
                ms[ms.size() / 2], ms.back());
    return 0;
}
