#pragma once

// TUpgFFtpL: the FTP file list window "UpgFFtpL*". It opens a session of its
// own to the update server, lists the folder it is given in `LBx` and stays
// open, modally, until the operator closes it or picks a name with a double
// click; the session ends with the show.

#include "core/upgrade/folder_list_session.h"

#include <QDialog>

class QListWidget;

namespace korekta::upgrade {

class TUpgFFtpL final : public QDialog {
    Q_OBJECT

    // First member: FTP1 refers into it.
    FolderListSession session_;

public:
    // The two keys of the stored account texts.
    TUpgFFtpL(QString hostUserKey, QString passwordKey, QWidget* parent = nullptr);
    ~TUpgFFtpL() override;

    // Opens the session with the stored (scrambled) account texts, lists the
    // folder `FldFtp` names, shows the window modally and ends the session
    // when it closes. A failure to connect or to list raises before anything
    // is shown, with no session left open.
    void Run_Modul(const QString& FldFtp, const QString& FHst, const QString& FUsr, const QString& FPss);

    bool sessionOpen() const { return session_.isOpen(); }

    QListWidget* LBx = nullptr;
    ftp::FtpClient& FTP1 = session_.FTP1;

    // The folder listed by the last Run_Modul, and the server path the
    // operator picked in it (empty when the window closed without a pick).
    QString Folder;
    QString ChosenPath;

private:
    void pick(const QString& name);
};

} // namespace korekta::upgrade
