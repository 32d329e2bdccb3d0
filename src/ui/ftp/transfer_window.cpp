#include "ui/ftp/transfer_window.h"

#include "core/ftp/account.h"
#include "ui/ftp/gauge.h"
#include "platform/files.h"
#include "core/text/dialogs.h"
#include "core/text/errors.h"
#include "core/probes/probes.h"
#include "core/text/text_helpers.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace korekta::ftp {
namespace {

QLabel* pathLabel(QWidget* parent, const QRect& geometry) {
    auto* label = new QLabel(QStringLiteral("----"), parent);
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Refuses a transfer started while another one runs (a click or a timer
// tick handled inside the progress events), leaving the running one alone.
class TransferGuard {
public:
    explicit TransferGuard(bool& busy) : busy_(busy) {
        if (busy_) {
            throw Error(QStringLiteral("Trwa inny transfer FTP !"));
        }
        busy_ = true;
    }
    ~TransferGuard() { busy_ = false; }
    TransferGuard(const TransferGuard&) = delete;
    TransferGuard& operator=(const TransferGuard&) = delete;

private:
    bool& busy_;
};

} // namespace

TUnvFCFtp::TUnvFCFtp(QString hostUserKey, QString passwordKey, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      hostUserKey_(std::move(hostUserKey)), passwordKey_(std::move(passwordKey)) {
    setObjectName(QStringLiteral("UnvFCFtp"));
    setWindowTitle(QStringLiteral("  PRZERZUT NA/Z FTP*"));
    setFixedSize(568, 42);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(240, 240, 240));
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);

    L_FNaz = pathLabel(this, QRect(28, 6, 256, 15));
    L_FDst = pathLabel(this, QRect(290, 6, 247, 15));
    PBarF = new TGauge(this);
    PBarF->setGeometry(18, 24, 535, 8);
    PBarF->SetMaxValue(100);
    PBarF->SetProgress(30);

    FTP1.Passive = true;
    FTP1.TransferType = TransferType::ftBinary;
    FTP1.OnWork = [this](TWorkMode mode, std::int64_t count) { FTP1Work(mode, count); };
    FTP1.OnWorkBegin = [this](TWorkMode mode, std::int64_t total) { FTP1WorkBegin(mode, total); };
}

TUnvFCFtp::~TUnvFCFtp() = default;

void TUnvFCFtp::Init_Ftp(const QString& pHst, const QString& pUsr, const QString& pPas, bool DxE) {
    if (DxE) {
        Hst = DecodeTriplets(pHst);
        Usr = DecodeTriplets(pUsr);
        Pas = DecodeTriplets(pPas);
    } else {
        Hst = ScrambleText(pHst, hostUserKey_, true);
        Usr = ScrambleText(pUsr, hostUserKey_, true);
        Pas = ScrambleText(pPas, passwordKey_, true);
    }
}

void TUnvFCFtp::giveAccount() {
    FTP1.Username = Usr;
    FTP1.Password = Pas;
    FTP1.Host = Hst;
}

void TUnvFCFtp::centreOnScreen() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

template <class Steps> void TUnvFCFtp::runSession(Steps&& steps) {
    TransferGuard guard(busy_);
    if (!isVisible()) {
        centreOnScreen();
        show();
    }
    giveAccount();
    try {
        FTP1.Connect();
    } catch (...) {
        close(); // a failed connect leaves no connection of its own open
        throw;
    }
    try {
        steps();
        probes::WaitMs(kPauseMs); // the final labels and gauge stay on screen
    } catch (...) {
        FTP1.Disconnect();
        close();
        throw;
    }
    FTP1.Disconnect();
    close();
}

void TUnvFCFtp::PlikToFtp(const QString& PlkLoc, const QString& PlkFtp, bool kod) {
    (void)kod;
    runSession([&] {
        Utwrz_Folder(PlkFtp);
        L_FNaz->setText(PlkLoc);
        L_FDst->setText(PlkFtp);
        const std::int32_t size = probes::GetFileSizeByOpen(PlkLoc);
        if (size >= 0) {
            PBarF->SetMaxValue(size);
        }
        if (platform::fileExists(probes::nativePath(PlkLoc))) {
            FTP1.Put(PlkLoc, PlkFtp, false, -1);
        } else {
            text::ShowPlainMessage(QStringLiteral("Brak pliku ") + PlkLoc + QStringLiteral(" na dysku !"));
        }
    });
}

void TUnvFCFtp::PlikFromFtp(const QString& PlkFtp, const QString& PlkLoc, bool kod) {
    (void)kod;
    LastRemoteSize = -1;
    runSession([&] {
        L_FNaz->setText(PlkLoc);
        L_FDst->setText(PlkFtp);
        const auto first = static_cast<std::int32_t>(static_cast<std::uint32_t>(FTP1.Size(PlkFtp)));
        if (first >= 0) {
            PBarF->SetMaxValue(first);
        }
        LastRemoteSize = FTP1.Size(PlkFtp);
        if (LastRemoteSize > 0) { // the second answer decides
            FTP1.Get(PlkFtp, PlkLoc, false, false);
        } else {
            text::ShowPlainMessage(QStringLiteral("Brak pliku ") + PlkFtp + QStringLiteral(" na FTP !"));
        }
    });
}

void TUnvFCFtp::ListFromFtp(const QString& DirFtp, QStringList& LList) {
    TransferGuard guard(busy_);
    giveAccount();
    FTP1.Connect();
    try {
        FTP1.ChangeDir(DirFtp);
        FTP1.List();
        for (const FtpListItem& item : FTP1.DirectoryListing()) {
            LList << item.FileName;
        }
    } catch (...) {
        FTP1.Disconnect();
        throw;
    }
    FTP1.Disconnect();
}

void TUnvFCFtp::Utwrz_Folder(const QString& pFtpPlk) {
    // Written as a Windows path, the folder part is everything up to the last
    // "\" or ":"; then back to the FTP form.
    QString path = text::ReplaceAllText(pFtpPlk, QStringLiteral("//"), QStringLiteral("c:\\"));
    path = text::ReplaceAllText(path, QStringLiteral("/"), QStringLiteral("\\"));
    QString folder = text::FolderPart(path);
    folder = text::ReplaceAllText(folder, QStringLiteral("c:\\"), QStringLiteral("//"));
    folder = text::ReplaceAllText(folder, QStringLiteral("\\"), QStringLiteral("/"));
    Utwrz_FolderD(folder);
}

void TUnvFCFtp::Utwrz_FolderD(const QString& pFtpDir) {
    try {
        FTP1.ChangeDir(pFtpDir);
    } catch (const Error&) {
        FTP1.MakeDir(pFtpDir);
    }
}

void TUnvFCFtp::FTP1Work(TWorkMode, std::int64_t AWorkCount) {
    QCoreApplication::processEvents();
    PBarF->SetProgress(static_cast<std::int32_t>(static_cast<std::uint32_t>(AWorkCount)));
}

void TUnvFCFtp::FTP1WorkBegin(TWorkMode, std::int64_t) {}

} // namespace korekta::ftp
