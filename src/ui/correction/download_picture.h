#pragma once

#include <QImage>
#include <QWidget>

namespace korekta::correction {

// The main window's picture: a blue download arrow over a bar, drawn on a
// 500 x 500 canvas and shown stretched into the widget, proportions kept and
// centred.
class DownloadPicture final : public QWidget {
public:
    explicit DownloadPicture(QWidget* parent = nullptr);

    static constexpr int kCanvasSize = 500;
    static QImage render();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

// A separator: an etched line along the widget's top edge.
class EdgeLine final : public QWidget {
public:
    explicit EdgeLine(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace korekta::correction
