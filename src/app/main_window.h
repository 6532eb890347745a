#pragma once

#include <QWidget>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace duolex {

class WindowRunFeedback;

// The window the program starts with (Form1): the two workbook paths, the
// whole-workbook comparison, the way to the area window, and the progress
// bar the comparisons drive.
class MainWindow final : public QWidget {
    Q_OBJECT
public:
    MainWindow();
    ~MainWindow() override;

    // The start-up sequence: skin, centring, pointer, home page, start-up
    // window, saved paths, the spreadsheet check. `splashSeconds` is how long
    // the start-up window stays.
    void Form_Load(double splashSeconds = 4);

    QString FilePath1() const;
    QString FilePath2() const;

    QLineEdit* Text1;
    QLineEdit* Text2;
    QPushButton* PushButton1; // the product page
    QPushButton* PushButton2; // "Clear Files"
    QPushButton* PushButton3; // "Load Sample/Example Files"
    QPushButton* PushButton4; // browse for file #1
    QPushButton* PushButton5; // "Start Comparing"
    QPushButton* PushButton6; // browse for file #2
    QPushButton* chkNext;     // "Optional: Select Smaller Area"
    QProgressBar* ProgressBar1;
    QCheckBox* chkAlign; // "Align inserted and deleted rows and columns"
    QGroupBox* Frame1;
    QGroupBox* Frame2;

    void PushButton1_Click();
    void PushButton2_Click();
    void PushButton3_Click();
    void PushButton4_Click();
    void PushButton5_Click();
    void PushButton6_Click();
    void chkNext_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void browseInto(QLineEdit* box, const char* handler);

    std::unique_ptr<WindowRunFeedback> feedback_;
    bool running_ = false; // a handler's run lets events in: ignore clicks meanwhile
};

} // namespace duolex
