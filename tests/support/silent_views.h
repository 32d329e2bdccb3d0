#pragma once

// Views of the services that show nothing, for tests that run a service
// without its window.

#include "core/compress/compression_service.h"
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

class SilentCompressionView final : public compress::CompressionView {
public:
    void showCompression() override {}
    void closeCompression() override {}
    void setEntryText(const QString&) override {}
    void setRatioText(const QString&) override {}
    void setBarMaximum(std::int32_t) override {}
    void setBarPosition(std::int32_t) override {}
    void processPendingEvents() override {}
};

} // namespace korekta::test
