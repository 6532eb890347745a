/*
 * Shows a workbook as tabbed grids, one tab per sheet, and turns a grid selection into a range
 * that a caller waits for. The constructor builds a SheetGrid over a SheetTableModel for each
 * sheet with cells, and keeps grids_ and sheetNames_ aligned with the tab order. The address field
 * and the selection follow each other: typing selects through selectAddress, and selecting
 * rewrites the text through showSelectionAddress, with followingSelection_ breaking the loop
 * between them. askForRange runs a nested event loop that answer ends.
 */
#include "area/spreadsheet_window.h"

#include "app/window_geometry.h"
#include "area/sheet_table_model.h"
#include "spreadsheet/range_address.h"
#include "spreadsheet/workbook.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace duolex {
namespace {

// Converts a zero-based Qt selection rectangle into a one-based area: cells (0,0) to (2,1) become
// rows 1 to 3 and columns 1 to 2.
RangeArea areaOf(const QItemSelectionRange& range)
{
    return RangeArea{std::uint32_t(range.top() + 1), std::uint32_t(range.left() + 1), std::uint32_t(range.bottom() + 1),
                     std::uint32_t(range.right() + 1)};
}

// A sheet name as a tab shows it: "&" would otherwise mark a shortcut key.
QString tabCaption(QString name) { return name.replace(u'&', QLatin1String("&&")); }

// These are the keys whose Ctrl form selects rather than only moving the current cell; see
// selectionCommand.
bool isMovementKey(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

// A sheet's grid, moved in as in a spreadsheet: Ctrl with a movement key
// selects where it lands (Shift extends the selection there) instead of
// moving the current cell alone, so that the address field follows; Ctrl+End
// goes to the last used cell (the bottom right of the cells held), not to the
// grid's last cell; Escape is the window's (it cancels the prompt).
class SheetGrid final : public QTableView {
public:
    using QTableView::QTableView;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Outside an editor, Escape is ignored here so that it reaches the window's keyPressEvent
        // and cancels the prompt.
        if (event->key() == Qt::Key_Escape && state() != EditingState) {
            event->ignore();
            return;
        }
        QTableView::keyPressEvent(event);
    }

    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override
    {
        if (event && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<const QKeyEvent*>(event);
            // Ctrl with Shift keeps the selection and extends the current area to the landing
            // cell, while Ctrl alone replaces the selection with that cell. Either way
            // selectionChanged fires, so the address field is rewritten.
            if ((key->modifiers() & Qt::ControlModifier) && isMovementKey(key->key()))
                return (key->modifiers() & Qt::ShiftModifier) ? QItemSelectionModel::SelectCurrent
                                                               : QItemSelectionModel::ClearAndSelect;
        }
        return QTableView::selectionCommand(index, event);
    }

    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        // The cast holds because makeGrid gives each SheetGrid a SheetTableModel. The bounds are
        // one-based, hence the minus one, and an empty sheet goes to A1.
        if (action == MoveEnd && (modifiers & Qt::ControlModifier)) {
            const CellBounds& used = static_cast<const SheetTableModel*>(model())->sheet().valueBounds();
            return used.isEmpty() ? model()->index(0, 0)
                                  : model()->index(int(used.lastRow - 1), int(used.lastColumn - 1));
        }
        return QTableView::moveCursor(action, modifiers);
    }
};

QTableView* makeGrid(const Sheet& sheet, QWidget* parent)
{
    auto* grid = new SheetGrid(parent);
    // The model is parented to the grid, so it is deleted with the grid.
    auto* model = new SheetTableModel(sheet, grid);
    grid->setModel(model);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setWordWrap(false);
    // Fixed section sizes keep a grid of a million rows as quick as a small one.
    for (QHeaderView* header : {grid->horizontalHeader(), grid->verticalHeader()}) {
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setHighlightSections(true);
    }
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->horizontalHeader()->setDefaultSectionSize(80);
    grid->verticalHeader()->setMinimumWidth(56);
    return grid;
}

} // namespace

