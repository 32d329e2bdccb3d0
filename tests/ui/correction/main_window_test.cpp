/*
 * Checks TForm64 with no transfer service: its designed geometry, fonts and colours, the three
 * status labels before and after SetSystemStatus, the paths shown by a title click, the close
 * button, the drawn download picture and a screenshot. slotViews pairs each status label with the
 * field it shows, in the slot order SetSystemStatus uses: 0 Prod, 1 Mang, 2 Rejs.
 */
#include "support/recorders.h"
#include "support/screenshots.h"
#include "ui/correction/download_picture.h"
#include "ui/correction/main_window.h"

#include <QCoreApplication>
#include <QFontInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace korekta;
using namespace korekta::correction;

namespace {

// Reads the WindowText role, which is the colour the widget draws its text in.
QColor textColour(const QWidget* w) {
    return w->palette().color(QPalette::WindowText);
}

struct SlotView {
    QLabel* label;
    TStKor* field;
};

std::array<SlotView, 3> slotViews(TForm64& f) {
    return {{{f.L_Prod, &f.ProdAStt}, {f.L_Mang, &f.MangAStt}, {f.L_Rejs, &f.RejsAStt}}};
}

} // namespace

TEST(MainWindow, LayoutAsDesigned) {
    TForm64 form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("***"));
    EXPECT_EQ(form.size(), QSize(568, 240));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(form.minimumSize(), form.maximumSize()); // fixed frame
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(0xF5, 0xF8, 0xFA));
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

    const struct {
        QWidget* widget;
        QRect geometry; // an empty size: sized to its text
        QWidget* parent;
    } components[] = {
        {form.Panel1, {0, 0, 568, 31}, &form},           {form.Label1, {20, 4, 0, 0}, form.Panel1},
        {form.Label4, {285, 7, 0, 0}, form.Panel1},      {form.Image1, {18, 41, 141, 139}, &form},
        {form.DrawEdge1, {235, 55, 232, 12}, &form},     {form.Label3, {228, 73, 0, 0}, &form},
        {form.Label2, {228, 101, 0, 0}, &form},          {form.Label5, {228, 131, 0, 0}, &form},
        {form.L_Prod, {404, 75, 125, 16}, &form},        {form.L_Mang, {404, 103, 125, 16}, &form},
        {form.L_Rejs, {404, 133, 125, 16}, &form},       {form.Panel2, {0, 196, 568, 44}, &form},
        {form.SBt_Start, {362, 6, 75, 31}, form.Panel2}, {form.SBt_Zam, {451, 12, 69, 23}, form.Panel2},
    };
    for (const auto& c : components) {
        ASSERT_NE(c.widget, nullptr);
        EXPECT_EQ(c.widget->parentWidget(), c.parent);
        EXPECT_EQ(c.widget->pos(), c.geometry.topLeft());
        // An empty size means the widget grows to its text, so only its position is compared.
        if (!c.geometry.size().isEmpty()) {
            EXPECT_EQ(c.widget->size(), c.geometry.size());
        }
    }
    EXPECT_EQ(form.Panel1->palette().color(QPalette::Window), QColor(0xCE, 0xE0, 0xF2));
    EXPECT_EQ(form.Panel2->palette().color(QPalette::Window), QColor(0xCE, 0xE0, 0xF2));

    const struct {
        QWidget* widget;
        QString text;
        int pixelSize;
        bool bold;
        QColor colour;
    } texts[] = {
        {form.Label1, QStringLiteral("Korekta SERWERA AKTUALIZACJI"), 16, false, QColor(0x4D, 0x6F, 0x95)},
        {form.Label4, QStringLiteral("X10.4"), 13, false, QColor(0x46, 0x65, 0x86)},
        {form.Label3, QStringLiteral("- System Produkcja "), 15, false, QColor(0x4D, 0x6F, 0x95)},
        {form.Label2, QStringLiteral("- Manager Produkcji "), 15, false, QColor(0x4D, 0x6F, 0x95)},
        {form.Label5, QStringLiteral("- Rivozoduvud Produkcji "), 15, false, QColor(0x4D, 0x6F, 0x95)},
        {form.SBt_Start, QStringLiteral("START"), 11, true, QColor(0x4D, 0x6F, 0x95)},
        {form.SBt_Zam, QStringLiteral("Zamknij"), 11, false, QColor(0x4D, 0x6F, 0x95)},
    };
    for (const auto& t : texts) {
        // Each entry is either a label or a tool button, and the text is read from whichever cast
        // succeeds.
        const auto* label = qobject_cast<QLabel*>(t.widget);
        const auto* button = qobject_cast<QToolButton*>(t.widget);
        EXPECT_EQ(label != nullptr ? label->text() : button->text(), t.text);
        EXPECT_EQ(t.widget->font().family(), QStringLiteral("Tahoma"));
        EXPECT_EQ(t.widget->font().pixelSize(), t.pixelSize) << t.text.toStdString();
        EXPECT_EQ(t.widget->font().bold(), t.bold) << t.text.toStdString();
        EXPECT_EQ(textColour(t.widget), t.colour) << t.text.toStdString();
    }
    // The labels grow to their text; the title leaves room for "X10.4".
    EXPECT_LE(form.Label1->geometry().right(), form.Label4->x());
    EXPECT_LE(form.Label5->geometry().right(), form.L_Rejs->x());
    EXPECT_TRUE(form.SBt_Start->autoRaise());
    EXPECT_FALSE(form.Tmr->isActive());
    // The one-second refresh timer exists but is not running on a fresh form.
    EXPECT_EQ(form.Tmr->interval(), 1000);
}

