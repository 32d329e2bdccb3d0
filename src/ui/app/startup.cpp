#include "ui/app/startup.h"

#include "core/ftp/builtin_account.h"
#include "core/text/format_settings.h"
#include "ui/app/window_registry.h"
#include "ui/compress/compression_window.h"
#include "ui/correction/main_window.h"
#include "ui/dialogs/qt_presenter.h"
#include "ui/ftp/transfer_window.h"
#include "ui/upgrade/upgrade_manager.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>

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
    // The fixed order: Form64, UpgFrbx, UnvFUpgr, UpgFFtpL, UnvFMZip, UnvFCFtp,
    // as far as they exist; the main window always first.
    mainWindow_ = create<correction::TForm64>("Form64");
    auto* upgrades = create<upgrade::TUnvFUpgr>("UnvFUpgr");
    auto* compression = create<compress::TUnvFMZip>("UnvFMZip");
    const ftp::StoredAccount account = ftp::builtInAccount();
    auto* transfer = create<ftp::TUnvFCFtp>("UnvFCFtp", account.hostUserKey, account.passwordKey);
    mainWindow_->setTransferService(transfer, account);
    upgrades->setServices(transfer->service(), compression->service(), account);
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

    // 4. The windows, in their order.
    ProgramWindows windows;

    // 5. The message loop; showing the main window starts its work.
    windows.mainWindow().show();
    return QApplication::exec();
}

} // namespace korekta::app
