#pragma once

#include "core/correction/refresh.h"
#include "core/correction/status.h"
#include "core/ftp/account.h"
#include "core/register/mem_table.h"

#include <QString>
#include <QWidget>
#include <cstdint>

class QLabel;
class QTimer;
class QToolButton;

namespace korekta::ftp {
class TUnvFCFtp;
}

namespace korekta::correction {

class DownloadPicture;
class EdgeLine;

// The update-server correction window, the program's main window. It shows
// for each of the three system slots (0 production system, 1 production
// manager, 2 production recorder) whether its executable is current, out of
// date or running.
class TForm64 final : public QWidget {
    Q_OBJECT

public:
    explicit TForm64(QWidget* parent = nullptr);
    ~TForm64() override;

    // Shows `status` in the slot's label and stores it in the slot's field;
    // a slot other than 0, 1 and 2 changes nothing.
    void SetSystemStatus(std::uint8_t slot, TStKor status);

    // The transfer service and the account (stored form) the window uses.
    void setTransferService(ftp::TUnvFCFtp* service, const ftp::StoredAccount& account);

    // Refresh cycle.
    void FormShow();
    void FormClose();
    void LoadRegister();
    void RefreshStatus();
    void LookupWorkstation(const QString& address);
    bool FindSystemExe(const QString& registerName, const QString& address, QString& path);
    void CheckExecutables();

    // True while the window's own transfer runs (register download, correction run).
    bool transferRunning() const { return busy_; }

    // Click on the title: the three executable paths in an information box.
    void Label1Click();
    // "Zamknij": closes the window, which ends the program.
    void SBt_ZamClick();
    // START: the correction run.
    void SBt_StartClick();
    // Timer tick: the periodic refresh.
    void TmrTimer();

    // Window data.
    bool isConIP = false; // the register has a row for this workstation's address
    bool isProd = false;  // ... a row for slot 0's program ("produkcja")
    bool isMang = false;  // ... for slot 1's ("manager")
    bool isRejs = false;  // ... for slot 2's ("rejestracja")
    QString ProdFLL;      // full path of slot 0's executable
    QString MangFLL;
    QString RejsFLL;
    TStKor ProdAStt = TStKor::stpBrak; // status of slot 0 ("aktualny stan")
    TStKor MangAStt = TStKor::stpBrak;
    TStKor RejsAStt = TStKor::stpBrak;

    // Components.
    QWidget* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label4 = nullptr;
    DownloadPicture* Image1 = nullptr;
    EdgeLine* DrawEdge1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* L_Prod = nullptr;
    QLabel* L_Mang = nullptr;
    QLabel* L_Rejs = nullptr;
    QWidget* Panel2 = nullptr;
    QToolButton* SBt_Start = nullptr;
    QToolButton* SBt_Zam = nullptr;
    QTimer* Tmr = nullptr;
    reg::TMemTable MTab_{QStringLiteral("MTab_")}; // the connection register

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void centreOnDesktop();
    Workstation workstation() const;
    void setWorkstation(const Workstation& ws);
    TStKor statusOf(int slot) const;
    QString pathOf(int slot) const;
    // Downloads `remote` into `local` through the transfer service.
    std::int64_t download(const QString& remote, const QString& local);

    ftp::TUnvFCFtp* transfer_ = nullptr;
    ftp::StoredAccount account_;
    bool placed_ = false;
    bool busy_ = false;
    bool startPressedDuringDownload_ = false;
};

} // namespace korekta::correction
