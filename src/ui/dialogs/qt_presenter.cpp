/*
 * Maps each message kind to an icon and a title, then shows the text in a modal box with one OK
 * button.
 */
#include "ui/dialogs/qt_presenter.h"

#include <QApplication>
#include <QMessageBox>

namespace korekta::dialogs {

using text::MessageKind;
namespace {

struct BoxLook {
    QMessageBox::Icon icon;
    QString title; // empty: the application's name
};

BoxLook lookOf(MessageKind kind) {
    switch (kind) {
    case MessageKind::Warning:
        return {QMessageBox::Warning, QStringLiteral("Warning")};
    case MessageKind::Error:
        return {QMessageBox::Critical, QStringLiteral("Error")};
    case MessageKind::Information:
        return {QMessageBox::Information, QStringLiteral("Information")};
    case MessageKind::Confirmation:
        return {QMessageBox::Question, QStringLiteral("Confirm")};
    case MessageKind::ErrorReport:
        // Error reports, and the kinds without a look of their own, get the application's name as
        // title through the empty-title check in present.
        return {QMessageBox::Critical, QString()};
    case MessageKind::Custom:
    case MessageKind::Plain:
        break;
    }
    return {QMessageBox::NoIcon, QString()};
}

} // namespace

void QtPresenter::present(MessageKind kind, const QString& text) {
    const BoxLook look = lookOf(kind);
    QMessageBox box(look.icon, look.title.isEmpty() ? QApplication::applicationName() : look.title, text,
                    QMessageBox::Ok);
    // Plain text: markup in a message, such as an exception's text, is shown as written instead of
    // being interpreted.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace korekta::dialogs
