#include "ui/correction/main_window.h"

#include "core/correction/correction_run.h"
#include "core/probes/probes.h"
#include "core/text/dialogs.h"
#include "core/text/errors.h"
#include "core/text/text_helpers.h"
#include "platform/files.h"
#include "ui/correction/download_picture.h"
#include "ui/dialogs/error_boundary.h"
#include "ui/dialogs/window_placement.h"
#include "ui/ftp/transfer_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>

namespace korekta::correction {
namespace {

const QColor kBackground(0xF5, 0xF8, 0xFA);
const QColor kPanelColour(0xCE, 0xE0, 0xF2);
const QColor kTextColour(0x4D, 0x6F, 0x95);

// Marks the window busy for the length of its own transfer. The window
// blocks while it waits on the network, so input given meanwhile waits in
// the queue: it is let through while the window is still busy, which drops
// it, and input given after the transfer works at once.
class BusyScope {
public:
    explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
    ~BusyScope() {
        try {
            QCoreApplication::processEvents();
        } catch (...) {
            // Handlers are guarded; nothing may leave a destructor.
        }
        busy_ = false;
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& busy_;
};

QColor statusColour(TStKor status) {
    switch (status) {
    case TStKor::stpOK:
        return QColor(0x00, 0x80, 0x00);
    case TStKor::stpAKT:
        return QColor(0x00, 0x80, 0xFF);
    case TStKor::stpRun:
        return QColor(0xFF, 0x00, 0x00);
    case TStKor::stpBrak:
    case TStKor::stpNULL:
        break;
    }
    return QColor(0x80, 0x80, 0x80);
}

QFont tahoma(int pixelHeight, bool bold = false) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

void setTextColour(QWidget* w, const QColor& colour) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, colour);
    pal.setColor(QPalette::ButtonText, colour);
    w->setPalette(pal);
}

QWidget* makePanel(QWidget* parent, const QRect& geometry) {
    auto* panel = new QWidget(parent);
    panel->setGeometry(geometry);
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
    label->adjustSize();
    return label;
}

// A status label: fixed size, text centred.
QLabel* makeStatusLabel(QWidget* parent, QPoint at, const QColor& colour) {
    auto* label = new QLabel(QStringLiteral("AKTUALIZACJA"), parent);
    label->setFont(tahoma(13));
    setTextColour(label, colour);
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
    setFixedSize(568, 240);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBackground);
    setPalette(pal);
    setFont(tahoma(11));
    setTextColour(this, kTextColour);

    Panel1 = makePanel(this, QRect(0, 0, 568, 31));
    Label1 = makeLabel(Panel1, QStringLiteral("Korekta SERWERA AKTUALIZACJI"), {20, 4}, 16, kTextColour);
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
    connect(SBt_Start, &QToolButton::clicked, this, [this] { dialogs::guarded([this] { SBt_StartClick(); }); });
    connect(SBt_Zam, &QToolButton::clicked, this, [this] { dialogs::guarded([this] { SBt_ZamClick(); }); });

    Tmr = new QTimer(this);
    Tmr->setInterval(1000);
    connect(Tmr, &QTimer::timeout, this, [this] { dialogs::guarded([this] { TmrTimer(); }); });
}

TForm64::~TForm64() = default;

void TForm64::SetSystemStatus(std::uint8_t slot, TStKor status) {
    if (slot >= kSlots) {
        return;
    }
    QLabel* const label = std::array{L_Prod, L_Mang, L_Rejs}[slot];
    // Unchanged colour and text are not set again: every refresh passes
    // through "----", and a label redraws only when what it shows changes.
    if (label->palette().color(QPalette::WindowText) != statusColour(status)) {
        setTextColour(label, statusColour(status));
    }
    label->setText(statusText(status));
    statuses_[slot] = status;
}

void TForm64::setTransferService(ftp::TUnvFCFtp* service, const ftp::StoredAccount& account) {
    transfer_ = service;
    account_ = account;
}

ftp::TransferService& TForm64::transfer() {
    if (transfer_ == nullptr) {
        throw Error(QStringLiteral("No FTP transfer service"));
    }
    return transfer_->service();
}

