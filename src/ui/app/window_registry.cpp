/*
 * Keeps the process-wide windows in one list of name and guarded pointer, in registration order.
 * Registering a name again drops its old entry and appends the new one at the end.
 */
#include "ui/app/window_registry.h"

#include <QPointer>
#include <utility>
#include <vector>

namespace korekta::app {
namespace {

std::vector<std::pair<QString, QPointer<QWidget>>>& entries() {
    static std::vector<std::pair<QString, QPointer<QWidget>>> list;
    return list;
}

} // namespace

void registerWindow(const QString& instanceName, QWidget* window) {
    unregisterWindow(instanceName);
    entries().emplace_back(instanceName, window);
}

void unregisterWindow(const QString& instanceName) {
    std::erase_if(entries(), [&](const auto& e) { return e.first == instanceName; });
}

QWidget* findWindow(const QString& instanceName) {
    for (const auto& [name, window] : entries()) {
        if (name == instanceName) {
            // A window destroyed since its registration is still listed, but its guarded pointer
            // gives null here.
            return window.data();
        }
    }
    return nullptr;
}

QStringList registeredWindowNames() {
    QStringList names;
    for (const auto& e : entries()) {
        names << e.first;
    }
    return names;
}

} // namespace korekta::app
