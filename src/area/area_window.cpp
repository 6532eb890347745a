/*
 * Builds and runs the window for comparing a smaller area. The user picks a worksheet and range in
 * each of the two workbooks the main window names. In the Rows and Columns modes the user instead
 * sets bounds and key lists on the first workbook. A comparison that succeeds shows the results
 * window and hides this one. The workbooks live in AppContext's shared session: the first show
 * opens them, and later shows catch up with the main window's paths. Each handler runs its steps
 * through an ErrorTrap under the window's design name and a step number. Controls are placed in
 * twips and widened by a GrowingLayout.
 */
#include "area/area_window.h"

#include "app/app_context.h"
#include "app/main_window.h"
#include "app/results_window.h"
#include "app/results_window_host.h"
#include "app/rules_dialog.h"
#include "app/settings_store.h"
#include "app/shell_utils.h"
#include "app/window_geometry.h"
#include "app/window_run.h"
#include "app/window_run_control.h"
#include "area/picking.h"
#include "area/spreadsheet_windows.h"
#include "common/error_trap.h"
#include "common/failure.h"
#include "engine/comparison_engines.h"
#include "spreadsheet/spreadsheet_host.h"
#include "spreadsheet/spreadsheet_session.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace duolex {
namespace {

// Captions are read as Latin-1. Every label made here is placed again by fitLabels, so the
// rectangle given only matters until then.
QLabel* labelAt(QWidget* parent, const char* name, const char* caption, int left, int top, int width, int height)
{
    auto* label = named(new QLabel(QString::fromLatin1(caption), parent), name);
    placeAt(label, left, top, width, height);
    return label;
}

// The room between a label and its field, and between a frame's edge and
// the label that starts it.
constexpr int kLabelGap = 6;
constexpr int kFrameMargin = 8;

// A label ends kLabelGap before its field, on the field's centre line, as
// wide as its caption; labels of one column so line up at their ends, in
// every mode. A caption wider than the room after `before` (or after the
// frame's edge) takes two lines.
void fitLabel(QLabel* label, const QWidget* before, const QWidget* field)
{
    const QFontMetrics metrics = label->fontMetrics();
    // The caption's width in pixels, two beyond the text's advance.
    const int natural = metrics.horizontalAdvance(label->text()) + 2;
    const int end = field->x() - kLabelGap;
    const int start = before ? before->geometry().right() + 1 + kLabelGap : kFrameMargin;
    // With the field at x=380 the label ends at 374. After a list ending at 219 the room starts at
    // 226, leaving 148, so a 160-pixel caption gets 148, wraps and takes two line heights. With
    // nothing before it, the room starts at 8.
    const int width = std::min(natural, end - start);
    const int height = (natural > width ? 2 : 1) * metrics.height();
    label->setWordWrap(natural > width);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The label is centred on the field. A 345-twip field (23 px) at y=20 with one 15-px line puts
    // the label at y=24.
    label->setGeometry(end - width, field->y() + (field->height() - height) / 2, width, height);
}

// Moves the fields after a frame's first labels right, narrowing them, when
// the widest caption those labels take in any mode would not fit before them.
void makeRoomForCaptions(const QLabel* label, const QStringList& captions, std::initializer_list<QWidget*> fields)
{
    int widest = 0;
    for (const QString& caption : captions)
        widest = std::max(widest, label->fontMetrics().horizontalAdvance(caption) + 2);
    // A widest caption of 90 px gives 8+90+6=104. A field at 98 and 92 wide moves to 104 and
    // becomes 86 wide, so its right edge stays put.
    const int needed = kFrameMargin + widest + kLabelGap;
    for (QWidget* field : fields)
        if (field->x() < needed)
            field->setGeometry(needed, field->y(), field->width() - (needed - field->x()), field->height());
}

// 64 << 20 is 67,108,864 characters.
constexpr int kLongestField = 64 << 20;

QLineEdit* fieldAt(QWidget* parent, const char* name, const char* text, int left, int top, int width, int height)
{
    auto* field = named(new QLineEdit(QString::fromLatin1(text), parent), name);
    // A picked list of thousands of rows is longer than a line edit's
    // default 32,767 characters, which would cut it off mid-item.
    field->setMaxLength(kLongestField);
    placeAt(field, left, top, width, height);
    return field;
}

} // namespace

