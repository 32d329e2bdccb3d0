#pragma once

#include <QString>

class QWidget;

namespace korekta::test {

// Renders `widget` into build/screenshots/NAME.png and returns the path
// (empty when the file could not be written).
QString saveScreenshot(QWidget& widget, const QString& name);

} // namespace korekta::test
