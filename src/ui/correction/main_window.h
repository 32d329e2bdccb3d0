#pragma once

#include "core/correction/refresh.h"
#include "core/correction/status.h"
#include "core/ftp/account.h"
#include "core/register/mem_table.h"

#include <QString>
#include <QWidget>
#include <array>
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

    // The window's one store of what the register says about this
    // workstation and of the slots' statuses; the fields below refer into it.
    // First members: they are made before the fields.
    Workstation workstation_;
    std::array<TStKor, kSlots> statuses_{TStKor::stpBrak, TStKor::stpBrak, TStKor::stpBrak};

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

    // Window data, kept in the store above.
    bool& isConIP = workstation_.isConIP;     // the register has a row for this workstation's address
    bool& isProd = workstation_.present[0];   // ... a row for slot 0's program ("produkcja")
    bool& isMang = workstation_.present[1];   // ... for slot 1's ("manager")
    bool& isRejs = workstation_.present[2];   // ... for slot 2's ("rejestracja")
    QString& ProdFLL = workstation_.paths[0]; // full path of slot 0's executable
    QString& MangFLL = workstation_.paths[1];
    QString& RejsFLL = workstation_.paths[2];
    TStKor& ProdAStt = statuses_[0]; // status of slot 0 ("aktualny stan")
    TStKor& MangAStt = statuses_[1];
    TStKor& RejsAStt = statuses_[2];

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
    // The transfer service; raises when the window was built without one.
    ftp::TransferService& transfer();

    ftp::TUnvFCFtp* transfer_ = nullptr;
    ftp::StoredAccount account_;
    bool placed_ = false;
    bool busy_ = false;
    bool statusesShown_ = false; // the labels show statuses_ (not yet before the first refresh)
};

} // namespace korekta::correction