// layout_ measures growth from the design size, which is also the minimum size, so controls never
// shrink below the places given in twips.
AreaWindow::AreaWindow(AppContext& context) : context_(context), layout_(QSize(px(9120), px(6255)))
{
    setObjectName(QStringLiteral("Form2"));
    setFont(windowFont());
    resize(px(9120), px(6255));
    setMinimumSize(px(9120), px(6255));
    // The height is fixed at the design size, so only the width can change and the vertical shares
    // stay unused.
    setMaximumHeight(px(6255));

    chkBack = pushButtonAt(this, "chkBack", "< Back", 120, 120, 8895, 405);
    Frame1 = named(new QGroupBox(QStringLiteral("Compare Smaller Area"), this), "Frame1");
    placeAt(Frame1, 120, 600, 8880, 4470);
    Option1 = named(new QRadioButton(QStringLiteral("Range"), Frame1), "Option1");
    placeAt(Option1, 240, 315, 1005, 285);
    // Rows and Columns stay disabled until a worksheet of file 1 is chosen (Combo1_Click).
    Option1->setChecked(true);
    Option2 = named(new QRadioButton(QStringLiteral("Rows"), Frame1), "Option2");
    placeAt(Option2, 1350, 315, 960, 285);
    Option2->setEnabled(false);
    Option3 = named(new QRadioButton(QStringLiteral("Columns"), Frame1), "Option3");
    placeAt(Option3, 2400, 315, 1230, 285);
    Option3->setEnabled(false);
    chkAlign = named(new QCheckBox(QString::fromLatin1(kAlignCaption), Frame1), "chkAlign");
    placeAt(chkAlign, 3840, 315, 4800, 285);
    // One setting for both windows: a change here shows in the main window
    // when it is shown again.
    connect(chkAlign, &QCheckBox::toggled, this, [](bool on) { saveAlignSetting(on); });
    chkFormulas = named(new QCheckBox(QString::fromLatin1(kFormulasCaption), Frame1), "chkFormulas");
    placeAt(chkFormulas, 240, 4050, 4800, 285);
    connect(chkFormulas, &QCheckBox::toggled, this, [](bool on) { saveFormulasSetting(on); });
    // The comparison rules, one saved setting with the main window's.
    btnOptions = pushButtonAt(Frame1, "btnOptions", "Options...", 6840, 3990, 1800, 405);
    connect(btnOptions, &QPushButton::clicked, this, [this] { editComparisonRules(context_, this); });

    Frame2 = named(new QGroupBox(QStringLiteral("Excel File #1"), Frame1), "Frame2");
    placeAt(Frame2, 240, 720, 8400, 825);
    Label1_0 = labelAt(Frame2, "Label1_0", "Worksheet:", 240, 345, 825, 195);
    Combo1 = named(new QComboBox(Frame2), "Combo1");
    placeAt(Combo1, 1320, 300, 1890, 345);
    lblSelectRange = labelAt(Frame2, "lblSelectRange", "Range:", 4785, 345, 765, 300);
    txtRange1 = fieldAt(Frame2, "txtRange1", "", 5700, 300, 2040, 345);
    PushButton7 = pushButtonAt(Frame2, "PushButton7", "...", 7760, 300, 330, 345);

    Frame3 = named(new QGroupBox(QStringLiteral("Excel File #2"), Frame1), "Frame3");
    placeAt(Frame3, 240, 1665, 8400, 825);
    Label1_1 = labelAt(Frame3, "Label1_1", "Worksheet:", 240, 360, 1065, 315);
    Combo2 = named(new QComboBox(Frame3), "Combo2");
    placeAt(Combo2, 1320, 300, 1890, 345);
    lblCompareRange = labelAt(Frame3, "lblCompareRange", "Range:", 4785, 345, 765, 315);
    txtRange2 = fieldAt(Frame3, "txtRange2", "", 5700, 300, 2040, 345);
    PushButton3 = pushButtonAt(Frame3, "PushButton3", "...", 7760, 300, 325, 345);

    Frame4 = named(new QGroupBox(QStringLiteral("Table Properties"), Frame1), "Frame4");
    placeAt(Frame4, 240, 2610, 8400, 1365);
    // The table frame shows only in the Rows and Columns modes (switchToKeyedMode); Option1_Click
    // hides it again.
    Frame4->hide();
    lblStartColumn = labelAt(Frame4, "lblStartColumn", "Start Column:", 240, 360, 1155, 225);
    txtStartColumn = fieldAt(Frame4, "txtStartColumn", "1", 1470, 300, 1380, 345);
    PushButton2 = pushButtonAt(Frame4, "PushButton2", "...", 2880, 300, 325, 345);
    lblEndColumn = labelAt(Frame4, "lblEndColumn", "End Column:", 240, 825, 1050, 225);
    txtEndColumn = fieldAt(Frame4, "txtEndColumn", "", 1470, 765, 1380, 345);
    PushButton8 = pushButtonAt(Frame4, "PushButton8", "...", 2880, 765, 325, 345);
    lblIdentifyingColumns = labelAt(Frame4, "lblIdentifyingColumns", "Identifying Columns:", 3765, 345, 1830, 225);
    txtIdentifyingColumns = fieldAt(Frame4, "txtIdentifyingColumns", "", 5700, 300, 2040, 345);
    PushButton9 = pushButtonAt(Frame4, "PushButton9", "...", 7760, 300, 330, 345);
    lblIgnoreColumns = labelAt(Frame4, "lblIgnoreColumns", "Ignore Columns:", 3735, 855, 1860, 225);
    txtIgnoreColumns = fieldAt(Frame4, "txtIgnoreColumns", "", 5700, 810, 2040, 345);
    PushButton10 = pushButtonAt(Frame4, "PushButton10", "...", 7760, 810, 325, 345);

    chkFinish = pushButtonAt(this, "chkFinish", "Start Comparing", 120, 5190, 8880, 405);
    ProgressBar1 = named(new QProgressBar(this), "ProgressBar1");
    ProgressBar1->setAccessibleName(QStringLiteral("Progress Bar"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setValue(0);
    placeAt(ProgressBar1, 120, 5715, 8880, 405);

    setTabOrder(Option1, Combo1);
    setTabOrder(Combo1, txtRange1);
    setTabOrder(txtRange1, Combo2);
    setTabOrder(Combo2, txtRange2);
    setTabOrder(txtRange2, txtStartColumn);
    // Tab runs across each row of the table frame: start, then identifying, then end, then ignore.
    setTabOrder(txtStartColumn, txtIdentifyingColumns);
    setTabOrder(txtIdentifyingColumns, txtEndColumn);
    setTabOrder(txtEndColumn, txtIgnoreColumns);
    setTabOrder(txtIgnoreColumns, chkFormulas);
    setTabOrder(chkFormulas, btnOptions);

    // A list entry chosen in any way counts as a click, as the list's own
    // selection in the picking buttons does (hence SuppressSheetClick).
    connect(Combo1, &QComboBox::currentIndexChanged, this, &AreaWindow::Combo1_Click);
    connect(Combo2, &QComboBox::currentIndexChanged, this, &AreaWindow::Combo2_Click);
    // Only the button switched on reacts, so one mode change runs one handler, not two.
    connect(Option1, &QRadioButton::toggled, this, [this](bool on) { if (on) Option1_Click(); });
    connect(Option2, &QRadioButton::toggled, this, [this](bool on) { if (on) Option2_Click(); });
    connect(Option3, &QRadioButton::toggled, this, [this](bool on) { if (on) Option3_Click(); });
    // The start field's loss of focus is caught by this window's eventFilter.
    txtStartColumn->installEventFilter(this);
    connect(chkFinish, &QPushButton::clicked, this, &AreaWindow::chkFinish_Click);
    connect(chkBack, &QPushButton::clicked, this, &AreaWindow::chkBack_Click);
    connect(PushButton2, &QPushButton::clicked, this, &AreaWindow::PushButton2_Click);
    connect(PushButton3, &QPushButton::clicked, this, &AreaWindow::PushButton3_Click);
    connect(PushButton7, &QPushButton::clicked, this, &AreaWindow::PushButton7_Click);
    connect(PushButton8, &QPushButton::clicked, this, &AreaWindow::PushButton8_Click);
    connect(PushButton9, &QPushButton::clicked, this, &AreaWindow::PushButton9_Click);
    connect(PushButton10, &QPushButton::clicked, this, &AreaWindow::PushButton10_Click);

    // Room is made for the longest caption the start and end labels take in any mode, so switching
    // modes never moves those fields.
    makeRoomForCaptions(lblStartColumn,
                        {QStringLiteral("Start Column:"), QStringLiteral("Start Row:"), QStringLiteral("Start Columns:"),
                         QStringLiteral("End Column:"), QStringLiteral("End Row:"), QStringLiteral("End Columns:")},
                        {txtStartColumn, txtEndColumn});
    // Both worksheet labels keep one caption, so its own text sets the room before both lists.
    makeRoomForCaptions(Label1_0, {Label1_0->text()}, {Combo1, Combo2});

    // Wider, the worksheet lists take half the new room and the range and key
    // fields the other half; each "..." stays at the end of its field.
    const GrowingLayout::Share across{0, 1}, leftHalf{0, 0.5}, rightHalf{0.5, 0.5}, atRight{1, 0};
    // The frames and the full-width controls keep their left edge and take all of the width
    // gained.
    for (QWidget* control : {static_cast<QWidget*>(chkBack), static_cast<QWidget*>(Frame1),
                             static_cast<QWidget*>(Frame2), static_cast<QWidget*>(Frame3),
                             static_cast<QWidget*>(Frame4), static_cast<QWidget*>(chkFinish),
                             static_cast<QWidget*>(ProgressBar1)})
        layout_.add(control, across);
    // A window 200 px wider gives each list 100 px more, and the range and key fields start 100 px
    // further right and gain the other 100 px.
    layout_.add(Combo1, leftHalf);
    layout_.add(Combo2, leftHalf);
    for (QWidget* field : {txtRange1, txtRange2, txtIdentifyingColumns, txtIgnoreColumns})
        layout_.add(field, rightHalf);
    for (QWidget* button : {PushButton7, PushButton3, PushButton9, PushButton10, btnOptions})
        layout_.add(button, atRight);

    // Labels are fitted last because each label's place comes from its field's, which
    // makeRoomForCaptions may have moved.
    fitLabels();
    // Registers the window in the context; the destructor clears the entry only while it still
    // points here.
    context_.area = this;
}

void AreaWindow::fitLabels()
{
    fitLabel(Label1_0, nullptr, Combo1);
    fitLabel(Label1_1, nullptr, Combo2);
    fitLabel(lblSelectRange, Combo1, txtRange1);
    fitLabel(lblCompareRange, Combo2, txtRange2);
    fitLabel(lblStartColumn, nullptr, txtStartColumn);
    fitLabel(lblEndColumn, nullptr, txtEndColumn);
    fitLabel(lblIdentifyingColumns, PushButton2, txtIdentifyingColumns);
    fitLabel(lblIgnoreColumns, PushButton8, txtIgnoreColumns);
}

AreaWindow::~AreaWindow()
{
    if (context_.area == this)
        context_.area = nullptr;
}

SpreadsheetSession& AreaWindow::session() const { return context_.session; }

QString AreaWindow::pathOfFile(int which) const
{
    MainWindow* main = context_.main;
    if (!main)
        return {};
    return which == 1 ? main->FilePath1() : main->FilePath2();
}

void AreaWindow::resizeEvent(QResizeEvent* event)
{
    // Labels are not in the layout: they are fitted again after the layout has moved their fields.
    layout_.apply(size());
    fitLabels();
    QWidget::resizeEvent(event);
}

void AreaWindow::showEvent(QShowEvent* event)
{
    // Shown again after a run: its progress is over.
    ProgressBar1->setValue(ProgressBar1->minimum());
    QWidget::showEvent(event);
    // The shared align and formulas settings are read again on each show, so a change made in the
    // main window shows here. When the state changes, the toggled handlers save the same value
    // back.
    chkAlign->setChecked(alignSetting());
    chkFormulas->setChecked(formulasSetting());
    // The first show opens the workbooks; later shows only catch up with what the main window
    // changed.
    if (!loaded_)
        Form_Load();
    else
        catchUpWithMainWindow();
}

void AreaWindow::Form_Load()
{
    // Set before any step, so a load whose steps fail is not repeated on the next show.
    loaded_ = true;
    ErrorTrap trap(context_.reporting, "Form2", "Form_Load");
    trap.run(100, [&] { SetPlainColors(this); });
    trap.run(102, [&] { CenterForm(this); });
    trap.run(104, [&] { useButtonPointer(this); });
    const RunOutcome opening(context_);
    trap.run(106, [&] {
        initializeExcelFiles(context_, session(), pathOfFile(1), pathOfFile(2), RunControl::none(), readOptions());
    });
    trap.run(108, [&] {
        setWindowTitle(QString::fromLatin1(kApplicationTitle));
        setWindowIcon(QApplication::windowIcon());
    });
    // After a failed open the lists are still filled as far as they can be, without a second
    // report. A list whose workbook is missing keeps only its blank entry.
    if (opening.openFailed(trap, session()))
        fillListsQuietly();
    else
        trap.run(110, [&] { FillWorksheetLists(); });
}

void AreaWindow::fillListsQuietly()
{
    try {
        FillWorksheetLists();
    } catch (const Failure&) {
        // A workbook that is not open: its failure to open was reported.
    }
}

void AreaWindow::FillWorksheetLists()
{
    // Filling selects nothing and is no click.
    const QSignalBlocker block1(Combo1);
    const QSignalBlocker block2(Combo2);
    // The paths are recorded before filling, so a failed fill still counts as listing those files,
    // and the next show refills only if the paths change.
    listedPath1_ = pathOfFile(1);
    listedPath2_ = pathOfFile(2);
    const SpreadsheetSession& session = this->session();
    const auto fill = [](QComboBox* list, const std::shared_ptr<Workbook>& book) {
        list->clear();
        // Entry 0 is a blank, so a sheet's list index equals its 1-based position in Sheets(), and
        // index 0 means no sheet.
        list->addItem(QString());
        if (!book)
            throw Failure(QStringLiteral("The workbook is not open"));
        const SheetCollection sheets = book->Sheets();
        // Every sheet, however many: a count cut to 16 bits would drop some
        // silently, or list none.
        for (int position = 1, count = sheets.count(); position <= count; ++position)
            list->addItem(sheets(position).name());
        // -1 shows no entry chosen, which is not the same as the blank entry 0 that the click
        // handlers treat as clearing.
        list->setCurrentIndex(-1);
    };
    // Both lists are tried even when the first fails; the first failure is rethrown after the
    // second list is done.
    std::exception_ptr failure;
    for (auto [list, book] : {std::pair{Combo1, session.Book1}, std::pair{Combo2, session.Book2}}) {
        try {
            fill(list, book);
        } catch (...) {
            list->setCurrentIndex(-1);
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void AreaWindow::catchUpWithMainWindow()
{
    ErrorTrap trap(context_.reporting, "Form2", "Form_Activate");
    // The same paths that the session still holds with the current formulas choice need nothing.
    // The same paths that it no longer holds as asked are opened again, but keep their lists and
    // typed ranges.
    const bool sameFiles = pathOfFile(1) == listedPath1_ && pathOfFile(2) == listedPath2_;
    if (sameFiles && session().holds(pathOfFile(1), pathOfFile(2), readOptions()))
        return;
    const RunOutcome opening(context_);
    trap.run(100, [&] {
        initializeExcelFiles(context_, session(), pathOfFile(1), pathOfFile(2), RunControl::none(), readOptions());
    });
    if (sameFiles)
        return;
    // Other workbooks: their sheets, and nothing of the old ones' areas.
    if (opening.openFailed(trap, session()))
        fillListsQuietly();
    else
        trap.run(102, [&] { FillWorksheetLists(); });
    trap.run(104, [&] {
        txtRange1->clear();
        txtRange2->clear();
        Option2->setEnabled(false);
        Option3->setEnabled(false);
    });
}

AreaOption AreaWindow::chosenOption() const
{
    // Columns is what remains when neither of the first two buttons is checked.
    if (Option1->isChecked())
        return AreaOption::Range;
    if (Option2->isChecked())
        return AreaOption::Rows;
    return AreaOption::Columns;
}

QString AreaWindow::usedRangeTextOfBook1() const
{
    const SpreadsheetSession& session = this->session();
    if (!session.Book1)
        throw Failure(QStringLiteral("The workbook of file #1 is not open"));
    // The same forms a range picked with the mouse takes.
    return pickedRangeText(chosenOption(), session.Book1->Sheets()(Combo1->currentIndex()).UsedRange().Address());
}

void AreaWindow::Combo1_Click()
{
    // Set while showSheetIn selects a sheet picked with the mouse, so that selection keeps the
    // picked range instead of the used range.
    if (SuppressSheetClick)
        return;
    ErrorTrap trap(context_.reporting, "Form2", "Combo1_Click");
    const int chosen = Combo1->currentIndex();
    // Index -1, as after filling, changes nothing. A sheet fills the range with its used range and
    // enables the keyed modes; the blank entry clears the range and disables them.
    if (chosen >= 1) {
        trap.run(100, [&] { txtRange1->setText(usedRangeTextOfBook1()); });
        trap.run(102, [&] {
            Option2->setEnabled(true);
            Option3->setEnabled(true);
        });
    } else if (chosen == 0) {
        trap.run(104, [&] {
            txtRange1->clear();
            Option2->setEnabled(false);
            Option3->setEnabled(false);
        });
    }
}

void AreaWindow::Combo2_Click()
{
    if (SuppressSheetClick)
        return;
    ErrorTrap trap(context_.reporting, "Form2", "Combo2_Click");
    const int chosen = Combo2->currentIndex();
    if (chosen >= 1)
        trap.run(100, [&] {
            const SpreadsheetSession& session = this->session();
            if (!session.Book2)
                throw Failure(QStringLiteral("The workbook of file #2 is not open"));
            // File 2's range is the used range's address as it comes, without pickedRangeText,
            // since only file 1's range follows the mode.
            txtRange2->setText(session.Book2->Sheets()(chosen).UsedRange().Address());
        });
    else if (chosen == 0)
        trap.run(102, [&] { txtRange2->clear(); });
}

void AreaWindow::Option1_Click()
{
    ErrorTrap trap(context_.reporting, "Form2", "Option1_Click");
    trap.run(100, [&] { lblSelectRange->setText(QStringLiteral("Range:")); });
    trap.run(102, [&] { Frame4->hide(); });
    trap.run(104, [&] { PushButton3->show(); });
    trap.run(106, [&] {
        lblCompareRange->setText(QStringLiteral("Range:"));
        lblCompareRange->show();
    });
    trap.run(108, [&] { txtRange2->show(); });
    // Back in Range mode, file 1's range is filled again from its chosen sheet's used range,
    // replacing the keyed mode's text.
    trap.run(110, [&] { Combo1_Click(); });
    // Captions changed length above, so the labels are fitted again.
    fitLabels();
}

void AreaWindow::switchToKeyedMode(bool rows)
{
    ErrorTrap trap(context_.reporting, "Form2", rows ? "Option2_Click" : "Option3_Click");
    trap.run(100, [&] {
        // The caption names the other kind of line: in Rows mode the columns to include are
        // chosen, in Columns mode the rows.
        lblSelectRange->setText(rows ? QStringLiteral("Select Columns to include:")
                                     : QStringLiteral("Select Rows to include:"));
    });
    trap.run(102, [&] { Frame4->show(); });
    trap.run(104, [&] { PushButton3->hide(); });
    trap.run(106, [&] {
        lblCompareRange->clear();
        lblCompareRange->hide();
        Frame3->update();
    });
    trap.run(108, [&] { txtRange2->hide(); });
    trap.run(110, [&] {
        lblStartColumn->setText(rows ? QStringLiteral("Start Row:") : QStringLiteral("Start Columns:"));
        // Each mode's default start is row 1 or column A; the end field is emptied.
        txtStartColumn->setText(rows ? QStringLiteral("1") : QStringLiteral("A"));
        txtEndColumn->clear();
        lblEndColumn->setText(rows ? QStringLiteral("End Row:") : QStringLiteral("End Columns:"));
        lblIdentifyingColumns->setText(rows ? QStringLiteral("Identifying Columns:")
                                            : QStringLiteral("Identifying Rows:"));
        lblIgnoreColumns->setText(rows ? QStringLiteral("Ignore Columns:") : QStringLiteral("Ignore Rows:"));
    });
    // File 1's range is rewritten in the form the new mode takes.
    trap.run(112, [&] { txtRange1->setText(usedRangeTextOfBook1()); });
    trap.run(114, [&] {
        txtIdentifyingColumns->clear();
        txtIgnoreColumns->clear();
    });
    fitLabels();
}

void AreaWindow::Option2_Click() { switchToKeyedMode(true); }
void AreaWindow::Option3_Click() { switchToKeyedMode(false); }

bool AreaWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the start field for another control of the program; switching
    // to another program, or a menu opening, is no leaving.
    if (watched == txtStartColumn && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Nothing is checked while the window is hidden.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && isVisible())
            txtStartColumn_LostFocus();
    }
    // The event is always passed on, so the field still loses focus in the usual way.
    return QWidget::eventFilter(watched, event);
}

void AreaWindow::txtStartColumn_LostFocus()
{
    // Only the Rows mode checks the start field when it is left.
    if (chosenOption() != AreaOption::Rows)
        return;
    ErrorTrap trap(context_.reporting, "Form2", "txtStartColumn_LostFocus");
    const auto problem = startFieldProblem(CompareMode::Rows, txtStartColumn->text());
    if (!problem)
        return;
    trap.run(100, [&] { context_.reporting.showWarning(problem->text, problem->title); });
    // After the warning, focus goes back to the field.
    trap.run(102, [&] { txtStartColumn->setFocus(Qt::OtherFocusReason); });
}

// The workbooks are read with their formulas while the box asks for them.
ReadOptions AreaWindow::readOptions() const { return ReadOptions{chkFormulas->isChecked()}; }

ComparisonRequest AreaWindow::request() const
{
    ComparisonRequest request;
    request.FilePath1 = pathOfFile(1);
    request.FilePath2 = pathOfFile(2);
    request.Sheet1 = Combo1->currentIndex();
    request.Sheet2 = Combo2->currentIndex();
    // The sheet numbers are the lists' indexes, so 0 or -1 means no sheet chosen.
    // resolveCompareMode picks the mode from them and the option button.
    request.Mode = resolveCompareMode(chosenOption(), request.Sheet1, request.Sheet2);
    request.Range1 = txtRange1->text();
    request.Range2 = txtRange2->text();
    request.StartColumn = txtStartColumn->text();
    request.EndColumn = txtEndColumn->text();
    request.IdentifyingColumns = txtIdentifyingColumns->text();
    request.IgnoreColumns = txtIgnoreColumns->text();
    // Both align flags follow the one box.
    request.AlignRows = request.AlignColumns = chkAlign->isChecked();
    request.Formulas = chkFormulas->isChecked();
    request.Rules = rulesSetting();
    return request;
}

void AreaWindow::chkFinish_Click()
{
    const WindowRun run(context_);
    // A click while another run goes on returns at once.
    if (!run.entered())
        return;
    ErrorTrap trap(context_.reporting, "Form2", "chkFinish_Click");
    const ComparisonRequest asked = request();
    // The bar is reset before the run so that an earlier run's progress does not show.
    ProgressBar1->setValue(ProgressBar1->minimum());
    const RunOutcome outcome(context_);
    WindowRunControl control(context_, ProgressBar1);
    // The workbooks stay open between runs; a file changed on disk since it
    // was read is read again.
    trap.run(100, [&] {
        // Shown results are forgotten, and the workbooks reopened with progress on this window's
        // bar, only when the session no longer holds the asked files and formulas choice.
        if (!session().holds(asked.FilePath1, asked.FilePath2, ReadOptions{asked.Formulas})) {
            forgetShownRun(context_);
            initializeExcelFiles(context_, session(), asked.FilePath1, asked.FilePath2, control,
                                 ReadOptions{asked.Formulas});
        }
    });
    // A workbook that cannot be opened has been reported with its reason:
    // nothing that needs it runs, and the window stays as it is.
    if (outcome.openFailed(trap, session()))
        return;
    // The bound checks come before any engine runs, in the Rows and Columns modes.
    const bool rows = asked.Mode == CompareMode::Rows;
    if (rows || asked.Mode == CompareMode::Columns) {
        std::optional<RequestProblem> problem;
        // The step numbers differ by mode, so a report tells a Rows run from a Columns run.
        trap.run(rows ? 114 : 126, [&] { problem = boundsProblem(asked); });
        if (problem) {
            trap.run(rows ? 116 : 128, [&] { context_.reporting.showWarning(problem->text, problem->title); });
            trap.run(rows ? 118 : 130, [&] { txtStartColumn->setFocus(Qt::OtherFocusReason); });
            return;
        }
    }
    // The comparison's step number names its mode, like those of the bound checks above.
    const int line = asked.Mode == CompareMode::WholeWorkbook ? 106
                     : asked.Mode == CompareMode::Range       ? 108
                     : rows                                   ? 120
                                                              : 132;
    trap.run(line, [&] {
        // The busy pointer lives only inside the step, so it is restored even when the comparison
        // throws.
        const BusyPointer busy;
        const ComparedWorkbooks books = session().workbooks();
        // Results go to the results window's listeners as the comparison runs. control moves this
        // window's bar, lets pending events run, and throws RunCancelled once the run is
        // cancelled.
        runComparison(readPlan(asked, books), books, resultsWindowListeners(context_, books), context_.reporting,
                      control);
    });
    // A failed run shows no results: neither empty ones nor an earlier run's.
    if (!outcome.failed(trap)) {
        // ReturnWindow is set to this window's design name before the results window is shown.
        trap.run(134, [&] { context_.ReturnWindow = QStringLiteral("Form2"); });
        trap.run(136, [&] {
            if (!context_.results)
                throw Failure(QStringLiteral("The results window is gone"));
            context_.results->window()->show();
        });
        // This window hides only after the results window has been shown.
        trap.run(138, [&] { hide(); });
    }
}

void AreaWindow::chkBack_Click()
{
    ErrorTrap trap(context_.reporting, "Form2", "chkBack_Click");
    trap.run(100, [&] {
        if (!context_.main)
            throw Failure(QStringLiteral("The main window is gone"));
        // The main window is shown before this one hides.
        context_.main->show();
    });
    trap.run(102, [&] { hide(); });
}

void AreaWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Closing this window closes the session and ends the whole program, not just this window.
    closeSessionAndEndProgram(context_);
}

void AreaWindow::showSheetIn(QComboBox* list, const QString& name)
{
    // The flag keeps the click handlers from replacing the range the mouse picked with the sheet's
    // used range. It is cleared before any Failure is thrown.
    SuppressSheetClick = true;
    const int entry = list->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Only an exact, case-sensitive match from entry 1 on counts; entry 0 is the blank.
    if (entry >= 1)
        list->setCurrentIndex(entry);
    SuppressSheetClick = false;
    if (entry < 1)
        throw Failure(QStringLiteral("The worksheet list has no sheet \"%1\"").arg(quotedText(name)));
}

std::pair<SpreadsheetApp*, QString> AreaWindow::pickingIn(int file, const QLabel* label) const
{
    const SpreadsheetSession& session = this->session();
    SpreadsheetApp* app = (file == 1 ? session.App1 : session.App2).get();
    const QComboBox* list = file == 1 ? Combo1 : Combo2;
    // When the window host is a SpreadsheetWindows and the workbook's application exists, the
    // workbook comes up on the chosen sheet, or on none in particular when no sheet is chosen.
    if (auto* windows = dynamic_cast<SpreadsheetWindows*>(context_.windowHost); windows && app)
        windows->openOnSheet(*app, list->currentIndex() >= 1 ? list->currentText() : QString());
    QString field = label->text();
    // The title is the label's caption without its colon: "Start Row:" gives "Start Row", followed
    // by the file number in parentheses.
    if (field.endsWith(u':'))
        field.chop(1);
    return {app, QStringLiteral("%1 (Excel File #%2)").arg(field).arg(file)};
}

void AreaWindow::PushButton7_Click()
{
    const auto [app, title] = pickingIn(1, lblSelectRange);
    // The picked range replaces file 1's range in the form the current mode takes. A sheet picked
    // on is selected in the first list.
    pickWithMouse(
        context_.reporting, app, title, txtRange1->text(),
        [&](const QString& address) { txtRange1->setText(pickedRangeText(chosenOption(), address)); },
        [&](const QString& sheet) { showSheetIn(Combo1, sheet); });
}

void AreaWindow::PushButton3_Click()
{
    const auto [app, title] = pickingIn(2, lblCompareRange);
    // File 2's range is kept as picked, as in Combo2_Click.
    pickWithMouse(
        context_.reporting, app, title, txtRange2->text(), [&](const QString& address) { txtRange2->setText(address); },
        [&](const QString& sheet) { showSheetIn(Combo2, sheet); });
}

void AreaWindow::pickBound(bool forStart)
{
    // Both bound buttons pick on file 1's workbook, and boundsDefault makes the selection offered
    // first from the current start and end.
    const auto [app, title] = pickingIn(1, forStart ? lblStartColumn : lblEndColumn);
    pickWithMouse(
        context_.reporting, app, title, boundsDefault(txtStartColumn->text(), txtEndColumn->text()),
        [&](const QString& address) {
            // One selection may set either bound or both, so a picked area can fill the start and
            // the end at once.
            const PickedBounds bounds = pickedBounds(chosenOption(), address, forStart);
            if (bounds.start)
                txtStartColumn->setText(*bounds.start);
            if (bounds.end)
                txtEndColumn->setText(*bounds.end);
        },
        [&](const QString& sheet) { showSheetIn(Combo1, sheet); });
}

void AreaWindow::PushButton2_Click() { pickBound(true); }
void AreaWindow::PushButton8_Click() { pickBound(false); }

void AreaWindow::pickList(QLineEdit* field, const QLabel* label)
{
    const auto [app, title] = pickingIn(1, label);
    // Key lists are picked on file 1's workbook, starting from its range. The picked lines are
    // written, in the current mode's form, into the field the button belongs to.
    pickWithMouse(
        context_.reporting, app, title, txtRange1->text(),
        [&](const QString& address) { field->setText(pickedList(chosenOption(), address)); },
        [&](const QString& sheet) { showSheetIn(Combo1, sheet); });
}

void AreaWindow::PushButton9_Click() { pickList(txtIdentifyingColumns, lblIdentifyingColumns); }
void AreaWindow::PushButton10_Click() { pickList(txtIgnoreColumns, lblIgnoreColumns); }

} // namespace duolex
