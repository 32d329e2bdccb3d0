/*
 * Shows operator dialogs through the installed presenter, with an optional signal tone first, and
 * maps dialog types onto message kinds.
 */
#include "core/text/dialogs.h"

#include "core/text/tones.h"

namespace korekta::text {
namespace {

// Maps by name, not by ordinal; mtCustom and any value outside the five enumerators both end at
// MessageKind::Custom.
MessageKind kindOf(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::mtWarning:
        return MessageKind::Warning;
    case TMsgDlgType::mtError:
        return MessageKind::Error;
    case TMsgDlgType::mtInformation:
        return MessageKind::Information;
    case TMsgDlgType::mtConfirmation:
        return MessageKind::Confirmation;
    case TMsgDlgType::mtCustom:
        break;
    }
    return MessageKind::Custom;
}

} // namespace

bool ShowMessageIf(bool condition, const QString& message, std::uint8_t signal, TMsgDlgType type) {
    if (condition) {
        // The tone comes first, since present() blocks until the message is closed.
        if (signal != kNoSignal) {
            PlaySignal(signal);
        }
        presenter().present(kindOf(type), message);
    }
    return condition;
}

void ShowInfo(const QString& message) {
    presenter().present(MessageKind::Information, message);
}

void ShowPlainMessage(const QString& message) {
    presenter().present(MessageKind::Plain, message);
}

} // namespace korekta::text
