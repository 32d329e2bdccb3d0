#pragma once

// A view of the transfer service that shows nothing, for tests that run the
// service without its window (the compression service has its own in core).

#include "core/ftp/transfer_service.h"

namespace korekta::test {

class SilentTransferView final : public ftp::TransferView {
public:
    void showTransfer() override {}
    void closeTransfer() override {}
    void showPaths(const QString&, const QString&) override {}
    void setGaugeMaximum(std::int32_t) override {}
    void setGaugePosition(std::int32_t) override {}
    void processPendingEvents() override {}
};

} // namespace korekta::test
