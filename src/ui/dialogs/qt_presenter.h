#pragma once

#include "core/text/presenter.h"

namespace korekta::dialogs {

// Shows every message in a modal message box, centred, with one OK button,
// and returns when the operator has closed it.
class QtPresenter final : public text::Presenter {
public:
    void present(text::MessageKind kind, const QString& text) override;
};

} // namespace korekta::dialogs