TEST(MainWindow, StatusLabelsBeforeAnyRefresh) {
    TForm64 form;
    // Each slot has its own design colour before any refresh, unlike the colours given by status.
    const QColor design[] = {QColor(0x00, 0x80, 0xFF), QColor(0x00, 0x80, 0x00), QColor(0x80, 0x00, 0x40)};
    const auto views = slotViews(form);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(views[i].label->text(), QStringLiteral("AKTUALIZACJA"));
        EXPECT_EQ(textColour(views[i].label), design[i]);
        EXPECT_EQ(views[i].label->font().pixelSize(), 13);
        EXPECT_TRUE(views[i].label->alignment().testFlag(Qt::AlignHCenter));
        EXPECT_EQ(*views[i].field, TStKor::stpBrak);
    }
    EXPECT_FALSE(form.isConIP || form.isProd || form.isMang || form.isRejs);
    EXPECT_TRUE(form.ProdFLL.isEmpty() && form.MangFLL.isEmpty() && form.RejsFLL.isEmpty());
}

// A fresh form per case shows that a status changes only its own slot's label and field. stpBrak
// and stpNULL share the grey "----".
TEST(MainWindow, SetSystemStatus) {
    const struct {
        TStKor status;
        QString text;
        QColor colour;
    } cases[] = {
        {TStKor::stpBrak, QStringLiteral("----"), QColor(0x80, 0x80, 0x80)},
        {TStKor::stpOK, QStringLiteral("OK !"), QColor(0x00, 0x80, 0x00)},
        {TStKor::stpAKT, QStringLiteral("DO AKTUALIZACJI"), QColor(0x00, 0x80, 0xFF)},
        {TStKor::stpRun, QStringLiteral("URUCHOMIONY"), QColor(0xFF, 0x00, 0x00)},
        {TStKor::stpNULL, QStringLiteral("----"), QColor(0x80, 0x80, 0x80)},
    };
    for (std::uint8_t slot = 0; slot < 3; ++slot) {
        for (const auto& c : cases) {
            TForm64 form;
            form.SetSystemStatus(slot, c.status);
            const auto views = slotViews(form);
            for (std::uint8_t other = 0; other < 3; ++other) {
                if (other == slot) {
                    EXPECT_EQ(views[other].label->text(), c.text);
                    EXPECT_EQ(textColour(views[other].label), c.colour);
                    EXPECT_EQ(*views[other].field, c.status);
                } else {
                    EXPECT_EQ(views[other].label->text(), QStringLiteral("AKTUALIZACJA"));
                    EXPECT_EQ(*views[other].field, TStKor::stpBrak);
                }
            }
        }
    }
}

