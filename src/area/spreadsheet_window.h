#pragma once

#include "spreadsheet/cell_range.h"

#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class QEventLoop;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace duolex {

class SheetTableModel;
class Workbook;

// The window of one spreadsheet instance: its workbook in a grid, one tab per
// sheet, selected with the mouse as in any spreadsheet (drag, Shift to
// extend, Ctrl for several areas, a header for whole rows or columns). While
// a range is asked for, a bar above the grid shows the prompt, an address
// field that follows the selection (and selects what is typed into it), OK
// and Cancel. Its controls are its own, named "Tabs", "Prompt", "Address",
// "Problem", "OkButton" and "CancelButton".
class SpreadsheetWindow final : public QWidget {
    Q_OBJECT
public:
    explicit SpreadsheetWindow(std::shared_ptr<const Workbook> workbook);
    ~SpreadsheetWindow() override;

    // Shows the prompt with `defaultAddress` selected on the current sheet
    // and waits until the user answers (Escape cancels); nothing when
    // cancelled or closed. The window's title names `title` (the field being
    // picked) and the workbook while it waits.
    std::optional<CellRange> askForRange(const QString& prompt, const QString& defaultAddress,
                                         const QString& title = {});

    // The grid of the sheet shown (one for each sheet that holds cells, made
    // with the window; none for a chart): where the user selects cells.
    QTableView* currentGrid() const;
    QString currentSheetName() const;
    // Brings the sheet of that name to the front, when there is one.
    void showSheet(const QString& name);

signals:
    // The prompt is up and waiting (tests answer it from here).
    void promptShown();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTabWidget* Tabs;
    QLabel* Prompt;
    QLineEdit* Address;
    QLabel* Problem;
    QPushButton* OkButton;
    QPushButton* CancelButton;

    // Selects the areas that `address` names on the current sheet; false when
    // it names none there.
    bool selectAddress(const QString& address);
    void showSelectionAddress();
    // The prompt bar above the grid.
    void showPrompt(bool shown);
    void answer(bool accepted);
    const SheetTableModel* currentModel() const;

    std::shared_ptr<const Workbook> workbook_;
    std::vector<QTableView*> grids_; // by tab; nullptr for sheets without cells
    std::vector<QString> sheetNames_; // by tab
    std::optional<CellRange> answer_;
    QEventLoop* waitingLoop_ = nullptr; // set while the prompt waits for its answer
    bool followingSelection_ = false;
};

} // namespace duolex
