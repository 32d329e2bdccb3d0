/*
 * Builds the two-page upgrade transfer dialog and routes its buttons to the upgrade manager and
 * the file list window given to setCollaborators. Run_Modul calls prepare to record the direction
 * and flags and fill the chosen page, then exec shows the dialog. Every show runs FormShow, which
 * restores both tabs, hides the other page when read-only applies, and fills defaults when no
 * direction was given. The field buttons open an input prompt, a file picker or a folder picker.
 * The Start buttons pass trimmed field texts to TUnvFUpgr and record the result only on success.
 */
#include "ui/upgrade/upgrade_transfer_window.h"

#include "core/probes/probes.h"
#include "core/text/dialogs.h"
#include "core/text/errors.h"
#include "core/text/text_helpers.h"
#include "core/upgrade/package_service.h"
#include "ui/dialogs/button_edit.h"
#include "ui/dialogs/error_boundary.h"
#include "ui/dialogs/window_placement.h"
#include "ui/upgrade/ftp_file_list_window.h"
#include "ui/upgrade/upgrade_manager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>

namespace korekta::upgrade {
namespace {

// The default server folder that FormShow places in the fields.
const QString kUpgradeFolder = QStringLiteral("//Upgrade/");

// Takes the palette by value and greys both label and button text, so one helper serves both kinds
// of widget.
QPalette greyText(QPalette pal) {
    pal.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    pal.setColor(QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    return pal;
}

// adjustSize fits the label to its text, since only its position is given.
void greyLabel(QWidget* page, const QString& text, int left, int top) {
    auto* label = new QLabel(text, page);
    label->setPalette(greyText(label->palette()));
    label->move(left, top);
    label->adjustSize();
}

QToolButton* flatButton(QWidget* page, const QString& text, const QRect& geometry) {
    auto* button = new QToolButton(page);
    button->setText(text);
    button->setAutoRaise(true);
    button->setGeometry(geometry);
    return button;
}

dialogs::ButtonEdit* buttonEdit(QWidget* page, const char* name, const QRect& geometry) {
    auto* edit = new dialogs::ButtonEdit(page);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(geometry);
    return edit;
}

} // namespace

// A dialog frame with a title, a system menu and a close button, but no minimise or maximise
// buttons.
TUpgFrbx::TUpgFrbx(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("UpgFrbx"));
    dialogs::styleProgressWindow(*this, QStringLiteral("UPGRADE RBX*"), 440, 164);
    setModal(true);

    PgOdbNad = new QTabWidget(this);
    PgOdbNad->setObjectName(QStringLiteral("PgOdbNad"));
    PgOdbNad->setGeometry(0, 0, 440, 164);

    // Created without a parent; addTab reparents the page to the tab widget.
    Sh_PobFtp = new QWidget;
    Sh_PobFtp->setObjectName(QStringLiteral("Sh_PobFtp"));
    greyLabel(Sh_PobFtp, QStringLiteral("Plik FTP :"), 39, 35);
    Ed_OdbPlkFtp = buttonEdit(Sh_PobFtp, "Ed_OdbPlkFtp", QRect(90, 32, 321, 21));
    greyLabel(Sh_PobFtp, QStringLiteral("Katalog Loc :"), 20, 67);
    Ed_OdbKatLoc = buttonEdit(Sh_PobFtp, "Ed_OdbKatLoc", QRect(90, 64, 321, 21));
    Sbt_OdbStart = flatButton(Sh_PobFtp, QStringLiteral("Start"), QRect(170, 104, 64, 17));
    SBt_Wyj = flatButton(Sh_PobFtp, QStringLiteral("Wyjdź"), QRect(240, 104, 55, 17));
    SBt_Wyj->setPalette(greyText(SBt_Wyj->palette()));
    // Hidden, yet connected below; its click opens the server file list for the fetch field.
    SpeedButton1 = flatButton(Sh_PobFtp, QString(), QRect(390, 112, 29, 11));
    SpeedButton1->setVisible(false);
    PgOdbNad->addTab(Sh_PobFtp, QStringLiteral(" Pobierz z FTP"));

    Sh_WysFtp = new QWidget;
    Sh_WysFtp->setObjectName(QStringLiteral("Sh_WysFtp"));
    greyLabel(Sh_WysFtp, QStringLiteral("Plik Loc :"), 39, 38);
    Ed_NadPlkLoc = buttonEdit(Sh_WysFtp, "Ed_NadPlkLoc", QRect(90, 34, 323, 21));
    greyLabel(Sh_WysFtp, QStringLiteral("Katalog Ftp :"), 20, 70);
    Ed_NadKatFtp = buttonEdit(Sh_WysFtp, "Ed_NadKatFtp", QRect(90, 67, 323, 21));
    Sbt_NadStart = flatButton(Sh_WysFtp, QStringLiteral("Start"), QRect(174, 104, 59, 17));
    SpeedButton2 = flatButton(Sh_WysFtp, QStringLiteral("Wyjdź"), QRect(243, 106, 52, 15));
    SpeedButton2->setPalette(greyText(SpeedButton2->palette()));
    PgOdbNad->addTab(Sh_WysFtp, QStringLiteral(" Wyślij do FTP"));
    PgOdbNad->setCurrentIndex(0);

