#pragma once

// The application's default error report. Every event handler runs inside
// `guarded`: a failure that escapes the handler is shown to the operator as an
// error report and the handler simply ends, so no exception ever crosses a
// frame of the user-interface framework and the message loop goes on.

#include <QString>
#include <utility>

namespace korekta::dialogs {

// The operator-facing text of the exception being handled.
QString currentExceptionMessage();

// Shows the exception being handled through the presenter; never throws.
void reportCurrentException() noexcept;

template <class Handler> void guarded(Handler&& handler) noexcept {
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        reportCurrentException();
    }
}

} // namespace korekta::dialogs
