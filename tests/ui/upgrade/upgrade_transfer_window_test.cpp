// The upgrade transfer window and the FTP file list window: layout, the
// pages and tabs that Run_Modul and showing give, the input and file
// dialogs, and both pages and the list against pyftpdlib.

#include "core/ftp/account.h"
#include "core/upgrade/package_service.h"
#include "support/ftp_servers.h"
#include "support/recorders.h"
#include "support/screenshots.h"
#include "support/test_files.h"
#include "ui/compress/compression_window.h"
#include "ui/dialogs/button_edit.h"
#include "ui/ftp/transfer_window.h"
#include "ui/upgrade/ftp_file_list_window.h"
#include "ui/upgrade/upgrade_manager.h"
#include "ui/upgrade/upgrade_transfer_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace korekta;
using upgrade::TOpcRW;

namespace {

// Runs `act` once the modal loop that starts next is running; a window that
// is still modal ten seconds later is closed, so a failed test cannot hang.
void whenModal(std::function<void()> act) {
    // A zero-delay timer fires only when control reaches an event loop, which here is the modal
    // loop the caller starts next.
    QTimer::singleShot(0, qApp, std::move(act));
    // Fires after ten seconds whatever else happens; if no window is modal by then, it does
    // nothing.
    QTimer::singleShot(10000, qApp, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ADD_FAILURE() << "a modal window was left open: " << modal->objectName().toStdString();
            modal->close();
        }
    });
}

