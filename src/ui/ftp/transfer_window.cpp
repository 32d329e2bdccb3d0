/*
 * Builds the FTP transfer progress window, with two path labels and a gauge. It implements the
 * view calls that the owned service makes to show, update and close it.
 */
#include "ui/ftp/transfer_window.h"

#include "ui/dialogs/window_placement.h"
#include "ui/ftp/gauge.h"

#include <QCoreApplication>
#include <QLabel>

namespace korekta::ftp {
namespace {

// Shows placeholder text until showPaths sets the paths; the text is right-aligned in a fixed box.
QLabel* pathLabel(QWidget* parent, const QRect& geometry) {
    auto* label = new QLabel(QStringLiteral("----"), parent);
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

// A tool window that stays on top and shows only a title, with no window buttons; the service gets
// this object as its view.
TUnvFCFtp::TUnvFCFtp(QString hostUserKey, QString passwordKey, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      service_(std::move(hostUserKey), std::move(passwordKey), *this) {
    setObjectName(QStringLiteral("UnvFCFtp"));
    dialogs::styleProgressWindow(*this, QStringLiteral("  PRZERZUT NA/Z FTP*"), 568, 42);

    L_FNaz = pathLabel(this, QRect(28, 6, 256, 15));
    L_FDst = pathLabel(this, QRect(290, 6, 247, 15));
    PBarF = new TGauge(this);
    PBarF->setGeometry(18, 24, 535, 8);
    // Starts at 30 of 100, so the bar is part-filled before any transfer sets its own maximum.
    PBarF->SetMaxValue(100);
    PBarF->SetProgress(30);
}

TUnvFCFtp::~TUnvFCFtp() = default;

void TUnvFCFtp::showTransfer() {
    dialogs::showCentred(*this);
}

void TUnvFCFtp::closeTransfer() {
    close();
}

void TUnvFCFtp::showPaths(const QString& local, const QString& remote) {
    L_FNaz->setText(local);
    L_FDst->setText(remote);
}

void TUnvFCFtp::setGaugeMaximum(std::int32_t value) {
    PBarF->SetMaxValue(value);
}

void TUnvFCFtp::setGaugePosition(std::int32_t value) {
    PBarF->SetProgress(value);
}

void TUnvFCFtp::processPendingEvents() {
    QCoreApplication::processEvents();
}

} // namespace korekta::ftp
