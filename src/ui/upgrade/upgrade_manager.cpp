/*
 * Builds the upgrade manager window and forwards its package operations to a PackageService
 * created by setServices. Every operation goes through packages(), which throws until setServices
 * has run. One button sends the configured executable's package to a fixed server folder, the
 * other fetches a fixed cabinet back. Each names the result in a message only on success.
 */
#include "ui/upgrade/upgrade_manager.h"

#include "core/text/dialogs.h"
#include "core/text/errors.h"
#include "ui/dialogs/error_boundary.h"
#include "ui/dialogs/window_placement.h"

#include <QLabel>
#include <QToolButton>

namespace korekta::upgrade {

// Styled by hand rather than with styleProgressWindow: it uses its own font and sets no text
// colour.
TUnvFUpgr::TUnvFUpgr(QWidget* parent) : QWidget(parent, Qt::Dialog) {
    setObjectName(QStringLiteral("UnvFUpgr"));
    setWindowTitle(QStringLiteral("  UPGRADE MANAGER*"));
    setFixedSize(260, 104);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(240, 240, 240));
    setPalette(pal);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    setFont(font);

    TitleLabel = new QLabel(QStringLiteral("INSTALACJA NA FTP"), this);
    QFont titleFont(QStringLiteral("Tahoma"));
    titleFont.setPointSize(10);
    titleFont.setBold(true);
    TitleLabel->setFont(titleFont);
    QPalette grey = TitleLabel->palette();
    grey.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    TitleLabel->setPalette(grey);
    TitleLabel->setGeometry(32, 8, 128, 18);

    const auto button = [this](const QString& text, const QRect& geometry) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setAutoRaise(true);
        b->setGeometry(geometry);
        return b;
    };
    doFTP = button(QStringLiteral("do FTP"), QRect(152, 38, 87, 21));
    zFTP = button(QStringLiteral("z FTP"), QRect(152, 65, 87, 19));
    // Each click runs its handler inside dialogs::guarded.
    connect(doFTP, &QToolButton::clicked, this, [this] { dialogs::guarded([this] { doFTPClick(); }); });
    connect(zFTP, &QToolButton::clicked, this, [this] { dialogs::guarded([this] { zFTPClick(); }); });
}

TUnvFUpgr::~TUnvFUpgr() = default;

// A later call replaces the earlier PackageService; the account is passed on through
// ftp::giveStoredAccount.
void TUnvFUpgr::setServices(ftp::TransferService& transfer, compress::CompressionService& compression,
                            const ftp::StoredAccount& account) {
    packages_ = std::make_unique<PackageService>(transfer, compression, ftp::giveStoredAccount(account));
}

PackageService& TUnvFUpgr::packages() {
    if (!packages_) {
        throw Error(QStringLiteral("No transfer and compression services"));
    }
    return *packages_;
}

bool TUnvFUpgr::doFTP_RB(const QString& PlkL, const QString& KatF, QString& PlikF) {
    return packages().WyslijToFtp(PlkL, KatF, PlikF);
}

bool TUnvFUpgr::zFTP_RB(const QString& PlkF, QString& PlikL) {
    // Passes an empty local folder, where zFTP_RBArc passes KatL.
    return packages().PobierzFromFtp(PlkF, QString(), PlikL);
}

bool TUnvFUpgr::zFTP_RBArc(const QString& PlkF, const QString& KatL, QString& PlikL) {
    return packages().PobierzFromFtp(PlkF, KatL, PlikL);
}

void TUnvFUpgr::ListzFTP_RB(const QString& KatF, QStringList& Lx) {
    packages().PobListFromFtp(KatF, Lx);
}

// qEnvironmentVariable returns an empty string when the variable is unset, so unset and empty both
// fall back to the default.
QString TUnvFUpgr::ramploExecutable() {
    const QString configured = qEnvironmentVariable("KOREKTA_RAMPLO_EXE");
    return configured.isEmpty() ? QStringLiteral("C:\\Ramplo\\Ramplo.exe") : configured;
}

void TUnvFUpgr::doFTPClick() {
    QString sent;
    if (doFTP_RB(ramploExecutable(), QStringLiteral("//Upgrade/Ramplo/"), sent)) {
        text::ShowPlainMessage(sent); // only a package that went out is named
    }
}

void TUnvFUpgr::zFTPClick() {
    QString fetched;
    // The server path is fixed; whatever PobierzFromFtp puts in fetched is shown only when it
    // reports success.
    if (zFTP_RB(QStringLiteral("//Upgrade/Ramplo/Ramplo.cab"), fetched)) {
        text::ShowPlainMessage(fetched);
    }
}

} // namespace korekta::upgrade
