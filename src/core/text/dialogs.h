#pragma once

// Operator dialogs: modal, one OK button, through the presenter.

#include "core/text/presenter.h"

#include <QString>
#include <cstdint>

namespace korekta::text {

// Dialog types in their order, ordinals 0 to 4.
enum class TMsgDlgType : std::uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Signal number that means "no tone" for ShowMessageIf.
inline constexpr std::uint8_t kNoSignal = 8;

// When `condition` holds: plays `signal` (unless it is 8) and shows `message`
// in a modal dialog of `type`. Returns `condition`.
bool ShowMessageIf(bool condition, const QString& message, std::uint8_t signal, TMsgDlgType type);

// A modal information dialog, without a tone.
void ShowInfo(const QString& message);

// A plain message box with one OK button.
void ShowPlainMessage(const QString& message);

} // namespace korekta::text
