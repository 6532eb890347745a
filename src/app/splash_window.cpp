#include "app/splash_window.h"

#include "app/app_context.h"
#include "app/settings_store.h"
#include "app/shell_utils.h"
#include "app/window_geometry.h"
#include "common/failure.h"
#include "common/notifier.h"
#include "common/program_folder.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <memory>

namespace duolex {

SplashWindow::SplashWindow() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::SplashScreen)
{
    setObjectName(QStringLiteral("Splash"));
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    Image1 = named(new QLabel(this), "Image1");
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Check1 = named(new QCheckBox(QStringLiteral("Hide this at next startup"), this), "Check1");
    Check1->setFont(windowFont());
    Check1->setPalette(white);
    Check1->setAttribute(Qt::WA_TranslucentBackground); // the window's white shows through
    connect(Check1, &QCheckBox::toggled, this,
            [](bool checked) { SaveSetting(setting::kShowAgain, checked ? QStringLiteral("1") : QStringLiteral("0")); });
}

void SplashWindow::showPicture(const QPixmap& picture)
{
    // The picture at its natural size, with a band of 300 twips below it that
    // holds the check box 20 twips above the bottom edge.
    Image1->setPixmap(picture);
    Image1->setGeometry(0, 0, picture.width(), picture.height() + px(300));
    setFixedSize(Image1->size());
    const int checkHeight = px(375);
    Check1->setGeometry(px(120), Image1->height() - checkHeight - px(20), px(4215), checkHeight);
}

void SplashWindow::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1)); // the window's only frame
}

QString splashPicturePath()
{
    const QDir folder(programFile(QStringLiteral("Splash")));
    const QStringList files = folder.entryList(QDir::Files, QDir::Unsorted);
    return files.isEmpty() ? QString() : QDir::toNativeSeparators(folder.filePath(files.front()));
}

void SplashShow(AppContext& context, double seconds)
{
    bool numeric = false;
    const int showAgain = GetSetting(setting::kShowAgain, QStringLiteral("0")).trimmed().toInt(&numeric);
    if (numeric && showAgain != 0)
        return; // a text that is not a number counts as "show"
    const QString path = splashPicturePath();
    if (!FileExists(path))
        return;
    const QPixmap picture(path);
    if (picture.isNull())
        throw Failure(QStringLiteral("The start-up picture \"%1\" cannot be read").arg(path));
    std::unique_ptr<SplashWindow>& splash = context.splash;
    splash = std::make_unique<SplashWindow>();
    splash->setWindowTitle(QString::fromLatin1(kApplicationTitle));
    splash->showPicture(picture);
    splash->show();
    CenterForm(splash.get());
    WaitSeconds(seconds);
    splash->hide();
}

void WaitSeconds(double seconds)
{
    // A steady clock, so that midnight or a clock change does not upset it;
    // the loop sleeps until an event comes or the time is up.
    QElapsedTimer clock;
    clock.start();
    const qint64 total = qint64(seconds * 1000);
    QEventLoop loop;
    QTimer::singleShot(int(std::max<qint64>(0, total)), &loop, &QEventLoop::quit);
    if (total > 0)
        loop.exec();
    while (clock.elapsed() < total)
        QCoreApplication::processEvents(QEventLoop::AllEvents, int(total - clock.elapsed()));
}

} // namespace duolex