SpreadsheetWindow::SpreadsheetWindow(std::shared_ptr<const Workbook> workbook) : workbook_(std::move(workbook))
{
    setObjectName(QStringLiteral("SpreadsheetWindow"));
    setWindowTitle(QFileInfo(workbook_->FullName()).fileName());
    setWindowModality(Qt::ApplicationModal); // it is shown only to pick a range
    resize(900, 600);

    Prompt = named(new QLabel(this), "Prompt");
    Address = named(new QLineEdit(this), "Address");
    OkButton = named(new QPushButton(QStringLiteral("OK"), this), "OkButton");
    OkButton->setDefault(true);
    CancelButton = named(new QPushButton(QStringLiteral("Cancel"), this), "CancelButton");
    Problem = named(new QLabel(this), "Problem");
    Problem->setStyleSheet(QStringLiteral("color: #B00000"));
    Tabs = named(new QTabWidget(this), "Tabs");
    Tabs->setTabPosition(QTabWidget::South);

    // Sheets are numbered from 1. Each sheet pushes one entry onto both sheetNames_ and grids_ and
    // adds one tab, so all three share indexes.
    const SheetCollection sheets = workbook_->Sheets();
    for (int position = 1; position <= sheets.count(); ++position) {
        const Sheet sheet = sheets(position);
        sheetNames_.push_back(sheet.name());
        // Only sheets with cells get a grid, and its selectionChanged signal keeps the address
        // field in step.
        if (sheet.hasCells()) {
            QTableView* grid = makeGrid(sheet, Tabs);
            connect(grid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                    &SpreadsheetWindow::showSelectionAddress);
            grids_.push_back(grid);
            Tabs->addTab(grid, tabCaption(sheet.name()));
        } else {
            grids_.push_back(nullptr);
            Tabs->addTab(new QLabel(QStringLiteral("This sheet has no cells."), Tabs), tabCaption(sheet.name()));
        }
    }

    auto* bar = new QHBoxLayout;
    bar->addWidget(Address, 1);
    bar->addWidget(OkButton);
    bar->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Prompt);
    layout->addLayout(bar);
    layout->addWidget(Problem);
    layout->addWidget(Tabs, 1);
    // The prompt bar stays hidden until askForRange asks for a range.
    showPrompt(false);

    // Switching tabs shows the new sheet's own selection in the address field.
    connect(Tabs, &QTabWidget::currentChanged, this, &SpreadsheetWindow::showSelectionAddress);
    // textEdited fires only on the user's typing, not on setText, so showSelectionAddress writing
    // the field does not select again.
    connect(Address, &QLineEdit::textEdited, this, [this](const QString& text) {
        Problem->hide();
        selectAddress(text);
    });
    connect(Address, &QLineEdit::returnPressed, this, [this] { answer(true); });
    connect(OkButton, &QPushButton::clicked, this, [this] { answer(true); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { answer(false); });

}

SpreadsheetWindow::~SpreadsheetWindow() = default;

QTableView* SpreadsheetWindow::currentGrid() const
{
    const int tab = Tabs->currentIndex();
    // A tab index of -1 (no tabs) or one beyond the vector gives nullptr, as does a sheet without
    // cells.
    return tab >= 0 && tab < int(grids_.size()) ? grids_[std::size_t(tab)] : nullptr;
}

const SheetTableModel* SpreadsheetWindow::currentModel() const
{
    QTableView* grid = currentGrid();
    return grid ? static_cast<const SheetTableModel*>(grid->model()) : nullptr;
}

QString SpreadsheetWindow::currentSheetName() const
{
    const int tab = Tabs->currentIndex();
    return tab >= 0 && tab < int(sheetNames_.size()) ? sheetNames_[std::size_t(tab)] : QString();
}

void SpreadsheetWindow::showSheet(const QString& name)
{
    // The loop does not stop at a match, so with duplicate names the last matching tab is shown;
    // no match leaves the current tab unchanged.
    for (std::size_t tab = 0; tab < sheetNames_.size(); ++tab)
        if (sheetNames_[tab] == name)
            Tabs->setCurrentIndex(int(tab));
}

