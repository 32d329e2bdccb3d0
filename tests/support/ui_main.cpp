// The main of every window test executable: a headless application object
// with the process's own formats and fonts, as start-up would make them.

#include "core/text/format_settings.h"
#include "ui/app/startup.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    korekta::text::applyProcessFormats();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korekta"));
    korekta::app::registerFallbackFonts();
    // Downloads into TEMP land in a folder of the test run, not in the user's.
    QTemporaryDir temp;
    qputenv("TEMP", QFile::encodeName(temp.path()));
    return RUN_ALL_TESTS();
}
