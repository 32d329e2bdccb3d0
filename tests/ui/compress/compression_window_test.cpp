// The window "  KOMPRESJA DANYCH*" over a packing run and an unpacking run.

#include "support/recorders.h"
#include "support/screenshots.h"
#include "support/test_files.h"
#include "ui/compress/compression_window.h"

#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korekta;
using namespace korekta::compress;

TEST(CompressionWindow, LayoutAndAPackingRun) {
    QTemporaryDir dir;
    test::RecordingPresenter presenter;
    test::InstantTicks ticks;
    TUnvFMZip window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("  KOMPRESJA DANYCH*"));
    // The size and the child geometries are fixed pixel values, so any layout change shows up
    // here.
    EXPECT_EQ(window.size(), QSize(562, 54));
    EXPECT_EQ(window.L_CCmp->geometry(), QRect(292, 6, 242, 15));
    EXPECT_EQ(window.PBarC->geometry(), QRect(16, 23, 531, 10));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window.L_FNaz->text(), QStringLiteral("----"));

    const QString source = dir.filePath(QStringLiteral("Ramplo.exe"));
    test::writeFile(source, QByteArray(300000, 'r'));
    QString shot;
    bool wasVisible = false;
    // Replaces OnProgress with a hook that still forwards to the service's own handler, so the bar
    // and labels keep advancing. The hook takes a single screenshot once 150000 of the 300000
    // bytes are reported, which proves the window is visible mid-run.
    window.CCompr.OnProgress = [&](TCustomCabComponent&, const QString& name, std::int32_t index, std::int64_t size,
                                   std::int64_t total) {
        window.service().CComprProgress(name, index, size, total);
        if (shot.isEmpty() && size >= 150000) {
            wasVisible = window.isVisible();
            shot = test::saveScreenshot(window, QStringLiteral("compression_window"));
        }
    };
    // The cabinet is named after the target with ".cab" added: "Ramplo" gives "Ramplo.cab", as
    // PlkCCmp shows afterwards.
    window.CCompres({source}, dir.filePath(QStringLiteral("Ramplo")));
    EXPECT_TRUE(wasVisible);
    EXPECT_FALSE(shot.isEmpty());
    // The window hides itself again when the packing ends.
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.L_CCmp->text().startsWith(QStringLiteral("Wsp.: "))) << window.L_CCmp->text().toStdString();
    // The bar's maximum is the total source size, 300000 bytes for the one file.
    EXPECT_EQ(window.PBarC->maximum(), 300000);
    EXPECT_EQ(window.PlkCCmp, dir.filePath(QStringLiteral("Ramplo.cab")));

    QString first;
    // Unpacks into "out", which does not exist yet. first receives the name of the first file
    // unpacked.
    window.DCompres(window.PlkCCmp, dir.filePath(QStringLiteral("out")), first);
    EXPECT_EQ(first, QStringLiteral("Ramplo.exe"));
    EXPECT_EQ(window.L_CCmp->text(), QStringLiteral("1 plików (300000 bajtów"));
    // The missing folder was announced, then made.
    ASSERT_EQ(presenter.entries.size(), 1u);
    EXPECT_EQ(presenter.entries[0].text, QStringLiteral("Katalog ") + dir.filePath(QStringLiteral("out")) +
                                             QStringLiteral(" musi być utworzony "));
}