// The time-stamped folders that fetches left beside the program.
void removeUpdateFolders() {
    const QDir program(QCoreApplication::applicationDirPath());
    // Only folders whose names start with Update, directly beside the test executable.
    for (const QString& folder : program.entryList({QStringLiteral("Update*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        QDir(program.filePath(folder)).removeRecursively();
    }
}

// Captions of the tabs that are both visible and enabled, in tab order. A hidden or disabled tab
// counts as not offered.
QStringList visibleTabs(const QTabWidget& tabs) {
    QStringList captions;
    for (int i = 0; i < tabs.count(); ++i) {
        if (tabs.isTabVisible(i) && tabs.isTabEnabled(i)) {
            captions << tabs.tabText(i);
        }
    }
    return captions;
}

// The transfer window on its own with the upgrade manager, the services and
// the list window around it, the account pointing at `server` (or nowhere).
struct Workbench {
    // Without a server, the account is a local one named nobody, and both ports keep their
    // defaults.
    explicit Workbench(const test::RealFtpServer* server = nullptr)
        : transfer(test::kKeyHostUser, test::kKeyPassword), fileList(test::kKeyHostUser, test::kKeyPassword) {
        account = server != nullptr ? test::storedAccountOf(*server)
                                    : test::storedLocalAccount(QStringLiteral("nobody"), QStringLiteral("none"));
        if (server != nullptr) {
            transfer.FTP1.Port = server->port();
            fileList.FTP1.Port = server->port();
        }
        // The upgrade manager gets the transfer and compression services; the transfer window gets
        // the manager, the list window and the account.
        upgrades.setServices(transfer.service(), compression.service(), account);
        window.setCollaborators(upgrades, fileList, account);
    }

    // Members are built in declaration order, so the presenter and ticks exist before every window
    // and are destroyed after them. account is declared last but assigned in the constructor body,
    // after all members exist.
    test::RecordingPresenter presenter;
    test::InstantTicks ticks;
    ftp::TUnvFCFtp transfer;
    compress::TUnvFMZip compression;
    upgrade::TUnvFUpgr upgrades;
    upgrade::TUpgFFtpL fileList;
    upgrade::TUpgFrbx window;
    ftp::StoredAccount account;
};

} // namespace

TEST(UpgradeTransferWindow, LayoutOfBothPages) {
    upgrade::TUpgFrbx window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("UPGRADE RBX*"));
    EXPECT_EQ(window.size(), QSize(440, 164));
    EXPECT_EQ(window.PgOdbNad->geometry(), QRect(0, 0, 440, 164));
    EXPECT_EQ(window.PgOdbNad->tabText(0), QStringLiteral(" Pobierz z FTP"));
    EXPECT_EQ(window.PgOdbNad->tabText(1), QStringLiteral(" Wyślij do FTP"));
    // The fetch page is current as created.
    EXPECT_EQ(window.PgOdbNad->currentWidget(), window.Sh_PobFtp);
    EXPECT_EQ(window.Ed_OdbPlkFtp->geometry(), QRect(90, 32, 321, 21));
    EXPECT_EQ(window.Ed_OdbKatLoc->geometry(), QRect(90, 64, 321, 21));
    EXPECT_EQ(window.Sbt_OdbStart->geometry(), QRect(170, 104, 64, 17));
    EXPECT_EQ(window.SBt_Wyj->text(), QStringLiteral("Wyjdź"));
    EXPECT_EQ(window.Ed_NadPlkLoc->geometry(), QRect(90, 34, 323, 21));
    EXPECT_EQ(window.Ed_NadKatFtp->geometry(), QRect(90, 67, 323, 21));
    EXPECT_EQ(window.Sbt_NadStart->geometry(), QRect(174, 104, 59, 17));
    EXPECT_EQ(window.SpeedButton2->geometry(), QRect(243, 106, 52, 15));
    // The list button on the fetch page is hidden.
    EXPECT_FALSE(window.SpeedButton1->isVisibleTo(&window));
    // Not yet run modally, and both directions are allowed.
    EXPECT_FALSE(window.RunMd);
    EXPECT_EQ(window.OpRW, TOpcRW::orwALL);

    window.show();
    QCoreApplication::processEvents();
    // Captions of the labels placed directly on the two pages, sorted so that their order does not
    // matter.
    QStringList labels;
    for (const QLabel* label : window.Sh_PobFtp->findChildren<QLabel*>(Qt::FindDirectChildrenOnly) +
                                   window.Sh_WysFtp->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        labels << label->text();
    }
    labels.sort();

    EXPECT_EQ(labels, QStringList({"Katalog Ftp :", "Katalog Loc :", "Plik FTP :", "Plik Loc :"}));
    EXPECT_FALSE(test::saveScreenshot(window, QStringLiteral("upgrade_transfer_fetch")).isEmpty());
    window.hide();
    // prepare sets the direction and fields as Run_Modul would, without the modal loop; the show
    // that follows applies them.
    window.prepare(TOpcRW::orwWrite, QStringLiteral("C:\\app\\Prog.exe"), QStringLiteral("//Upgrade/X/"), true, false);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(test::saveScreenshot(window, QStringLiteral("upgrade_transfer_send")).isEmpty());
}

// Each row: the Run_Modul calls before the show (none: shown as created),
// then what the show offers.
struct PageCase {
    const char* name;
    // Each call gives the direction, the two path arguments and the two flags, which are passed as
    // ron and vskom.
    std::vector<std::tuple<TOpcRW, QString, QString, bool, bool>> calls;
    const char* page; // object name of the current page
    QStringList tabs;
    QString fetchFile, fetchFolder, sendFile, sendFolder; // "<program>": the program's folder
    bool vsKom;
};

class UpgradePages : public ::testing::TestWithParam<PageCase> {};

TEST_P(UpgradePages, RunModulAndShowing) {
    const PageCase& c = GetParam();
    upgrade::TUpgFrbx window;
    // Each prepare is followed by a show, since the rules take effect when the window is shown.
    for (const auto& [direction, par1, par2, ron, vskom] : c.calls) {
        window.prepare(direction, par1, par2, ron, vskom);
        window.show();
        QCoreApplication::processEvents();
        window.hide();
    }
    if (c.calls.empty()) {
        window.show();
        QCoreApplication::processEvents();
    }
    // Every show applies the same rules again.
    window.hide();
    window.show();
    QCoreApplication::processEvents();
    // Stands in the table for the program folder, which differs from one machine to another.
    const auto expand = [](const QString& text) {
        return text == QLatin1String("<program>") ? upgrade::PackageService::programFolder() : text;
    };
    EXPECT_EQ(window.PgOdbNad->currentWidget()->objectName(), QString::fromLatin1(c.page));
    EXPECT_EQ(visibleTabs(*window.PgOdbNad), c.tabs);
    EXPECT_EQ(window.Ed_OdbPlkFtp->text(), expand(c.fetchFile));
    EXPECT_EQ(window.Ed_OdbKatLoc->text(), expand(c.fetchFolder));
    EXPECT_EQ(window.Ed_NadPlkLoc->text(), expand(c.sendFile));
    EXPECT_EQ(window.Ed_NadKatFtp->text(), expand(c.sendFolder));
    EXPECT_EQ(window.VsKom, c.vsKom);
}

const QStringList kBothTabs = {QStringLiteral(" Pobierz z FTP"), QStringLiteral(" Wyślij do FTP")};

// The rows cover five cases. As created: the fetch page with both tabs. Write only: the send page
// with only its tab. Read without ron: both tabs. Read with ron: only the fetch tab, with VsKom
// set. All directions after a write: the send page stays current, both tabs return, the fetch
// fields get their defaults, the send file is kept and the send folder is reset, while the ignored
// paths change nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpgradePages,
    ::testing::Values(
        PageCase{"ShownAsCreated", {}, "Sh_PobFtp", kBothTabs, "//Upgrade/", "<program>", "", "//Upgrade/", false},
        PageCase{"WriteOnly",
                 {{TOpcRW::orwWrite, "C:\\app\\Prog.exe", "//Upgrade/X/", true, false}},
                 "Sh_WysFtp",
                 {" Wyślij do FTP"},
                 "",
                 "",
                 "C:\\app\\Prog.exe",
                 "//Upgrade/X/",
                 false},
        PageCase{"ReadBothTabsOffered",
                 {{TOpcRW::orwRead, "//Upgrade/X/Prog.cab", "D:\\pkg", false, false}},
                 "Sh_PobFtp",
                 kBothTabs,
                 "//Upgrade/X/Prog.cab",
                 "D:\\pkg",
                 "",
                 "",
                 false},
        PageCase{"ReadOnlyAnnounced",
                 {{TOpcRW::orwRead, "//Upgrade/X/Prog.cab", "D:\\pkg", true, true}},
                 "Sh_PobFtp",
                 {" Pobierz z FTP"},
                 "//Upgrade/X/Prog.cab",
                 "D:\\pkg",
                 "",
                 "",
                 true},
        // Both directions afterwards: the page stays, both tabs, the defaults.
        PageCase{"AllAfterWrite",
                 {{TOpcRW::orwWrite, "C:\\app\\Prog.exe", "//Upgrade/X/", true, false},
                  {TOpcRW::orwALL, "ignored", "ignored", true, true}},
                 "Sh_WysFtp",
                 kBothTabs,
                 "//Upgrade/",
                 "<program>",
                 "C:\\app\\Prog.exe",
                 "//Upgrade/",
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UpgradeTransferWindow, RunModulShowsModallyUntilWyjdz) {
    upgrade::TUpgFrbx window;
    bool seen = false;
    // Runs inside Run_Modul's modal loop. It checks that the window is the active modal widget on
    // the send page, then clicks SpeedButton2, which must end the loop for Run_Modul to return.
    whenModal([&] {
        seen = window.isVisible() && QApplication::activeModalWidget() == &window;
        EXPECT_EQ(window.PgOdbNad->currentWidget(), window.Sh_WysFtp);
        window.SpeedButton2->click();
    });
    window.Run_Modul(TOpcRW::orwWrite, QStringLiteral("C:\\app\\Prog.exe"), QStringLiteral("//Upgrade/X/"), true,
                     false);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(window.isVisible());
    // RunMd stays set after Run_Modul has run.
    EXPECT_TRUE(window.RunMd);
}

struct InputCase {
    const char* name;
    // Pointer to the ButtonEdit member that this case drives.
    dialogs::ButtonEdit* upgrade::TUpgFrbx::*field;
    QString prompt;
    bool confirm;
};

class UpgradeInput : public ::testing::TestWithParam<InputCase> {};

TEST_P(UpgradeInput, DialogFillsTheFieldOnlyWhenConfirmed) {
    const InputCase& c = GetParam();
    upgrade::TUpgFrbx window;
    window.show();
    dialogs::ButtonEdit* field = window.*c.field;
    field->setText(QStringLiteral("//Upgrade/old"));
    // Inside the input dialog: the title, the prompt for this field, and the field's current text
    // as the starting value. Then a new value is entered and the dialog is accepted or rejected.
    whenModal([&] {
        EXPECT_EQ(window.InpDlg->windowTitle(), QStringLiteral("DANE Z FTP"));
        EXPECT_EQ(window.InpDlg->labelText(), c.prompt);
        EXPECT_EQ(window.InpDlg->textValue(), QStringLiteral("//Upgrade/old"));
        window.InpDlg->setTextValue(QStringLiteral("//Upgrade/new/"));
        c.confirm ? window.InpDlg->accept() : window.InpDlg->reject();
    });
    // The field's button opens the input dialog modally and returns when the dialog closes.
    field->button()->click();
    EXPECT_EQ(field->text(), c.confirm ? QStringLiteral("//Upgrade/new/") : QStringLiteral("//Upgrade/old"));
}

// The folder field of the send page and the file field of the fetch page, each confirmed and each
// cancelled.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpgradeInput,
    ::testing::Values(
        InputCase{"FolderConfirmed", &upgrade::TUpgFrbx::Ed_NadKatFtp, "Wpisz nazwę katalogu na FTP...", true},
        InputCase{"FolderCancelled", &upgrade::TUpgFrbx::Ed_NadKatFtp, "Wpisz nazwę katalogu na FTP...", false},
        InputCase{"FileConfirmed", &upgrade::TUpgFrbx::Ed_OdbPlkFtp, "Wpisz nazwę pliku na FTP...", true},
        InputCase{"FileCancelled", &upgrade::TUpgFrbx::Ed_OdbPlkFtp, "Wpisz nazwę pliku na FTP...", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UpgradeTransferWindow, FileOpenAndFolderBrowseGiveFullPaths) {
    QTemporaryDir dir;
    const QString exe = dir.filePath(QStringLiteral("Prog.exe"));
    test::writeFile(exe, "MZ");
    upgrade::TUpgFrbx window;
    window.show();
    QCoreApplication::processEvents();
    // The open dialog starts in the program's folder.
    EXPECT_EQ(QDir(window.OpenDlg->directory()).absolutePath(), QCoreApplication::applicationDirPath());

    whenModal([&] {
        window.OpenDlg->setDirectory(dir.path());
        window.OpenDlg->selectFile(exe);
        static_cast<QDialog*>(window.OpenDlg)->accept();
    });
    window.Ed_NadPlkLoc->button()->click();
    // The field holds the chosen path with the platform's native separators.
    EXPECT_EQ(window.Ed_NadPlkLoc->text(), QDir::toNativeSeparators(exe));

    // Cancelled: the field stays.
    whenModal([&] { window.OpenDlg->reject(); });
    window.Ed_NadPlkLoc->button()->click();
    EXPECT_EQ(window.Ed_NadPlkLoc->text(), QDir::toNativeSeparators(exe));

    // The browse starts where the field points.
    window.Ed_OdbKatLoc->setText(dir.path());
    whenModal([&] {
        EXPECT_EQ(QDir(window.FolderDlg->directory()).absolutePath(), QDir(dir.path()).absolutePath());
        window.FolderDlg->selectFile(dir.path());
        static_cast<QDialog*>(window.FolderDlg)->accept();
    });
    window.Ed_OdbKatLoc->button()->click();
    // Compared as absolute paths, since the field's text may differ in form from dir.path().
    EXPECT_EQ(QDir(window.Ed_OdbKatLoc->text()).absolutePath(), QDir(dir.path()).absolutePath());
}

TEST(UpgradeTransferWindow, BothPagesAgainstPyftpdlib) {
    const auto server = test::startPyFtpd();
    ASSERT_TRUE(server->started()) << server->why().toStdString();
    // Upgrade exists on the server and X below it does not, so the send has to create it.
    QDir().mkpath(server->root() + QStringLiteral("/Upgrade"));
    Workbench bench(server.get());
    auto& window = bench.window;
    QTemporaryDir dir;
    const QString exe = dir.filePath(QStringLiteral("Prog.exe"));
    test::writeFile(exe, QByteArray("program bytes ").repeated(50000));

    // Send: the fields with blanks around them.
    window.prepare(TOpcRW::orwWrite, QStringLiteral("  ") + exe + QStringLiteral(" "), QStringLiteral(" //Upgrade/X "),
                   true, false);
    window.show();
    // The blanks are trimmed and the folder gets a trailing slash. The program goes up packed as
    // Prog.cab in that folder, the one message names it, and PlikF keeps the remote path.
    window.Sbt_NadStart->click();
    ASSERT_EQ(bench.presenter.entries.size(), 1u);
    EXPECT_EQ(bench.presenter.entries[0].text, QStringLiteral("Wysłano //Upgrade/X/Prog.cab"));
    EXPECT_EQ(window.PlikF, QStringLiteral("//Upgrade/X/Prog.cab"));
    EXPECT_TRUE(QFile::exists(server->root() + QStringLiteral("/Upgrade/X/Prog.cab")));

    // Fetch without the closing message, then with it; each into a new
    // time-stamped folder beside the program, whatever "Katalog Loc :" says.
    for (const bool announce : {false, true}) {
        SCOPED_TRACE(announce);
        bench.presenter.entries.clear();
        // Cleared so that the check reads the path this fetch produced.
        window.PlikL.clear();
        window.prepare(TOpcRW::orwRead, QStringLiteral(" //Upgrade/X/Prog.cab "), dir.path(), false, announce);
        window.hide(); // shown again, as Run_Modul shows it
        window.show();
        window.Sbt_OdbStart->click();
        // PlikL holds the local path of the fetched file; slashes are normalised for the
        // comparison with applicationDirPath.
        const QString fetched = QString(window.PlikL).replace(QLatin1Char('\\'), QLatin1Char('/'));
        EXPECT_TRUE(fetched.startsWith(QCoreApplication::applicationDirPath() + QStringLiteral("/Update")))
            << fetched.toStdString();
        // The fetched file is the unpacked program, with the same bytes as the original.
        EXPECT_EQ(test::readFile(fetched), test::readFile(exe));
        if (announce) {
            ASSERT_EQ(bench.presenter.entries.size(), 1u);
            // With announce set, the one message is "Pobrano " followed by the local path.
            EXPECT_EQ(bench.presenter.entries[0].text, QStringLiteral("Pobrano ") + window.PlikL);
        } else {
            EXPECT_TRUE(bench.presenter.entries.empty());
        }
        // Removed so that each round and later tests start without Update folders.
        removeUpdateFolders();
    }
}

// "Wysłano" and "Pobrano" name only what went out or came in; the services
// have already told the operator what failed, and the last results stay.
TEST(UpgradeTransferWindow, NoSuccessMessageAfterAFailure) {
    const auto server = test::startPyFtpd();
    ASSERT_TRUE(server->started()) << server->why().toStdString();
    Workbench bench(server.get());
    auto& window = bench.window;
    QTemporaryDir dir;
    // Earlier results that the failed send and the failed fetch must leave in place.
    window.PlikF = QStringLiteral("//Upgrade/earlier.cab");
    window.PlikL = QStringLiteral("C:\\earlier\\Prog.exe");

    // The local program file does not exist.
    window.prepare(TOpcRW::orwWrite, dir.filePath(QStringLiteral("Missing.exe")), QStringLiteral("//Upgrade/X/"), true,
                   true);
    window.Sbt_NadStart->click();
    // The remote package does not exist, and no local folder is given.
    window.prepare(TOpcRW::orwRead, QStringLiteral("//Upgrade/X/Missing.cab"), QString(), true, true);
    window.Sbt_OdbStart->click();

    for (const auto& entry : bench.presenter.entries) {
        EXPECT_FALSE(entry.text.startsWith(QStringLiteral("Wysłano"))) << entry.text.toStdString();
        EXPECT_FALSE(entry.text.startsWith(QStringLiteral("Pobrano"))) << entry.text.toStdString();
    }
    const auto told = [&](const QString& text) {
        return std::any_of(bench.presenter.entries.begin(), bench.presenter.entries.end(),
                           [&](const auto& entry) { return entry.text == text; });
    };
    EXPECT_TRUE(told(QStringLiteral("Brak pliku //Upgrade/X/Missing.cab na FTP !")));
    // Nothing was uploaded for the missing local file.
    EXPECT_FALSE(QFile::exists(server->root() + QStringLiteral("/Upgrade/X/Missing.cab")));
    EXPECT_EQ(window.PlikF, QStringLiteral("//Upgrade/earlier.cab"));
    EXPECT_EQ(window.PlikL, QStringLiteral("C:\\earlier\\Prog.exe"));
    // Removes any Update folders left beside the program.
    removeUpdateFolders();
}

TEST(FtpFileListWindow, ListsTheFolderWhileShownAndHandsBackThePick) {
    const auto server = test::startPyFtpd();
    ASSERT_TRUE(server->started()) << server->why().toStdString();
    // Three files in Upgrade/X on the server, each with the same small content.
    for (const char* name : {"Alfa.cab", "Beta.cab", "Gamma.exe"}) {
        test::writeFile(server->root() + QStringLiteral("/Upgrade/X/") + QString::fromLatin1(name), "bytes");
    }
    Workbench bench(server.get());
    auto& list = bench.fileList;
    EXPECT_EQ(list.windowTitle(), QStringLiteral("UpgFFtpL*"));
    EXPECT_EQ(list.size(), QSize(169, 268));
    EXPECT_EQ(list.LBx->geometry(), QRect(0, 0, 169, 239));

    // The hidden button of the fetch page opens it on the folder of the
    // file path in "Plik FTP :"; a double click puts the pick there.
    bench.window.prepare(TOpcRW::orwRead, QStringLiteral(" //Upgrade/X/Old.cab "), QString(), false, false);
    bench.window.show();
    bool openWhileShown = false;
    QStringList shown;
    // While the list is shown modally: the session must be open, the names are read and a
    // screenshot is saved. A double click on Beta.cab then ends the pick.
    whenModal([&] {
        openWhileShown = list.sessionOpen() && list.isVisible();
        for (int i = 0; i < list.LBx->count(); ++i) {
            shown << list.LBx->item(i)->text();
        }
        EXPECT_FALSE(test::saveScreenshot(list, QStringLiteral("ftp_file_list")).isEmpty());
        const auto items = list.LBx->findItems(QStringLiteral("Beta.cab"), Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        emit list.LBx->itemDoubleClicked(items.first());
    });
    // Opens the list on the folder part of the trimmed field and waits until it closes.
    bench.window.SpeedButton1Click();
    EXPECT_TRUE(openWhileShown);
    shown.sort();
    EXPECT_EQ(shown, QStringList({"Alfa.cab", "Beta.cab", "Gamma.exe"}));
    // After the list returns, its session is closed and the window is hidden.
    EXPECT_FALSE(list.sessionOpen());
    EXPECT_FALSE(list.isVisible());
    // The pick replaces only the file name after the folder.
    EXPECT_EQ(bench.window.Ed_OdbPlkFtp->text(), QStringLiteral("//Upgrade/X/Beta.cab"));

    // Closed without a pick: the field stays, the session ends.
    whenModal([&] { list.close(); });
    bench.window.SpeedButton1Click();
    EXPECT_FALSE(list.sessionOpen());
    EXPECT_EQ(bench.window.Ed_OdbPlkFtp->text(), QStringLiteral("//Upgrade/X/Beta.cab"));
}

// A session that cannot be opened or a folder that cannot be listed ends
// Run_Modul before anything is shown, with no session left open.
TEST(FtpFileListWindow, FailuresRaiseBeforeTheShow) {
    const auto server = test::startPyFtpd();
    ASSERT_TRUE(server->started()) << server->why().toStdString();
    Workbench bench(server.get());
    auto& list = bench.fileList;
    const ftp::StoredAccount& a = bench.account;
    // A different password, scrambled with the same key as the stored one, so only its value is
    // wrong.
    const QString wrongPassword = ftp::StoreScrambled(QStringLiteral("wrong"), test::kKeyPassword);
    whenModal([] {}); // only the guard against a show
    // The login fails: Run_Modul throws and leaves no session open.
    EXPECT_ANY_THROW(list.Run_Modul(QStringLiteral("//Upgrade/"), a.host, a.user, wrongPassword));
    EXPECT_FALSE(list.sessionOpen());
    // The folder cannot be listed: Run_Modul throws and the session is closed again.
    EXPECT_ANY_THROW(list.Run_Modul(QStringLiteral("//Missing/"), a.host, a.user, a.password));
    EXPECT_FALSE(list.sessionOpen());
    EXPECT_FALSE(list.isVisible());

    // Through the window's hidden button the failure is reported, not thrown.
    bench.window.Ed_OdbPlkFtp->setText(QStringLiteral("//Missing/"));
    // Clicked through the window, the failure becomes an ErrorReport message instead of escaping
    // the click.
    bench.window.SpeedButton1->click();
    ASSERT_FALSE(bench.presenter.entries.empty());
    EXPECT_EQ(bench.presenter.entries.back().kind, text::MessageKind::ErrorReport);
}
