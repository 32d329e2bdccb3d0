#pragma once

#include "util/presenter.h"

namespace korekta::util {

// Shows every message in a modal message box, centred, with one OK button,
// and returns when the operator has closed it.
class QtPresenter final : public Presenter {
public:
    void present(MessageKind kind, const QString& text) override;
};

} // namespace korekta::util