bool SpreadsheetWindow::selectAddress(const QString& address)
{
    QTableView* grid = currentGrid();
    if (!grid)
        return false;
    // The address is parsed against the sheet's limits. An address that fails to parse or names no
    // area leaves the selection as it was.
    const auto areas = parseRangeAddress(address.trimmed(), currentModel()->limits());
    if (!areas || areas->empty())
        return false;
    QItemSelection selection;
    const QAbstractItemModel* model = grid->model();
    for (const RangeArea& area : *areas)
        selection.select(model->index(int(area.firstRow - 1), int(area.firstColumn - 1)),
                         model->index(int(area.lastRow - 1), int(area.lastColumn - 1)));
    const QModelIndex first = model->index(int(areas->front().firstRow - 1), int(areas->front().firstColumn - 1));
    followingSelection_ = true; // the typed text stays as typed
    grid->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // Moves the current cell to the first area's top left without touching the selection just
    // made.
    grid->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    followingSelection_ = false;
    grid->scrollTo(first);
    return true;
}

void SpreadsheetWindow::showSelectionAddress()
{
    // This flag is set while selectAddress selects, so the user's typed text is not replaced by
    // the rebuilt address.
    if (followingSelection_)
        return;
    QTableView* grid = currentGrid();
    QString text;
    if (grid) {
        const SheetLimits limits = currentModel()->limits();
        for (const QItemSelectionRange& range : grid->selectionModel()->selection()) {
            if (!text.isEmpty())
                text += u',';
            // Each selection rectangle adds one area, separated by commas, in the selection
            // model's order.
            text += areaAddress(areaOf(range), limits);
        }
    }
    Address->setText(text);
    Problem->hide();
}

void SpreadsheetWindow::showPrompt(bool shown)
{
    for (QWidget* part : {static_cast<QWidget*>(Prompt), static_cast<QWidget*>(Address),
                          static_cast<QWidget*>(OkButton), static_cast<QWidget*>(CancelButton)})
        part->setVisible(shown);
    Problem->hide(); // shown only once an answer is refused
}

std::optional<CellRange> SpreadsheetWindow::askForRange(const QString& prompt, const QString& defaultAddress,
                                                        const QString& title)
{
    const QString fileName = windowTitle();
    // The file name is kept so that the title can be restored when the prompt ends.
    if (!title.isEmpty())
        setWindowTitle(title + QStringLiteral(" - ") + fileName);
    Prompt->setText(prompt);
    showPrompt(true);
    // When the default names nothing, the old selection is cleared rather than left looking like
    // the answer.
    if (!selectAddress(defaultAddress) && currentGrid())
        currentGrid()->clearSelection();
    // The text is set after selecting, because clearing the selection rewrites the field through
    // showSelectionAddress.
    Address->setText(defaultAddress);
    show();
    raise();
    activateWindow();
    Address->setFocus();
    Address->selectAll();

    // A previous answer must not carry into this one: answer_ stays empty unless OK accepts a
    // valid range.
    answer_.reset();
    QEventLoop loop;
    waitingLoop_ = &loop;
    // Queued with zero delay so that promptShown is emitted only once the nested loop below is
    // running and can be answered.
    QTimer::singleShot(0, this, [this] { emit promptShown(); });
    // Blocks here, still processing events, until answer quits the loop.
    loop.exec();
    waitingLoop_ = nullptr;
    showPrompt(false);
    setWindowTitle(fileName);
    return std::move(answer_);
}

void SpreadsheetWindow::answer(bool accepted)
{
    // Ignored unless a prompt is waiting, so closing the window while no prompt is up does
    // nothing.
    if (!waitingLoop_)
        return;
    if (accepted) {
        const SheetTableModel* model = currentModel();
        const auto areas = model ? parseRangeAddress(Address->text().trimmed(), model->limits()) : std::nullopt;
        // A refused answer shows the reason and returns without quitting, so the prompt keeps
        // waiting.
        if (!areas || areas->empty()) {
            Problem->setText(model ? QStringLiteral("\"%1\" is not a range of this sheet.").arg(Address->text())
                                   : QStringLiteral("This sheet has no cells to select."));
            Problem->show();
            return;
        }
        answer_ = CellRange(model->sheet(), *areas);
    }
    // Cancel reaches here with answer_ still empty.
    waitingLoop_->quit();
}

void SpreadsheetWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape, wherever the focus is, cancels the prompt as Cancel does.
    if (event->key() == Qt::Key_Escape && waitingLoop_) {
        answer(false);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SpreadsheetWindow::closeEvent(QCloseEvent* event)
{
    answer(false); // closing the window cancels the prompt
    event->accept();
}

} // namespace duolex
