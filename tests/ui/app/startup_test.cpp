#include "ui/app/startup.h"
#include "ui/app/window_registry.h"
#include "ui/correction/main_window.h"

#include <QApplication>
#include <QFontInfo>
#include <QTimer>
#include <gtest/gtest.h>

using namespace korekta;

TEST(Startup, CreatesTheWindowsInOrderHiddenAndRegistered) {
    {
        app::ProgramWindows windows;
        const QStringList names = app::registeredWindowNames();
        ASSERT_FALSE(names.isEmpty());
        EXPECT_EQ(names.first(), QStringLiteral("Form64"));
        EXPECT_EQ(app::windowAs<correction::TForm64>(QStringLiteral("Form64")), &windows.mainWindow());
        for (const QString& name : names) {
            QWidget* w = app::findWindow(name);
            ASSERT_NE(w, nullptr) << name.toStdString();
            EXPECT_FALSE(w->isVisible()) << name.toStdString();
            // Only the main window ends the program when it closes.
            EXPECT_EQ(w->testAttribute(Qt::WA_QuitOnClose), name == QStringLiteral("Form64")) << name.toStdString();
        }
    }
    EXPECT_TRUE(app::registeredWindowNames().isEmpty());
    EXPECT_EQ(app::findWindow(QStringLiteral("Form64")), nullptr);
}

TEST(Startup, ClosingTheMainWindowEndsTheLoop) {
    app::ProgramWindows windows;
    windows.mainWindow().show();
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); }); // the close did not end the loop
    // "Zamknij" once the window's first register download (refused here) is
    // over: clicked during it, it would be dropped.
    QTimer::singleShot(500, &windows.mainWindow(), [&] { windows.mainWindow().SBt_ZamClick(); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(windows.mainWindow().isVisible());
}

TEST(Startup, TahomaIsAvailable) {
    QFont font(QStringLiteral("Tahoma"));
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Tahoma"));
}
