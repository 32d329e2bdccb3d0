// One RefreshStatus of the main window on a large register with many extra
// processes running: the address's rows stand last, the worst case of the
// scans. Prints the median and the worst of 50 refreshes.

#include "core/probes/probes.h"
#include "core/text/format_settings.h"
#include "support/sleepers.h"
#include "ui/correction/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: refresh_bench REGISTER [EXTRA_PROCESSES]\n");
        return 2;
    }
    const int extra = argc > 2 ? std::atoi(argv[2]) : 500;
    std::optional<korekta::bench::Sleepers> sleepers(std::in_place, extra);
    korekta::correction::TForm64 form;
    form.MTab_.LoadFromFile(QString::fromLocal8Bit(argv[1]), korekta::reg::StorageFormat::sfXML);
    std::vector<double> ms;
    for (int r = 0; r < 50; ++r) {
        QElapsedTimer t;
        t.start();
        form.RefreshStatus();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const std::size_t extraProcesses = sleepers->count();
    sleepers.reset();
    std::sort(ms.begin(), ms.end());
    std::printf("rows %d, extra processes %zu, slots present %d/%d/%d\n", form.MTab_.RecordCount(), extraProcesses,
                int(form.isProd), int(form.isMang), int(form.isRejs));
    std::printf("RefreshStatus median %.2f ms, worst %.2f ms\n", ms[ms.size() / 2], ms.back());
    return 0;
}
