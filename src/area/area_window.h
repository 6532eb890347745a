#pragma once

#include "app/window_geometry.h"
#include "engine/comparison_request.h"
#include "workbook/workbook_loader.h"

#include <QWidget>
#include <memory>
#include <utility>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace duolex {

struct AppContext;
class SpreadsheetApp;
struct SpreadsheetSession;

// The window that narrows a comparison (Form2): a worksheet of each workbook,
// one of the modes "Range", "Rows" and "Columns", and the area, bounds and
// key lists the mode reads; "Start Comparing" runs the mode's engine and
// shows the results. Beside each field a "..." button picks it with the mouse.
// It loads (opens the workbooks, fills its lists) when first shown. Its
// controls are its own; each has its name as its object name.
class AreaWindow final : public QWidget {
    Q_OBJECT
public:
    explicit AreaWindow(AppContext& context);
    ~AreaWindow() override;

private slots:
    void Combo1_Click();
    void Combo2_Click();
    void Option1_Click();
    void Option2_Click();
    void Option3_Click();
    void txtStartColumn_LostFocus();
    void chkFinish_Click();
    void chkBack_Click();
    void PushButton2_Click();
    void PushButton3_Click();
    void PushButton7_Click();
    void PushButton8_Click();
    void PushButton9_Click();
    void PushButton10_Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* chkBack;
    QGroupBox* Frame1;
    QRadioButton* Option1; // "Range"
    QRadioButton* Option2; // "Rows"
    QRadioButton* Option3; // "Columns"
    QCheckBox* chkAlign;   // "Align inserted and deleted rows and columns", one setting with the main window's
    QCheckBox* chkFormulas; // "Compare formulas", one setting with the main window's
    QGroupBox* Frame2;     // file #1
    QLabel* Label1_0;
    QComboBox* Combo1;
    QLabel* lblSelectRange;
    QLineEdit* txtRange1;
    QPushButton* PushButton7;
    QGroupBox* Frame3; // file #2
    QLabel* Label1_1;
    QComboBox* Combo2;
    QLabel* lblCompareRange;
    QLineEdit* txtRange2;
    QPushButton* PushButton3;
    QGroupBox* Frame4; // "Table Properties"
    QLabel* lblStartColumn;
    QLineEdit* txtStartColumn;
    QPushButton* PushButton2;
    QLabel* lblEndColumn;
    QLineEdit* txtEndColumn;
    QPushButton* PushButton8;
    QLabel* lblIdentifyingColumns;
    QLineEdit* txtIdentifyingColumns;
    QPushButton* PushButton9;
    QLabel* lblIgnoreColumns;
    QLineEdit* txtIgnoreColumns;
    QPushButton* PushButton10;
    QPushButton* chkFinish;
    QProgressBar* ProgressBar1;

    // Set while a picking button selects a list entry itself.
    bool SuppressSheetClick = false;

    // The load steps, run when the window is first shown.
    void Form_Load();
    void FillWorksheetLists();
    // The mode the options choose.
    AreaOption chosenOption() const;
    // The request that "Start Comparing" hands to the engines.
    ComparisonRequest request() const;
    ReadOptions readOptions() const;
    // Each label ends a little before its field, on the field's centre line.
    void fitLabels();
    // Fills the lists of the workbooks that did open, after a failure to
    // open the other, which was reported then.
    void fillListsQuietly();
    // The used-range address of the chosen sheet of file #1, converted to the
    // form of the current mode.
    QString usedRangeTextOfBook1() const;
    void switchToKeyedMode(bool rows);
    void pickBound(bool forStart);
    void pickList(QLineEdit* field, const QLabel* label);
    // Readies a pick in the instance of file #`file`: its window opens on the
    // sheet chosen in that file's list. Returns the instance and the prompt's
    // title, which names the field by its label.
    std::pair<SpreadsheetApp*, QString> pickingIn(int file, const QLabel* label) const;
    // Makes the list show the sheet named `name`; throws when it has none.
    void showSheetIn(QComboBox* list, const QString& name);
    // Opens the session again, or refills the lists, when the main window's
    // workbooks changed, a file changed on disk, or a run of the main
    // window closed the session while this window was hidden.
    void catchUpWithMainWindow();
    // The workbooks this window compares (the windows' session).
    SpreadsheetSession& session() const;
    // The path box of the main window for file 1 or 2 (empty without one).
    QString pathOfFile(int which) const;

    AppContext& context_;
    bool loaded_ = false;
    // The window widens: the lists and the range and key fields grow.
    GrowingLayout layout_;
    QString listedPath1_;
    QString listedPath2_;
};

} // namespace duolex