    // One input dialog is reused by askInto for both server-text fields.
    InpDlg = new QInputDialog(this);
    InpDlg->setObjectName(QStringLiteral("InpDlg"));
    QFont promptFont(QStringLiteral("Tahoma"));
    promptFont.setPointSize(8);
    InpDlg->setFont(promptFont);

    OpenDlg = new QFileDialog(this);
    OpenDlg->setObjectName(QStringLiteral("OpenDlg"));
    OpenDlg->setFileMode(QFileDialog::ExistingFile);
    OpenDlg->setAcceptMode(QFileDialog::AcceptOpen);
    FolderDlg = new QFileDialog(this);
    FolderDlg->setObjectName(QStringLiteral("FolderDlg"));
    FolderDlg->setFileMode(QFileDialog::Directory);
    FolderDlg->setOption(QFileDialog::ShowDirsOnly, true);

    // Connects a button to a member handler run through dialogs::guarded. The inner lambda
    // captures by reference the handler copy held by the outer lambda, which lives as long as the
    // connection.
    const auto handle = [this](QToolButton* button, void (TUpgFrbx::*handler)()) {
        connect(button, &QToolButton::clicked, this,
                [this, handler] { dialogs::guarded([&] { (this->*handler)(); }); });
    };
    handle(Ed_OdbPlkFtp->button(), &TUpgFrbx::Ed_OdbPlkFtpBtnClick);
    handle(Ed_OdbKatLoc->button(), &TUpgFrbx::Ed_OdbKatLocBtnClick);
    handle(Sbt_OdbStart, &TUpgFrbx::Sbt_OdbStartClick);
    handle(SBt_Wyj, &TUpgFrbx::SBt_WyjClick);
    handle(SpeedButton1, &TUpgFrbx::SpeedButton1Click);
    handle(Ed_NadPlkLoc->button(), &TUpgFrbx::Ed_NadPlkLocBtnClick);
    handle(Ed_NadKatFtp->button(), &TUpgFrbx::Ed_NadKatFtpBtnClick);
    handle(Sbt_NadStart, &TUpgFrbx::Sbt_NadStartClick);
    handle(SpeedButton2, &TUpgFrbx::SpeedButton2Click);

    // Sets the working fields to their idle state before any Run_Modul.
    FormCreate();
}

TUpgFrbx::~TUpgFrbx() = default;

// Restores OpRW to orwALL and empties the results; ROn and VsKom keep whatever values they had.
void TUpgFrbx::FormCreate() {
    RunMd = false;
    OpRW = TOpcRW::orwALL;
    PlikL.clear();
    PlikF.clear();
}

// Keeps non-owning pointers, so both windows must outlive this one; the account is copied.
void TUpgFrbx::setCollaborators(TUnvFUpgr& upgrades, TUpgFFtpL& fileList, const ftp::StoredAccount& account) {
    upgrades_ = &upgrades;
    fileList_ = &fileList;
    account_ = account;
}

// Checks the file list window too, so a handler that calls this first can then use fileList_.
TUnvFUpgr& TUpgFrbx::upgrades() const {
    if (upgrades_ == nullptr || fileList_ == nullptr) {
        throw Error(QStringLiteral("No upgrade manager"));
    }
    return *upgrades_;
}

void TUpgFrbx::prepare(TOpcRW pOpRW, const QString& Par1, const QString& Par2, bool pROn, bool pVsKom) {
    // Setting RunMd here stops FormShow from overwriting the prepared fields, except when the
    // direction is orwALL.
    RunMd = true;
    ROn = pROn;
    OpRW = pOpRW;
    VsKom = pVsKom;
    switch (pOpRW) {
    case TOpcRW::orwRead:
        PgOdbNad->setCurrentWidget(Sh_PobFtp);
        Ed_OdbPlkFtp->setText(Par1);
        Ed_OdbKatLoc->setText(Par2);
        break;
    case TOpcRW::orwWrite:
        PgOdbNad->setCurrentWidget(Sh_WysFtp);
        Ed_NadPlkLoc->setText(Par1);
        Ed_NadKatFtp->setText(Par2);
        break;
    // orwALL keeps the current page and fields; FormShow then fills in the defaults.
    case TOpcRW::orwALL:
        break;
    }
}

void TUpgFrbx::Run_Modul(TOpcRW pOpRW, const QString& Par1, const QString& Par2, bool pROn, bool pVsKom) {
    prepare(pOpRW, Par1, Par2, pROn, pVsKom);
    // Centred before exec, which blocks until the dialog closes.
    dialogs::centreOnScreen(*this);
    exec();
}

void TUpgFrbx::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Called after the base handler, guarded, on each show, including the one exec starts.
    dialogs::guarded([this] { FormShow(); });
}

