/*
 * Keeps one global presenter pointer. With none installed, messages go to a stderr writer, and
 * each install returns the previous pointer so scopes can nest and restore it.
 */
#include "core/text/presenter.h"

#include <cstdio>

namespace korekta::text {
namespace {

class StderrPresenter final : public Presenter {
public:
    void present(MessageKind, const QString& text) override {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    }
};

StderrPresenter fallback;
Presenter* current = nullptr;

} // namespace

Presenter& presenter() {
    return current != nullptr ? *current : fallback;
}

Presenter* installPresenter(Presenter* p) {
    Presenter* previous = current;
    current = p;
    return previous;
}

} // namespace korekta::text