TEST(MainWindow, SetSystemStatusOutsideTheSlotsChangesNothing) {
    // Slot numbers past 2, up to 255, are ignored: no label or field changes.
    for (std::uint8_t slot : {3, 4, 255}) {
        TForm64 form;
        form.SetSystemStatus(slot, TStKor::stpRun);
        for (const auto& v : slotViews(form)) {
            EXPECT_EQ(v.label->text(), QStringLiteral("AKTUALIZACJA"));
            EXPECT_EQ(*v.field, TStKor::stpBrak);
        }
    }
}

TEST(MainWindow, TitleClickShowsThePaths) {
    test::RecordingPresenter presenter;
    TForm64 form;
    form.show();
    // Sends a press and a release at (5,5) inside Label1. On the release no button is still held,
    // hence NoButton.
    auto click = [&form] {
        const QPointF at(5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, form.Label1->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, form.Label1->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(form.Label1, &press);
        QCoreApplication::sendEvent(form.Label1, &release);
    };
    // With all paths empty, the text is just the two CRLF separators. With Mang empty, the second
    // text has an empty middle line.
    click();
    form.ProdFLL = QStringLiteral("C:\\Prod\\Prod.exe");
    form.RejsFLL = QStringLiteral("D:\\Rejs\\Rejs.exe");
    click();
    using Entry = test::RecordingPresenter::Entry;
    const std::vector<Entry> expected = {
        {text::MessageKind::Information, QStringLiteral("\r\n\r\n")},
        {text::MessageKind::Information, QStringLiteral("C:\\Prod\\Prod.exe\r\n\r\nD:\\Rejs\\Rejs.exe")},
    };
    EXPECT_EQ(presenter.entries, expected);
}

TEST(MainWindow, CloseButtonClosesTheWindow) {
    TForm64 form;
    form.show();
    ASSERT_TRUE(form.isVisible());
    form.SBt_Zam->click();
    EXPECT_FALSE(form.isVisible());
}

TEST(MainWindow, PictureIsABlueArrowOverABar) {
    const QImage image = DownloadPicture::render();
    EXPECT_EQ(image.size(), QSize(500, 500));
    // Blue here means opaque, with blue above red by more than 60 and above green.
    const auto isBlue = [](QColor c) { return c.alpha() == 255 && c.blue() > c.red() + 60 && c.blue() > c.green(); };
    EXPECT_TRUE(isBlue(image.pixelColor(250, 150)));  // the shaft
    EXPECT_TRUE(isBlue(image.pixelColor(250, 330)));  // the head
    EXPECT_TRUE(isBlue(image.pixelColor(250, 445)));  // the bar
    // The gap between the head and the bar, and the corner, stay fully transparent.
    EXPECT_EQ(image.pixelColor(250, 405).alpha(), 0); // the gap between them
    EXPECT_EQ(image.pixelColor(20, 20).alpha(), 0);
}

TEST(MainWindow, Screenshot) {
    TForm64 form;
    form.show();
    QCoreApplication::processEvents();
    const QString path = test::saveScreenshot(form, QStringLiteral("main_window"));
    ASSERT_FALSE(path.isEmpty());
    const QImage shot(path);
    EXPECT_EQ(shot.size(), QSize(568, 240));
    // The sampled points fall on the top panel, the client area and the bottom panel, each of
    // which must show its designed colour.
    EXPECT_EQ(shot.pixelColor(560, 5), QColor(0xCE, 0xE0, 0xF2));   // top panel
    EXPECT_EQ(shot.pixelColor(200, 190), QColor(0xF5, 0xF8, 0xFA)); // client area
    EXPECT_EQ(shot.pixelColor(5, 235), QColor(0xCE, 0xE0, 0xF2));   // bottom panel
}
