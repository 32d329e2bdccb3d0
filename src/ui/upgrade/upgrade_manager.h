#pragma once

// TUnvFUpgr: the upgrade manager's window "  UPGRADE MANAGER*" and its
// operations. The operations move program packages through the process-wide
// transfer and compression windows with the built-in account; the window
// offers one button for each direction.

#include "core/ftp/account.h"
#include "core/upgrade/package_service.h"

#include <QWidget>
#include <memory>

class QLabel;
class QToolButton;

namespace korekta::upgrade {

class TUnvFUpgr final : public QWidget {
    Q_OBJECT

public:
    explicit TUnvFUpgr(QWidget* parent = nullptr);
    ~TUnvFUpgr() override;

    // The services and the stored account texts it works with.
    void setServices(ftp::TransferService& transfer, compress::CompressionService& compression,
                     const ftp::StoredAccount& account);

    // With the built-in account.
    bool doFTP_RB(const QString& PlkL, const QString& KatF, QString& PlikF);
    bool zFTP_RB(const QString& PlkF, QString& PlikL);
    bool zFTP_RBArc(const QString& PlkF, const QString& KatL, QString& PlikL);
    void ListzFTP_RB(const QString& KatF, QStringList& Lx);

    // The button handlers: the package of the executable that KOREKTA_RAMPLO_EXE
    // names (else "C:\Ramplo\Ramplo.exe") to "//Upgrade/Ramplo/", and back.
    void doFTPClick();
    void zFTPClick();
    static QString ramploExecutable();

    QLabel* TitleLabel = nullptr;
    QToolButton* doFTP = nullptr;
    QToolButton* zFTP = nullptr;

private:
    PackageService& packages();

    std::unique_ptr<PackageService> packages_;
};

} // namespace korekta::upgrade
