#pragma once

// The one way a message reaches the operator. The program installs a presenter
// that shows modal message boxes; tests install one that records and returns.

#include <QString>

namespace korekta::text {

// The kinds of message the system shows. The first five are the standard
// dialog types in their order (warning, error, information, confirmation,
// custom); the plain box and the error report follow.
enum class MessageKind {
    Warning,
    Error,
    Information,
    Confirmation,
    Custom,
    Plain,       // a plain message box with one OK button, no icon
    ErrorReport, // the application's default report of a failure
};

class Presenter {
public:
    virtual ~Presenter() = default;
    // Shows the message and returns when the operator has closed it.
    virtual void present(MessageKind kind, const QString& text) = 0;
};

// The presenter in force. Until one is installed, messages go to the
// standard error stream.
Presenter& presenter();

// Installs `p` (not owned) and returns the one it replaces; nullptr restores
// the fallback.
Presenter* installPresenter(Presenter* p);

// Installs a presenter for the lifetime of a scope.
class ScopedPresenter {
public:
    explicit ScopedPresenter(Presenter& p) : previous_(installPresenter(&p)) {}
    ~ScopedPresenter() { installPresenter(previous_); }
    ScopedPresenter(const ScopedPresenter&) = delete;
    ScopedPresenter& operator=(const ScopedPresenter&) = delete;

private:
    Presenter* previous_;
};

} // namespace korekta::text
