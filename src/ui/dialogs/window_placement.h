#pragma once

class QString;
class QWidget;

namespace korekta::dialogs {

// Moves the window, frame included, to the centre of the primary screen's
// available area; nothing where there is no screen.
void centreOnScreen(QWidget& window);

// Shows a service's progress window centred, unless it is showing already.
void showCentred(QWidget& window);

// The look of the program's small fixed windows (the services' progress
// windows, the upgrade windows): fixed client size, background RGB 240, 240,
// 240, black Tahoma 8 point.
void styleProgressWindow(QWidget& window, const QString& title, int width, int height);

} // namespace korekta::dialogs
