/*
 * Grabs a widget's rendering into a PNG under the build's screenshot folder, creating the folder
 * first, and returns the path or an empty string on failure.
 */
#include "support/screenshots.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace korekta::test {

QString saveScreenshot(QWidget& widget, const QString& name) {
    const QString dir = QStringLiteral(KOREKTA_SCREENSHOT_DIR);
    if (!QDir().mkpath(dir)) {
        return QString();
    }
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    return widget.grab().save(path) ? path : QString();
}

} // namespace korekta::test
