/*
 * Lays the button over the edit's right end and reserves its width as a text margin, so the text
 * stops before the button.
 */
#include "ui/dialogs/button_edit.h"

#include <QToolButton>

namespace korekta::dialogs {

ButtonEdit::ButtonEdit(QWidget* parent, int buttonWidth)
    : QLineEdit(parent), button_(new QToolButton(this)), buttonWidth_(buttonWidth) {
    button_->setText(QStringLiteral("..."));
    button_->setCursor(Qt::ArrowCursor);
    button_->setFocusPolicy(Qt::NoFocus);
    setTextMargins(0, 0, buttonWidth_, 0);
}

void ButtonEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    // Placed again on each resize, inset by the one-pixel frame and filling the inner height.
    button_->setGeometry(width() - buttonWidth_ - 1, 1, buttonWidth_, height() - 2);
}

} // namespace korekta::dialogs
