#pragma once

#include <QFont>
#include <QObject>
#include <QRect>
#include <QSize>
#include <vector>

class QPushButton;
class QWidget;

namespace duolex {

// Window layouts are given in twips: 15 to a pixel at 96 dots per inch.
constexpr int px(int twips) { return (twips + 7) / 15; }

inline QRect twipRect(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), px(width), px(height));
}

// Arial bold, 11.25 pt on push buttons and 9 pt elsewhere.
QFont windowFont();
QFont buttonFont();

// Places `widget` at a rectangle given in twips (inside its parent).
void placeAt(QWidget* widget, int left, int top, int width, int height);

// Gives a control of a window its name (its name in the window's design,
// "PushButton5", "txtRange1", or one that says what it does), by which the
// window's tests find it as the user would, and returns it.
template <typename Control>
Control* named(Control* control, const char* name)
{
    control->setObjectName(QLatin1String(name));
    return control;
}

// A push button named `name` with the button font, placed at a rectangle
// given in twips.
QPushButton* pushButtonAt(QWidget* parent, const char* name, const char* caption, int left, int top, int width,
                          int height);

// Places the controls of a window that may grow beyond the size it was laid
// out for: each control keeps its given place, moved and widened (or made
// taller) by shares of the width and height the window gained (or, below
// that size, narrowed and made shorter by the same shares of what it lost).
// Edges with the same share stay together, so controls side by side stay
// side by side.
class GrowingLayout {
public:
    struct Share {
        double moveX = 0;
        double growX = 0;
        double moveY = 0;
        double growY = 0;
    };

    explicit GrowingLayout(QSize given) : given_(given) {}

    // `control`'s given place is its geometry now.
    void add(QWidget* control, Share share);
    // Places every control for the window's size `size`.
    void apply(QSize size) const;
    // Where `rect`, given in the same container, goes for `size`.
    QRect placed(const QRect& rect, Share share, QSize size) const;

private:
    struct Control {
        QWidget* widget;
        QRect given;
        Share share;
    };
    QSize given_;
    std::vector<Control> controls_;
};

} // namespace duolex
