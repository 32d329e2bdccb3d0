#pragma once

// Program start-up: the fixed formats, the application object, the windows
// in their order, the message loop.

#include "core/upgrade/folder_list_session.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace korekta::correction {
class TForm64;
}
namespace korekta::upgrade {
class TUpgFrbx;
}

namespace korekta::app {

// The process-wide windows, created in their fixed order (the main window
// first), registered under their instance names, none of them shown.
// Destroying the set destroys the windows in reverse order.
class ProgramWindows {
public:
    ProgramWindows();
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    correction::TForm64& mainWindow() const { return *mainWindow_; }
    upgrade::TUpgFrbx& upgradeWindow() const { return *upgradeWindow_; }

private:
    template <class W, class... Args> W* create(const char* instanceName, Args&&... args);

    std::vector<std::unique_ptr<QWidget>> owned_;
    correction::TForm64* mainWindow_ = nullptr;
    upgrade::TUpgFrbx* upgradeWindow_ = nullptr;
};

// What `korekta --upgrade [read SERVER_FILE LOCAL_FOLDER | write LOCAL_EXE
// SERVER_FOLDER]` asks for: the upgrade transfer window in place of the main
// window, opened through its Run_Modul with these arguments.
struct UpgradeRequest {
    upgrade::TOpcRW direction = upgrade::TOpcRW::orwALL;
    QString first;
    QString second;
    bool onlyThisPage = false;
    bool announce = true;
};

// The program's arguments (without the program's own name): nothing for the
// main window, a request for --upgrade. Raises Error with the usage for
// anything else.
std::optional<UpgradeRequest> parseArguments(const QStringList& arguments);

// Makes Tahoma available: where the system has no font of that name, the
// metric-compatible files of the Wine fonts are registered with the program.
void registerFallbackFonts();

// The program: start-up, the message loop until the main window closes.
int runProgram(int argc, char** argv);

} // namespace korekta::app
