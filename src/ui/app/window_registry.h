#pragma once

// The process-wide windows, each reachable under its instance name
// ("Form64", "UnvFCFtp", ...), in the order start-up created them.

#include <QString>
#include <QStringList>
#include <QWidget>

namespace korekta::app {

void registerWindow(const QString& instanceName, QWidget* window);
void unregisterWindow(const QString& instanceName);
QWidget* findWindow(const QString& instanceName);
QStringList registeredWindowNames();

template <class T> T* windowAs(const QString& instanceName) {
    return qobject_cast<T*>(findWindow(instanceName));
}

} // namespace korekta::app
