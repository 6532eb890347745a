#include "app/window_geometry.h"

#include <QPushButton>
#include <QWidget>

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

QPushButton* pushButtonAt(QWidget* parent, const char* caption, int left, int top, int width, int height)
{
    auto* pushButton = new QPushButton(QString::fromUtf8(caption), parent);
    pushButton->setFont(buttonFont());
    placeAt(pushButton, left, top, width, height);
    return pushButton;
}

} // namespace duolex
