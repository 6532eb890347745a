#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;

namespace duolex {

struct AppContext;

// The start-up window: the first picture of the "Splash" folder beside the
// program, with "Hide this at next startup" below it; no border or title bar.
class SplashWindow final : public QWidget {
    Q_OBJECT
public:
    SplashWindow();

    // Shows the picture (the window takes its size plus a band for the check box).
    void showPicture(const QPixmap& picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* Image1;
    QCheckBox* Check1;
};

// The first file of the "Splash" folder beside the program, in the folder's
// own order; empty text when there is none.
QString splashPicturePath();

// Shows the start-up window (context.splash, made now) for `seconds` with
// events running (so that the check box can be used), unless "ShowAgain"
// says not to or there is no picture; then hides it.
void SplashShow(AppContext& context, double seconds = 4);

// Waits `seconds` by a steady clock while letting window events run.
void WaitSeconds(double seconds);

} // namespace duolex
