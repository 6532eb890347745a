// Draws the program's pictures: the window icon (resources/duolex.png) and the
// start-up picture (resources/Splash/duolex-splash.png). Run once when they
// change, and commit the outputs:
//   cmake --build build --target draw_pictures && QT_QPA_PLATFORM=offscreen build/tools/draw_pictures resources
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

// Two overlapping sheets, the second with a highlighted cell: the tool's mark.
void drawMark(QPainter& painter, const QRectF& box)
{
    // Each sheet is 62% of the box wide and 72% high, placed at opposite corners so they overlap.
    // For example, a box of 56 gives sheets of 34.72 by 40.32.
    const qreal w = box.width() * 0.62, h = box.height() * 0.72;
    const QRectF back(box.left(), box.top(), w, h);
    const QRectF front(box.right() - w, box.bottom() - h, w, h);
    for (const QRectF& sheet : {back, front}) {
        // Pen widths scale with the box width, so the 64-pixel icon and the splash mark keep the
        // same proportions.
        painter.setPen(QPen(QColor(0x1f, 0x3a, 0x68), box.width() / 32));
        painter.setBrush(sheet == back ? QColor(0xdd, 0xe6, 0xf4) : Qt::white);
        painter.drawRoundedRect(sheet, box.width() / 24, box.width() / 24);
        painter.setPen(QPen(QColor(0x9a, 0xae, 0xcc), box.width() / 64));
        // Three inner lines in each direction divide each sheet into a 4 by 4 grid.
        for (int i = 1; i < 4; ++i) {
            painter.drawLine(QPointF(sheet.left(), sheet.top() + sheet.height() * i / 4),
                             QPointF(sheet.right(), sheet.top() + sheet.height() * i / 4));
            painter.drawLine(QPointF(sheet.left() + sheet.width() * i / 4, sheet.top()),
                             QPointF(sheet.left() + sheet.width() * i / 4, sheet.bottom()));
        }
    }
    // The highlighted cell is the grid square in the second column and second row of the front
    // sheet.
    const QRectF cell(front.left() + front.width() / 4, front.top() + front.height() / 4, front.width() / 4,
                      front.height() / 4);
    // The fill is inset by 1 pixel, and the outline drawn afterwards covers its edge.
    painter.fillRect(cell.adjusted(1, 1, -1, -1), QColor(0xff, 0xd7, 0x3b));
    painter.setPen(QPen(QColor(0xd9, 0x30, 0x30), box.width() / 28));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(cell);
}

bool save(const QImage& image, const QString& path)
{
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("wrote %s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    // The output folder is the first argument, "resources" by default. Making its Splash subfolder
    // also creates the folder itself.
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources"));
    out.mkpath(QStringLiteral("Splash"));

    QImage icon(64, 64, QImage::Format_ARGB32);
    // A new QImage holds no defined pixels, so it is cleared to transparent before drawing.
    icon.fill(Qt::transparent);
    {
        // The painter lives in this block, so it finishes with the image before the image is
        // saved.
        QPainter painter(&icon);
        painter.setRenderHint(QPainter::Antialiasing);
        drawMark(painter, QRectF(4, 4, 56, 56));
    }

    // Format_RGB32 has no alpha channel; the gradient below fills every pixel.
    QImage splash(420, 240, QImage::Format_RGB32);
    {
        QPainter painter(&splash);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient sky(0, 0, 0, 240);
        sky.setColorAt(0, QColor(0x24, 0x4b, 0x8a));
        sky.setColorAt(1, QColor(0x10, 0x24, 0x46));
        painter.fillRect(splash.rect(), sky);
        drawMark(painter, QRectF(28, 54, 120, 120));
        QFont title(QStringLiteral("Liberation Sans"));
        title.setPixelSize(50);
        title.setBold(true);
        painter.setFont(title);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(168, 60, 240, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Duolex"));
        QFont line = title;
        line.setPixelSize(15);
        line.setBold(false);
        painter.setFont(line);
        painter.setPen(QColor(0xd6, 0xe2, 0xf5));
        painter.drawText(QRectF(170, 118, 240, 60), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                         QStringLiteral("Two workbooks, every difference found and shown."));
        line.setPixelSize(11);
        painter.setFont(line);
        painter.setPen(QColor(0x9f, 0xb4, 0xd6));
        painter.drawText(QRectF(20, 212, 380, 20), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("Corvane  ·  www.corvane.dev"));
    }
    // && stops at the first failure, so the splash is not written if the icon fails, and the exit
    // status is 1.
    return save(icon, out.filePath(QStringLiteral("duolex.png"))) &&
                   save(splash, out.filePath(QStringLiteral("Splash/duolex-splash.png")))
               ? 0
               : 1;
}
