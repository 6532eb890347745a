#pragma once

#include "app/start_arguments.h"
#include "app/window_geometry.h"

#include <QWidget>
#include <memory>
#include <vector>

class QDropEvent;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace duolex {

struct AppContext;

// The window the program starts with (Form1): the two workbook paths, the
// whole-workbook comparison, the way to the area window, and the progress
// bar the comparisons drive. Its controls are its own; each has its name as
// its object name.
class MainWindow final : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(AppContext& context);
    ~MainWindow() override;

    // The start-up sequence: skin, centring, pointer, home page, start-up
    // window, saved paths, the spreadsheet check. `splashSeconds` is how long
    // the start-up window stays. Workbooks named in `start` fill the path
    // boxes in place of the saved paths (which stay as they are until the
    // user compares); with --compare the comparison starts once the window is
    // up, without the start-up window or the home page.
    void Form_Load(double splashSeconds = 4, const StartArguments& start = {});

    // The two workbooks named (the area window reads them as it opens them).
    QString FilePath1() const;
    QString FilePath2() const;

private slots:
    void PushButton1_Click();
    void PushButton2_Click();
    void PushButton3_Click();
    void PushButton4_Click();
    void PushButton5_Click();
    void PushButton6_Click();
    void chkNext_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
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
    QCheckBox* chkAlign; // "Align inserted and deleted rows and columns", one setting with the area window's
    QCheckBox* chkFormulas; // "Compare formulas", one setting with the area window's
    QGroupBox* Frame1;
    QGroupBox* Frame2;

    void browseInto(QLineEdit* box, const char* handler);
    // Stores both paths once a comparison starts from paths that came from
    // the command line (until then they are not stored).
    void storeHeldPaths();
    // The boxes a drop of `files` at `position` (in this window) fills: one
    // workbook the box of the frame it lands in, two both boxes in order;
    // nothing (empty) for anything else.
    std::vector<QLineEdit*> dropTargets(const QStringList& files, QPoint position) const;
    bool acceptDrag(QDropEvent* event, QPoint position, bool drop);

    AppContext& context_;
    bool holdPaths_ = false;

    // The window widens (the path boxes grow); its height stays.
    GrowingLayout layout_;
};

} // namespace duolex
