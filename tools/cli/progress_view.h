#pragma once

// The transfer service's view on a terminal: the gauge's percentage, the
// local path and the FTP path (the window's left and right label) as one
// progress line on stderr, rewritten in place on a
// terminal and one line per change otherwise. The gauge keeps the window's
// rules, so the line moves exactly when the window's bar would.

#include "core/ftp/gauge_model.h"
#include "core/ftp/transfer_service.h"

#include <cstdio>

namespace korekta::cli {

class ProgressView final : public ftp::TransferView {
public:
    // `enabled` false: a view that shows nothing.
    ProgressView(std::FILE* to, bool enabled);

    void showTransfer() override {}
    void closeTransfer() override;
    void showPaths(const QString& local, const QString& remote) override;
    void setGaugeMaximum(std::int32_t value) override;
    void setGaugePosition(std::int32_t value) override;
    void processPendingEvents() override {}

private:
    void print();

    std::FILE* to_;
    bool enabled_;
    bool inPlace_; // a terminal: the line is rewritten with a carriage return
    bool lineOpen_ = false;
    QString local_ = QStringLiteral("----");
    QString remote_ = QStringLiteral("----");
    ftp::GaugeModel gauge_;
};

} // namespace korekta::cli
