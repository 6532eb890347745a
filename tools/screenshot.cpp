// Saves a picture of the whole X display, or of a part of it enlarged, for
// looking at the windows under Xvfb.
//   xvfb-run -a sh -c 'build/bin/duolex & sleep 8; build/tools/screenshot shot.png'
//   build/tools/screenshot part.png X Y WIDTH HEIGHT [SCALE]
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshot.png");
    QPixmap picture;
    if (argc >= 6) {
        const int x = std::atoi(argv[2]), y = std::atoi(argv[3]), width = std::atoi(argv[4]), height = std::atoi(argv[5]);
        picture = QGuiApplication::primaryScreen()->grabWindow(0, x, y, width, height);
        const int scale = argc > 6 ? std::max(1, std::atoi(argv[6])) : 1;
        if (scale > 1) // whole pixels, so that a one-pixel offset stays visible
            picture = picture.scaled(picture.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    } else {
        picture = QGuiApplication::primaryScreen()->grabWindow(0);
    }
    if (!picture.save(path)) {
        std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
        return 1;
    }
    return 0;
}
