#pragma once

// A one-line edit with a small button at its right end, inside its frame;
// the text stops short of the button.

#include <QLineEdit>

class QToolButton;

namespace korekta::dialogs {

class ButtonEdit final : public QLineEdit {
    Q_OBJECT

public:
    explicit ButtonEdit(QWidget* parent, int buttonWidth = 18);

    QToolButton* button() const { return button_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* button_;
    int buttonWidth_;
};

} // namespace korekta::dialogs
