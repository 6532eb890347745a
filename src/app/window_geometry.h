#pragma once

#include <QFont>
#include <QRect>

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

// A push button with the button font, placed at a rectangle given in twips.
QPushButton* pushButtonAt(QWidget* parent, const char* caption, int left, int top, int width, int height);

} // namespace duolex
