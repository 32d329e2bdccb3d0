/*
 * Builds the compression progress window: a name label that grows with its text, a right-aligned
 * ratio label and a thin bar with no text. Its view methods are what the owned service is given,
 * and processPendingEvents lets the window repaint while the work runs.
 */
#include "ui/compress/compression_window.h"

#include "ui/dialogs/window_placement.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>

namespace korekta::compress {

TUnvFMZip::TUnvFMZip(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      service_(*this) {
    setObjectName(QStringLiteral("UnvFMZip"));
    dialogs::styleProgressWindow(*this, QStringLiteral("  KOMPRESJA DANYCH*"), 562, 54);

    L_FNaz = new QLabel(QStringLiteral("----"), this);
    L_FNaz->move(28, 6);
    L_FNaz->adjustSize();
    L_CCmp = new QLabel(QStringLiteral("----"), this);
    L_CCmp->setGeometry(292, 6, 242, 15);
    L_CCmp->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PBarC = new QProgressBar(this);
    PBarC->setGeometry(16, 23, 531, 10);
    PBarC->setTextVisible(false);
    PBarC->setRange(0, 100);
    PBarC->setValue(0);
}

TUnvFMZip::~TUnvFMZip() = default;

void TUnvFMZip::showCompression() {
    dialogs::showCentred(*this);
}

void TUnvFMZip::closeCompression() {
    close();
}

void TUnvFMZip::setEntryText(const QString& text) {
    L_FNaz->setText(text);
    L_FNaz->adjustSize(); // sized to its text
}

void TUnvFMZip::setRatioText(const QString& text) {
    L_CCmp->setText(text);
}

// Example: a maximum of 0 sets the range to 0..1 at value 1, and every later position stays at 1
// until a positive maximum arrives.
void TUnvFMZip::setBarMaximum(std::int32_t value) {
    // Nothing to do is all done: a maximum of 0 shows the bar full.
    emptyRun_ = value <= 0;
    PBarC->setMaximum(emptyRun_ ? 1 : value);
    if (emptyRun_) {
        PBarC->setValue(1);
    }
}

void TUnvFMZip::setBarPosition(std::int32_t value) {
    // Positions outside the range are clamped, so 150 against a maximum of 100 shows 100.
    PBarC->setValue(emptyRun_ ? 1 : std::clamp(value, 0, PBarC->maximum()));
}

void TUnvFMZip::processPendingEvents() {
    QCoreApplication::processEvents();
}

} // namespace korekta::compress
