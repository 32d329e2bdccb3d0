/*
 * Turns the transfer service's path and gauge callbacks into one progress line, reprinted for each
 * new path pair or gauge change that the gauge accepts; closeTransfer ends a line left open in
 * place.
 */
#include "progress_view.h"

#include <unistd.h>

namespace korekta::cli {

ProgressView::ProgressView(std::FILE* to, bool enabled)
    : to_(to), enabled_(enabled), inPlace_(enabled && ::isatty(::fileno(to)) == 1) {
    // The window's gauge before its first transfer.
    gauge_.SetMaxValue(100);
    gauge_.SetProgress(30);
}

void ProgressView::print() {
    if (!enabled_) {
        return;
    }
    const QByteArray line = QStringLiteral("%1% %2  %3").arg(gauge_.PercentDone(), 3).arg(local_, remote_).toUtf8();
    if (inPlace_) {
        // The carriage return goes back to the line's start and the escape clears what is left, so
        // a shorter line leaves no old text behind.
        std::fprintf(to_, "\r%s\033[K", line.constData());
        lineOpen_ = true;
    } else {
        std::fprintf(to_, "%s\n", line.constData());
    }
    std::fflush(to_);
}

void ProgressView::closeTransfer() {
    if (lineOpen_) {
        std::fputc('\n', to_);
        lineOpen_ = false;
    }
}

void ProgressView::showPaths(const QString& local, const QString& remote) {
    local_ = local;
    remote_ = remote;
    print();
}

void ProgressView::setGaugeMaximum(std::int32_t value) {
    // Prints only when the gauge reports that the value changed it.
    if (gauge_.SetMaxValue(value)) {
        print();
    }
}

void ProgressView::setGaugePosition(std::int32_t value) {
    if (gauge_.SetProgress(value)) {
        print();
    }
}

} // namespace korekta::cli
