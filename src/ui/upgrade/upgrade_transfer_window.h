#pragma once

// TUpgFrbx: the upgrade transfer window "UPGRADE RBX*". One page fetches a
// file from the update server, the other sends a program package to it,
// both through the upgrade manager. Run_Modul opens it on one page with its
// fields filled, modally.

#include "core/ftp/account.h"
#include "core/upgrade/folder_list_session.h"

#include <QDialog>

class QFileDialog;
class QInputDialog;
class QLabel;
class QTabWidget;
class QToolButton;

namespace korekta::dialogs {
class ButtonEdit;
}

namespace korekta::upgrade {

class TUnvFUpgr;
class TUpgFFtpL;

class TUpgFrbx final : public QDialog {
    Q_OBJECT

public:
    explicit TUpgFrbx(QWidget* parent = nullptr);
    ~TUpgFrbx() override;

    // The upgrade manager that does the work, the file list window and the
    // stored account texts the list window is opened with.
    void setCollaborators(TUnvFUpgr& upgrades, TUpgFFtpL& fileList, const ftp::StoredAccount& account);

    // Prepares the window for a direction (orwRead: Par1 the server file,
    // Par2 the local folder; orwWrite: Par1 the local executable, Par2 the
    // server folder; orwALL: both ignored) and shows it modally.
    void Run_Modul(TOpcRW pOpRW, const QString& Par1, const QString& Par2, bool pROn, bool pVsKom);
    // Run_Modul without the show.
    void prepare(TOpcRW pOpRW, const QString& Par1, const QString& Par2, bool pROn, bool pVsKom);

    // Runs on every show: the tabs offered and, unless a direction was
    // chosen, the default fields.
    void FormShow();

    // The handlers.
    void Ed_NadKatFtpBtnClick();
    void Ed_OdbPlkFtpBtnClick();
    void Ed_NadPlkLocBtnClick();
    void Ed_OdbKatLocBtnClick();
    void Sbt_NadStartClick();
    void Sbt_OdbStartClick();
    void SBt_WyjClick();
    void SpeedButton2Click();
    void SpeedButton1Click();

    // Working fields: the direction of the last Run_Modul; only its page
    // offered (ROn, "read only"); Run_Modul called (RunMd); a finished fetch
    // announced (VsKom, "show message"); the last results (PlikL local,
    // PlikF server).
    TOpcRW OpRW = TOpcRW::orwALL;
    bool ROn = false;
    bool RunMd = false;
    bool VsKom = false;
    QString PlikL;
    QString PlikF;

    QTabWidget* PgOdbNad = nullptr;
    QWidget* Sh_PobFtp = nullptr;
    QWidget* Sh_WysFtp = nullptr;
    dialogs::ButtonEdit* Ed_OdbPlkFtp = nullptr;
    dialogs::ButtonEdit* Ed_OdbKatLoc = nullptr;
    QToolButton* Sbt_OdbStart = nullptr;
    QToolButton* SBt_Wyj = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    dialogs::ButtonEdit* Ed_NadPlkLoc = nullptr;
    dialogs::ButtonEdit* Ed_NadKatFtp = nullptr;
    QToolButton* Sbt_NadStart = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QInputDialog* InpDlg = nullptr;
    QFileDialog* OpenDlg = nullptr;
    QFileDialog* FolderDlg = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    // Runs InpDlg with `prompt`; a confirmed text goes into `field`.
    void askInto(dialogs::ButtonEdit& field, const QString& prompt);
    TUnvFUpgr& upgrades() const;

    TUnvFUpgr* upgrades_ = nullptr;
    TUpgFFtpL* fileList_ = nullptr;
    ftp::StoredAccount account_;
};

} // namespace korekta::upgrade
