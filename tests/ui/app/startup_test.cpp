/*
 * Checks start-up. ProgramWindows builds the six registered windows hidden, and removes them from
 * the registry when it is destroyed. Closing the main window ends the event loop with code 0. The
 * Tahoma family resolves. parseArguments turns the upgrade command line into a request, returns
 * nothing for no arguments, and throws for a malformed one.
 */
#include "core/text/errors.h"
#include "ui/app/startup.h"
#include "ui/app/window_registry.h"
#include "ui/correction/main_window.h"
#include "ui/upgrade/upgrade_transfer_window.h"

#include <QApplication>
#include <QFontInfo>
#include <QTimer>
#include <gtest/gtest.h>

using namespace korekta;

TEST(Startup, CreatesTheWindowsInOrderHiddenAndRegistered) {
    {
        // The block exists so that ProgramWindows is destroyed before the checks after it, which
        // expect the registry to be empty again.
        app::ProgramWindows windows;
        const QStringList names = app::registeredWindowNames();
        // The expected list is compared in order, so it also fixes the order in which the windows
        // are registered.
        EXPECT_EQ(names, QStringList({"Form64", "UpgFrbx", "UnvFUpgr", "UpgFFtpL", "UnvFMZip", "UnvFCFtp"}));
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
    // If the close does not end the loop, this ends it after 5 s with code 1, so the exec check
    // below fails instead of the test hanging.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); }); // the close did not end the loop
    // "Zamknij" once the window's first register download (refused here) is
    // over: clicked during it, it would be dropped.
    QTimer::singleShot(500, &windows.mainWindow(), [&] { windows.mainWindow().SBt_ZamClick(); });
    // exec returns 0 only if the loop was ended by the main window closing, because it is the only
    // window with WA_QuitOnClose.
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(windows.mainWindow().isVisible());
}

TEST(Startup, TahomaIsAvailable) {
    QFont font(QStringLiteral("Tahoma"));
    // QFontInfo reports the family actually matched, so a substituted font would fail this check.
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Tahoma"));
}

TEST(Startup, UpgradeArguments) {
    using upgrade::TOpcRW;
    // No arguments at all means no upgrade request, not an error.
    EXPECT_FALSE(app::parseArguments({}).has_value());
    struct Case {
        QStringList arguments;
        TOpcRW direction;
        QString first, second;
        bool onlyThisPage;
    };
    // A bare "--upgrade" gives orwALL with empty paths and onlyThisPage false. "read" and "write"
    // each take exactly two paths and set onlyThisPage.
    for (const Case& c : {
             Case{{"--upgrade"}, TOpcRW::orwALL, "", "", false},
             Case{{"--upgrade", "read", "//Upgrade/X/Prog.cab", "D:\\pkg"},
                  TOpcRW::orwRead,
                  "//Upgrade/X/Prog.cab",
                  "D:\\pkg",
                  true},
             Case{{"--upgrade", "write", "C:\\app\\Prog.exe", "//Upgrade/X/"},
                  TOpcRW::orwWrite,
                  "C:\\app\\Prog.exe",
                  "//Upgrade/X/",
                  true},
         }) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const auto request = app::parseArguments(c.arguments);
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(request->direction, c.direction);
        EXPECT_EQ(request->first, c.first);
        EXPECT_EQ(request->second, c.second);
        EXPECT_EQ(request->onlyThisPage, c.onlyThisPage);
        // Every accepted request is announced.
        EXPECT_TRUE(request->announce);
    }
    for (const QStringList& wrong :
         {QStringList{"--upgade"}, QStringList{"--upgrade", "fetch", "a", "b"},
          QStringList{"--upgrade", "read", "//Upgrade/X/Prog.cab"}, QStringList{"--upgrade", "write", "a", "b", "c"}}) {
        // A misspelt flag, an unknown direction, one path too few and one too many all throw
        // Error, unlike the empty list.
        EXPECT_THROW(app::parseArguments(wrong), Error) << wrong.join(QLatin1Char(' ')).toStdString();
    }
}