void TUpgFrbx::FormShow() {
    const int fetchTab = PgOdbNad->indexOf(Sh_PobFtp);
    const int sendTab = PgOdbNad->indexOf(Sh_WysFtp);
    // Both tabs are restored first, so a tab hidden by an earlier read-only run comes back.
    for (const int tab : {fetchTab, sendTab}) {
        PgOdbNad->setTabVisible(tab, true);
        PgOdbNad->setTabEnabled(tab, true);
    }
    if (ROn && OpRW != TOpcRW::orwALL) {
        // For example, ROn with orwRead hides the send page and leaves only the fetch page.
        const int hidden = OpRW == TOpcRW::orwRead ? sendTab : fetchTab;
        PgOdbNad->setTabVisible(hidden, false);
        PgOdbNad->setTabEnabled(hidden, false);
    }
    // Defaults are filled when Run_Modul was never called or the direction is orwALL. The fetch
    // folder comes from PackageService::programFolder and both server fields get kUpgradeFolder;
    // the local file field is left as it is.
    if (!RunMd || OpRW == TOpcRW::orwALL) {
        OpenDlg->setDirectory(QCoreApplication::applicationDirPath());
        Ed_OdbKatLoc->setText(PackageService::programFolder());
        Ed_OdbPlkFtp->setText(kUpgradeFolder);
        Ed_NadKatFtp->setText(kUpgradeFolder);
    }
}

void TUpgFrbx::askInto(dialogs::ButtonEdit& field, const QString& prompt) {
    InpDlg->setWindowTitle(QStringLiteral("DANE Z FTP"));
    InpDlg->setLabelText(prompt);
    InpDlg->setInputMode(QInputDialog::TextInput);
    // The operator edits what the field holds.
    InpDlg->setTextValue(field.text());
    // A cancelled prompt leaves the field unchanged.
    if (InpDlg->exec() == QDialog::Accepted) {
        field.setText(InpDlg->textValue());
    }
}

void TUpgFrbx::Ed_NadKatFtpBtnClick() {
    askInto(*Ed_NadKatFtp, QStringLiteral("Wpisz nazwę katalogu na FTP..."));
}

void TUpgFrbx::Ed_OdbPlkFtpBtnClick() {
    askInto(*Ed_OdbPlkFtp, QStringLiteral("Wpisz nazwę pliku na FTP..."));
}

void TUpgFrbx::Ed_NadPlkLocBtnClick() {
    // The field changes only on an accepted pick that holds a file, written with native
    // separators.
    if (OpenDlg->exec() == QDialog::Accepted && !OpenDlg->selectedFiles().isEmpty()) {
        Ed_NadPlkLoc->setText(QDir::toNativeSeparators(OpenDlg->selectedFiles().constFirst()));
    }
}

void TUpgFrbx::Ed_OdbKatLocBtnClick() {
    const QString current = text::TrimSpaces(Ed_OdbKatLoc->text());
    // A blank field leaves the folder dialog where it last was.
    if (!current.isEmpty()) {
        FolderDlg->setDirectory(QString::fromStdString(probes::nativePath(current)));
    }
    if (FolderDlg->exec() == QDialog::Accepted && !FolderDlg->selectedFiles().isEmpty()) {
        Ed_OdbKatLoc->setText(QDir::toNativeSeparators(FolderDlg->selectedFiles().constFirst()));
    }
}

void TUpgFrbx::Sbt_NadStartClick() {
    QString sent;
    // Only a package that went out is named; the services have shown what failed.
    if (upgrades().doFTP_RB(text::TrimSpaces(Ed_NadPlkLoc->text()), text::TrimSpaces(Ed_NadKatFtp->text()), sent)) {
        PlikF = sent;
        text::ShowPlainMessage(QStringLiteral("Wysłano ") + PlikF);
    }
}

void TUpgFrbx::Sbt_OdbStartClick() {
    // Always into a new time-stamped folder beside the program; a failed
    // fetch leaves PlikL as it was.
    if (upgrades().zFTP_RB(text::TrimSpaces(Ed_OdbPlkFtp->text()), PlikL) && VsKom) {
        text::ShowPlainMessage(QStringLiteral("Pobrano ") + PlikL);
    }
}

void TUpgFrbx::SBt_WyjClick() {
    close();
}

void TUpgFrbx::SpeedButton2Click() {
    close();
}

void TUpgFrbx::SpeedButton1Click() {
    upgrades(); // the collaborators must be there
    // Blocks in the list window's exec. The list opens the folder typed in the fetch field, with
    // the stored account texts.
    fileList_->Run_Modul(text::TrimSpaces(Ed_OdbPlkFtp->text()), account_.host, account_.user, account_.password);
    // An empty ChosenPath means nothing was picked, so the field keeps its text.
    if (!fileList_->ChosenPath.isEmpty()) {
        Ed_OdbPlkFtp->setText(fileList_->ChosenPath);
    }
}

} // namespace korekta::upgrade
