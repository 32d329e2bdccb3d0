// The main of every core test executable: an application object without
// windows, with the process's own formats, as start-up would make them.

#include "core/text/format_settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    korekta::text::applyProcessFormats();
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korekta"));
    // Downloads into TEMP land in a folder of the test run, not in the user's.
    QTemporaryDir temp;
    qputenv("TEMP", QFile::encodeName(temp.path()));
    return RUN_ALL_TESTS();
}
