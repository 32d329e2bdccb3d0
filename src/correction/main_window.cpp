/*
 * Builds the fixed-size correction window. It has a header panel with the title, a picture and an
 * edge line, three lines naming systems, each with a status label, and a bottom panel with START
 * and close buttons. Every handler reached from a signal or the event filter runs inside
 * app::guarded. SetSystemStatus changes one status slot: it recolours and rewrites the label and
 * stores the status in the matching field. The window centres itself on the primary screen the
 * first time it is shown.
 */
#include "correction/main_window.h"

#include "app/error_boundary.h"
#include "correction/download_picture.h"
#include "util/dialogs.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

namespace korekta::correction {
namespace {

const QColor kBackground(0xF5, 0xF8, 0xFA);
const QColor kPanelColour(0xCE, 0xE0, 0xF2);
const QColor kTextColour(0x4D, 0x6F, 0x95);

// Pixel size rather than point size, so text height matches the fixed pixel geometry used for
// every widget below.
QFont tahoma(int pixelHeight, bool bold = false) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

// Both roles are set so the same helper colours labels, which use WindowText, and tool buttons,
// which use ButtonText.
void setTextColour(QWidget* w, const QColor& colour) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, colour);
    pal.setColor(QPalette::ButtonText, colour);
    w->setPalette(pal);
}

QWidget* makePanel(QWidget* parent, const QRect& geometry) {
    auto* panel = new QWidget(parent);
    panel->setGeometry(geometry);
    // Without autoFillBackground the Window colour set below would not be painted behind the
    // panel.
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, kPanelColour);
    panel->setPalette(pal);
    return panel;
}

// A label that sizes itself to its text.
QLabel* makeLabel(QWidget* parent, const QString& text, QPoint at, int pixelHeight, const QColor& colour) {
    auto* label = new QLabel(text, parent);
    label->setFont(tahoma(pixelHeight));
    setTextColour(label, colour);
    label->move(at);
    // Sized after font and text are set; a later change of text does not resize the label.
    label->adjustSize();
    return label;
}

// A status label: fixed size, text centred.
QLabel* makeStatusLabel(QWidget* parent, QPoint at, const QColor& colour) {
    auto* label = new QLabel(QStringLiteral("AKTUALIZACJA"), parent);
    label->setFont(tahoma(13));
    setTextColour(label, colour);
    // A fixed 125 by 16 box, so a longer status text does not grow the label or shift the layout.
    label->setGeometry(QRect(at, QSize(125, 16)));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QToolButton* makeFlatButton(QWidget* parent, const QString& text, const QRect& geometry, bool bold) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setAutoRaise(true);
    button->setFont(tahoma(11, bold));
    setTextColour(button, kTextColour);
    button->setGeometry(geometry);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

TForm64::TForm64(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("Form64"));
    setWindowTitle(QStringLiteral("***"));
    // The width matches both panels, and the bottom panel (196 + 44) ends exactly at the height of
    // 240.
    setFixedSize(568, 240);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBackground);
    setPalette(pal);
    setFont(tahoma(11));
    setTextColour(this, kTextColour);

    Panel1 = makePanel(this, QRect(0, 0, 568, 31));
    Label1 = makeLabel(Panel1, QStringLiteral("Korekta SERWERA AKTUALIZACJI"), {20, 4}, 16, kTextColour);
    // A QLabel emits no click signal, so this window's eventFilter turns a left release on Label1
    // into Label1Click.
    Label1->installEventFilter(this);
    Label4 = makeLabel(Panel1, QStringLiteral("X10.4"), {285, 7}, 13, QColor(0x46, 0x65, 0x86));

    Image1 = new DownloadPicture(this);
    Image1->setGeometry(18, 41, 141, 139);
    DrawEdge1 = new EdgeLine(this);
    DrawEdge1->setGeometry(235, 55, 232, 12);

    Label3 = makeLabel(this, QStringLiteral("- System Produkcja "), {228, 73}, 15, kTextColour);
    Label2 = makeLabel(this, QStringLiteral("- Manager Produkcji "), {228, 101}, 15, kTextColour);
    Label5 = makeLabel(this, QStringLiteral("- Rivozoduvud Produkcji "), {228, 131}, 15, kTextColour);

    L_Prod = makeStatusLabel(this, {404, 75}, QColor(0x00, 0x80, 0xFF));
    L_Mang = makeStatusLabel(this, {404, 103}, QColor(0x00, 0x80, 0x00));
    L_Rejs = makeStatusLabel(this, {404, 133}, QColor(0x80, 0x00, 0x40));

    Panel2 = makePanel(this, QRect(0, 196, 568, 44));
    SBt_Start = makeFlatButton(Panel2, QStringLiteral("START"), QRect(362, 6, 75, 31), true);
    SBt_Zam = makeFlatButton(Panel2, QStringLiteral("Zamknij"), QRect(451, 12, 69, 23), false);
    // Each button handler runs inside app::guarded, like the timer and the label click.
    connect(SBt_Start, &QToolButton::clicked, this, [this] { app::guarded([this] { SBt_StartClick(); }); });
    connect(SBt_Zam, &QToolButton::clicked, this, [this] { app::guarded([this] { SBt_ZamClick(); }); });

    Tmr = new QTimer(this);
    Tmr->setInterval(1000);
    connect(Tmr, &QTimer::timeout, this, [this] { app::guarded([this] { TmrTimer(); }); });
}

TForm64::~TForm64() = default;

void TForm64::SetSystemStatus(std::uint8_t slot, TStKor status) {
    // A slot outside 0 to 2 returns here, before any label or field changes.
    QLabel* label = nullptr;
    TStKor* field = nullptr;
    switch (slot) {
    case 0:
        label = L_Prod;
        field = &ProdAStt;
        break;
    case 1:
        label = L_Mang;
        field = &MangAStt;
        break;
    case 2:
        label = L_Rejs;
        field = &RejsAStt;
        break;
    default:
        return;
    }
    // Colour and text both come from the status; the stored field is updated only after the label.
    setTextColour(label, statusColour(status));
    label->setText(statusText(status));
    *field = status;
}

void TForm64::Label1Click() {
    // The three texts are joined by CR LF, one per line of the message.
    util::ShowInfo(ProdFLL + QStringLiteral("\r\n") + MangFLL + QStringLiteral("\r\n") + RejsFLL);
}

void TForm64::SBt_ZamClick() {
    close();
}

void TForm64::SBt_StartClick() {
    // The correction run arrives with the refresh cycle.
}

void TForm64::TmrTimer() {
    // The periodic refresh arrives with the connection register.
}

bool TForm64::eventFilter(QObject* watched, QEvent* event) {
    // The release must fall inside the label's own rectangle, so pressing and then dragging off
    // the label does not count as a click.
    if (watched == Label1 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        Label1->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        app::guarded([this] { Label1Click(); });
        // Returning true consumes the release, so the label gets no further handling of it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm64::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // placed_ makes the centring happen only on the first show; later shows keep the position the
    // window was moved to.
    if (!placed_) {
        placed_ = true;
        centreOnDesktop();
    }
}

void TForm64::centreOnDesktop() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the window stays where it is.
    if (screen == nullptr) {
        return;
    }
    // frameGeometry includes the title bar and border, so the whole window is centred, not only
    // its client area.
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

} // namespace korekta::correction
