/*
 * Supplies the fonts and the twip-based placing the windows are built with, and GrowingLayout.
 * GrowingLayout remembers each added control's geometry and, on every apply, recomputes it from
 * how far the window's size differs from the size it was laid out for. Placing always starts again
 * from the remembered geometry, so rounding does not build up over repeated resizes.
 */
#include "app/window_geometry.h"

#include <QPushButton>
#include <QWidget>
#include <cmath>

namespace duolex {

QFont windowFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9);
    font.setBold(true);
    return font;
}

QFont buttonFont()
{
    QFont font = windowFont();
    font.setPointSizeF(11.25);
    return font;
}

void placeAt(QWidget* widget, int left, int top, int width, int height)
{
    widget->setGeometry(twipRect(left, top, width, height));
}

QPushButton* pushButtonAt(QWidget* parent, const char* name, const char* caption, int left, int top, int width,
                          int height)
{
    auto* pushButton = named(new QPushButton(QString::fromUtf8(caption), parent), name);
    pushButton->setFont(buttonFont());
    placeAt(pushButton, left, top, width, height);
    return pushButton;
}

void GrowingLayout::add(QWidget* control, Share share) { controls_.push_back({control, control->geometry(), share}); }

QRect GrowingLayout::placed(const QRect& rect, Share share, QSize size) const
{
    // dx and dy are negative when the window is smaller than the size it was laid out for, which
    // narrows and shortens controls by the same shares.
    const int dx = size.width() - given_.width();
    const int dy = size.height() - given_.height();
    // Each edge moves by its own rounded share, so that two edges with the
    // same share land on the same pixel.
    const auto shift = [](int gained, double part) { return int(std::lround(gained * part)); };
    const int left = rect.left() + shift(dx, share.moveX);
    // The right edge moves by moveX+growX. With dx=101 and a {0.5, 0.5} share, the left edge moves
    // lround(50.5)=51 and the right edge 101. A neighbour whose left edge has share 1 also moves
    // 101, so it meets that edge exactly.
    const int right = rect.left() + rect.width() + shift(dx, share.moveX + share.growX);
    const int top = rect.top() + shift(dy, share.moveY);
    const int bottom = rect.top() + rect.height() + shift(dy, share.moveY + share.growY);
    return QRect(left, top, right - left, bottom - top);
}

void GrowingLayout::apply(QSize size) const
{
    for (const Control& control : controls_)
        control.widget->setGeometry(placed(control.given, control.share, size));
}

} // namespace duolex
