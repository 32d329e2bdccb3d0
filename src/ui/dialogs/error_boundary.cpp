#include "ui/dialogs/error_boundary.h"

#include "core/text/errors.h"
#include "core/text/presenter.h"

#include <cstdio>
#include <exception>

namespace korekta::dialogs {

QString currentExceptionMessage() {
    try {
        throw;
    } catch (const Error& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unknown exception");
    }
}

void reportCurrentException() noexcept {
    try {
        text::presenter().present(text::MessageKind::ErrorReport, currentExceptionMessage());
    } catch (...) {
        // The report itself failed (no memory, a broken presenter): the loop
        // must go on all the same.
        std::fputs("korekta: an error could not be reported\n", stderr);
    }
}

} // namespace korekta::dialogs
