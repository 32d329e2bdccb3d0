#include "ui/app/startup.h"

#include "core/ftp/builtin_account.h"
#include "core/text/errors.h"
#include "core/text/format_settings.h"
#include "ui/app/window_registry.h"
#include "ui/compress/compression_window.h"
#include "ui/correction/main_window.h"
#include "ui/dialogs/qt_presenter.h"
#include "ui/ftp/transfer_window.h"
#include "ui/upgrade/ftp_file_list_window.h"
#include "ui/upgrade/upgrade_manager.h"
#include "ui/upgrade/upgrade_transfer_window.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <cstdio>

namespace korekta::app {

template <class W, class... Args> W* ProgramWindows::create(const char* instanceName, Args&&... args) {
    auto window = std::make_unique<W>(std::forward<Args>(args)...);
    W* raw = window.get();
    const QString name = QString::fromLatin1(instanceName);
    raw->setObjectName(name);
    // Only the main window's closing ends the program; a service window
    // that happens to be the last one shown must not.
    raw->setAttribute(Qt::WA_QuitOnClose, owned_.empty());
    registerWindow(name, raw);
    owned_.push_back(std::move(window));
    return raw;
}

ProgramWindows::ProgramWindows() {
    // The fixed order, the main window first; each is wired to the ones it
    // uses once all exist.
    const ftp::StoredAccount account = ftp::builtInAccount();
    mainWindow_ = create<correction::TForm64>("Form64");
    upgradeWindow_ = create<upgrade::TUpgFrbx>("UpgFrbx");
    auto* upgrades = create<upgrade::TUnvFUpgr>("UnvFUpgr");
    auto* fileList = create<upgrade::TUpgFFtpL>("UpgFFtpL", account.hostUserKey, account.passwordKey);
    auto* compression = create<compress::TUnvFMZip>("UnvFMZip");
    auto* transfer = create<ftp::TUnvFCFtp>("UnvFCFtp", account.hostUserKey, account.passwordKey);
    mainWindow_->setTransferService(transfer, account);
    upgrades->setServices(transfer->service(), compression->service(), account);
    upgradeWindow_->setCollaborators(*upgrades, *fileList, account);
}

ProgramWindows::~ProgramWindows() {
    while (!owned_.empty()) {
        unregisterWindow(owned_.back()->objectName());
        owned_.pop_back();
    }
}

void registerFallbackFonts() {
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma"), Qt::CaseInsensitive)) {
        return;
    }
    for (const char* path : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"}) {
        const QString file = QString::fromLatin1(path);
        if (QFile::exists(file)) {
            QFontDatabase::addApplicationFont(file);
        }
    }
}

std::optional<UpgradeRequest> parseArguments(const QStringList& arguments) {
    if (arguments.isEmpty()) {
        return std::nullopt;
    }
    const QString usage = QStringLiteral("Usage: korekta [--upgrade [read SERVER_FILE LOCAL_FOLDER | write "
                                         "LOCAL_EXE SERVER_FOLDER]]");
    if (arguments.first() != QLatin1String("--upgrade")) {
        throw Error(QStringLiteral("Unknown argument \"%1\". %2").arg(arguments.first(), usage));
    }
    UpgradeRequest request;
    if (arguments.size() == 1) {
        return request;
    }
    const QString& direction = arguments.at(1);
    if (direction == QLatin1String("read")) {
        request.direction = upgrade::TOpcRW::orwRead;
    } else if (direction == QLatin1String("write")) {
        request.direction = upgrade::TOpcRW::orwWrite;
    } else {
        throw Error(QStringLiteral("Unknown direction \"%1\". %2").arg(direction, usage));
    }
    if (arguments.size() != 4) {
        throw Error(QStringLiteral("\"%1\" takes two paths. %2").arg(direction, usage));
    }
    request.first = arguments.at(2);
    request.second = arguments.at(3);
    request.onlyThisPage = true;
    return request;
}

int runProgram(int argc, char** argv) {
    // 1. The process's own date and time formats, before anything else exists.
    text::applyProcessFormats();
    // 2. Nothing re-reads them later: the program's date texts never consult
    //    the system locale, so a change of the regional settings cannot reach them.
    // 3. The application object.
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korekta"));
    QApplication::setQuitOnLastWindowClosed(true);
    registerFallbackFonts();
    dialogs::QtPresenter presenter;
    text::ScopedPresenter presenterInForce(presenter);

    std::optional<UpgradeRequest> upgradeRequest;
    try {
        upgradeRequest = parseArguments(QApplication::arguments().mid(1));
    } catch (const Error& error) {
        std::fprintf(stderr, "korekta: %s\n", error.message().toLocal8Bit().constData());
        return 2;
    }

    // 4. The windows, in their order.
    ProgramWindows windows;
    if (upgradeRequest) {
        // The upgrade transfer window in place of the main one, until it closes.
        const UpgradeRequest& r = *upgradeRequest;
        // The program's window now: a message box closing over it must not end the program.
        windows.upgradeWindow().setAttribute(Qt::WA_QuitOnClose, true);
        windows.upgradeWindow().Run_Modul(r.direction, r.first, r.second, r.onlyThisPage, r.announce);
        return 0;
    }

    // 5. The message loop; showing the main window starts its work.
    windows.mainWindow().show();
    return QApplication::exec();
}

} // namespace korekta::app
