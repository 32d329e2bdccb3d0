/*
 * Positions and styles top-level windows. centreOnScreen moves a window's frame to the middle of
 * the primary screen's available area. showCentred centres only a hidden window, then shows it.
 * styleProgressWindow sets the title, a fixed size, a grey background and the font.
 */
#include "ui/dialogs/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace korekta::dialogs {

void centreOnScreen(QWidget& window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

void showCentred(QWidget& window) {
    // A window that is already visible is left where it is.
    if (!window.isVisible()) {
        centreOnScreen(window);
        window.show();
    }
}

void styleProgressWindow(QWidget& window, const QString& title, int width, int height) {
    window.setWindowTitle(title);
    window.setFixedSize(width, height);
    window.setAutoFillBackground(true);
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, QColor(240, 240, 240));
    pal.setColor(QPalette::WindowText, Qt::black);
    window.setPalette(pal);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    window.setFont(font);
}

} // namespace korekta::dialogs
