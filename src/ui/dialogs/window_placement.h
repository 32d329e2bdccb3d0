#pragma once

class QWidget;

namespace korekta::dialogs {

// Moves the window, frame included, to the centre of the primary screen's
// available area; nothing where there is no screen.
void centreOnScreen(QWidget& window);

} // namespace korekta::dialogs