void TForm64::FormShow() {
    {
        BusyScope busy(busy_);
        LoadRegister();
    }
    RefreshStatus();
    Tmr->start();
}

void TForm64::FormClose() {
    Tmr->stop();
    MTab_.Close();
}

void TForm64::LoadRegister() {
    correction::LoadRegister(transfer(), ftp::giveStoredAccount(account_), MTab_);
}

void TForm64::RefreshStatus() {
    const probes::ProcessListScope oneProcessList;
    // Every slot starts at stpNULL; a label changes only where the outcome
    // differs from what it shows, so a refresh that changes nothing repaints nothing.
    std::array<TStKor, kSlots> next{TStKor::stpNULL, TStKor::stpNULL, TStKor::stpNULL};
    LookupWorkstation(probes::LocalIPAddress());
    CheckSlots(workstation_, [&next](std::uint8_t slot, TStKor status) { next[slot] = status; });
    for (std::uint8_t slot = 0; slot < kSlots; ++slot) {
        if (!statusesShown_ || next[slot] != statuses_[slot]) {
            SetSystemStatus(slot, next[slot]);
        }
    }
    statusesShown_ = true;
}

void TForm64::LookupWorkstation(const QString& address) {
    correction::LookupWorkstation(MTab_, address, workstation_);
}

bool TForm64::FindSystemExe(const QString& registerName, const QString& address, QString& path) {
    return correction::FindSystemExe(MTab_, registerName, address, path);
}

void TForm64::CheckExecutables() {
    CheckSlots(workstation_, [this](std::uint8_t slot, TStKor status) { SetSystemStatus(slot, status); });
}

void TForm64::Label1Click() {
    text::ShowInfo(ProdFLL + QStringLiteral("\r\n") + MangFLL + QStringLiteral("\r\n") + RejsFLL);
}

void TForm64::SBt_ZamClick() {
    if (!busy_) {
        close();
    }
}

void TForm64::SBt_StartClick() {
    if (busy_) {
        return; // input during the window's own transfer is dropped
    }
    Tmr->stop();
    // Every way out restarts the periodic refresh, so that a program that
    // ended is seen within a second; without a register there is none.
    struct RestartRefresh {
        TForm64& w;
        ~RestartRefresh() {
            if (w.MTab_.Active()) {
                w.Tmr->start();
            }
        }
    } restart{*this};
    if (!MTab_.Active()) {
        // Nothing was checked: no claim of success.
        text::ShowInfo(UnknownRegisterRun().closingMessage());
        return;
    }
    for (std::uint8_t slot = 0; slot < kSlots; ++slot) {
        if (text::ShowMessageIf(statuses_[slot] == TStKor::stpRun, runningMessages()[slot], text::kNoSignal,
                                text::TMsgDlgType::mtInformation)) {
            return;
        }
    }
    QString closing;
    {
        BusyScope busy(busy_);
        closing = CorrectSlots(transfer(), ftp::giveStoredAccount(account_), statuses_, workstation_.paths,
                               [this](const SlotReport& r) {
                                   if (r.outcome == SlotOutcome::Updated) {
                                       SetSystemStatus(r.slot, TStKor::stpOK);
                                   }
                               })
                      .closingMessage();
    }
    text::ShowInfo(closing);
}

void TForm64::TmrTimer() {
    RefreshStatus();
}

bool TForm64::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label1 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        Label1->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        if (!busy_) {
            dialogs::guarded([this] { Label1Click(); });
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm64::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!placed_) {
        placed_ = true;
        dialogs::centreOnScreen(*this);
    }
    if (!event->spontaneous() && transfer_ != nullptr) {
        // Once the window is on screen: the download shows its own window.
        // (A window built without a transfer service, as in layout tests,
        // has no cycle to start.)
        QMetaObject::invokeMethod(
            this, [this] { dialogs::guarded([this] { FormShow(); }); }, Qt::QueuedConnection);
    }
}

void TForm64::closeEvent(QCloseEvent* event) {
    if (busy_) {
        event->ignore(); // not while the window's own transfer runs
        return;
    }
    dialogs::guarded([this] { FormClose(); });
    event->accept();
}

} // namespace korekta::correction
