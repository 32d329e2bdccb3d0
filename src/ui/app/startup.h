#pragma once

// Program start-up: the fixed formats, the application object, the windows
// in their order, the message loop.

#include <memory>
#include <vector>

class QWidget;

namespace korekta::correction {
class TForm64;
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

private:
    template <class W, class... Args> W* create(const char* instanceName, Args&&... args);

    std::vector<std::unique_ptr<QWidget>> owned_;
    correction::TForm64* mainWindow_ = nullptr;
};

// Makes Tahoma available: where the system has no font of that name, the
// metric-compatible files of the Wine fonts are registered with the program.
void registerFallbackFonts();

// The program: start-up, the message loop until the main window closes.
int runProgram(int argc, char** argv);

} // namespace korekta::app
