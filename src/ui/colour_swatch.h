#pragma once
// A small coloured panel that stands for a chart colour; a click asks for a new one.

#include <QLabel>
#include <functional>

namespace vez::ui {

class ColourSwatch : public QLabel {
public:
    ColourSwatch(QWidget* parent, const char* name, int x, int y, int w, int h,
                 std::function<void()> onClick);
    void setColour(int bgr);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::function<void()> onClick_;
};

}  // namespace vez::ui
