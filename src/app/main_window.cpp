#include "app/main_window.h"

#include "app/app_context.h"
#include "app/desktop_services.h"
#include "app/results_window.h"
#include "app/results_window_host.h"
#include "app/rules_dialog.h"
#include "app/settings_store.h"
#include "app/shell_utils.h"
#include "app/splash_window.h"
#include "app/window_geometry.h"
#include "app/window_run.h"
#include "app/window_run_control.h"
#include "common/error_trap.h"
#include "common/failure.h"
#include "common/program_folder.h"
#include "engine/comparison_plan.h"
#include "engine/whole_workbook.h"
#include "spreadsheet/spreadsheet_session.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <optional>
#include <utility>

namespace duolex {

MainWindow::MainWindow(AppContext& context) : context_(context), layout_(QSize(px(8040), px(5190)))
{
    setObjectName(QStringLiteral("Form1"));
    setFont(windowFont());
    resize(px(8040), px(5190));
    setMinimumSize(px(8040), px(5190));
    setMaximumHeight(px(5190));

    Frame1 = named(new QGroupBox(QStringLiteral("Excel File #1"), this), "Frame1");
    placeAt(Frame1, 120, 600, 7800, 825);
    Text1 = named(new QLineEdit(Frame1), "Text1");
    placeAt(Text1, 240, 300, 6600, 345);
    PushButton4 = pushButtonAt(Frame1, "PushButton4", "...", 6960, 300, 600, 345);

    Frame2 = named(new QGroupBox(QStringLiteral("Excel File #2"), this), "Frame2");
    placeAt(Frame2, 120, 1470, 7800, 825);
    Text2 = named(new QLineEdit(Frame2), "Text2");
    placeAt(Text2, 240, 300, 6600, 345);
    PushButton6 = pushButtonAt(Frame2, "PushButton6", "...", 6960, 300, 600, 345);

    PushButton5 = pushButtonAt(this, "PushButton5", "Start Comparing", 120, 2410, 7800, 405);
    chkNext = pushButtonAt(this, "chkNext", "Optional: Select Smaller Area", 120, 2920, 7800, 405);
    PushButton1 = pushButtonAt(this, "PushButton1", kProductPageTitle, 120, 3430, 7800, 405);
    ProgressBar1 = named(new QProgressBar(this), "ProgressBar1");
    ProgressBar1->setAccessibleName(QStringLiteral("Progress Bar"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setValue(0);
    placeAt(ProgressBar1, 120, 3940, 7800, 405);
    chkAlign = named(new QCheckBox(QString::fromLatin1(kAlignCaption), this), "chkAlign");
    placeAt(chkAlign, 120, 4440, 5640, 285);
    chkFormulas = named(new QCheckBox(QString::fromLatin1(kFormulasCaption), this), "chkFormulas");
    placeAt(chkFormulas, 120, 4800, 5640, 285);
    // The comparison rules, one saved setting with the area window's.
    btnOptions = pushButtonAt(this, "btnOptions", "Options...", 5880, 4560, 2040, 405);
    PushButton2 = pushButtonAt(this, "PushButton2", "Clear Files", 4080, 120, 3840, 405);
    PushButton3 = pushButtonAt(this, "PushButton3", "Load Sample/Example Files", 120, 120, 3840, 405);

    // Wider, the path boxes and their frames grow, each "..." stays at the
    // end of its box, and the buttons across the window stretch with it.
    const GrowingLayout::Share across{0, 1}, atRight{1, 0};
    for (QWidget* control : {static_cast<QWidget*>(Frame1), static_cast<QWidget*>(Frame2), static_cast<QWidget*>(Text1),
                             static_cast<QWidget*>(Text2), static_cast<QWidget*>(PushButton5),
                             static_cast<QWidget*>(chkNext), static_cast<QWidget*>(PushButton1),
                             static_cast<QWidget*>(ProgressBar1)})
        layout_.add(control, across);
    layout_.add(PushButton4, atRight);
    layout_.add(PushButton6, atRight);
    layout_.add(btnOptions, atRight);
    layout_.add(PushButton3, {0, 0.5});
    layout_.add(PushButton2, {0.5, 0.5});

    setTabOrder(Text1, PushButton4);
    setTabOrder(PushButton4, Text2);
    setTabOrder(Text2, PushButton6);
    setTabOrder(PushButton6, PushButton5);
    setTabOrder(PushButton5, chkNext);
    setTabOrder(chkNext, PushButton1);
    setTabOrder(PushButton1, PushButton2);
    setTabOrder(PushButton2, PushButton3);
    setTabOrder(PushButton3, chkAlign);
    setTabOrder(chkAlign, chkFormulas);
    setTabOrder(chkFormulas, btnOptions);

    // Every change of a path box is stored at once, keystroke by keystroke,
    // except while paths named on the command line are held.
    connect(Text1, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!holdPaths_)
            SaveSetting(setting::kExcelFile, text);
    });
    connect(Text2, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!holdPaths_)
            SaveSetting(setting::kCompareWith, text);
    });
    Text1->installEventFilter(this);
    Text2->installEventFilter(this);
    setAcceptDrops(true);
    connect(chkAlign, &QCheckBox::toggled, this, [](bool on) { saveAlignSetting(on); });
    connect(chkFormulas, &QCheckBox::toggled, this, [](bool on) { saveFormulasSetting(on); });
    connect(btnOptions, &QPushButton::clicked, this, [this] { editComparisonRules(context_, this); });

    connect(PushButton1, &QPushButton::clicked, this, &MainWindow::PushButton1_Click);
    connect(PushButton2, &QPushButton::clicked, this, &MainWindow::PushButton2_Click);
    connect(PushButton3, &QPushButton::clicked, this, &MainWindow::PushButton3_Click);
    connect(PushButton4, &QPushButton::clicked, this, &MainWindow::PushButton4_Click);
    // Paths from the command line are stored once the user compares them
    // (a comparison started by --compare alone stores nothing: git's
    // temporary files would otherwise greet the next start).
    const auto storedWhenBothExist = [this](void (MainWindow::*click)()) {
        return [this, click] {
            if (FileExists(FilePath1()) && FileExists(FilePath2()))
                storeHeldPaths();
            (this->*click)();
        };
    };
    connect(PushButton5, &QPushButton::clicked, this, storedWhenBothExist(&MainWindow::PushButton5_Click));
    connect(PushButton6, &QPushButton::clicked, this, &MainWindow::PushButton6_Click);
    connect(chkNext, &QPushButton::clicked, this, storedWhenBothExist(&MainWindow::chkNext_Click));

    context_.main = this;
}

MainWindow::~MainWindow()
{
    if (context_.main == this)
        context_.main = nullptr;
}

void MainWindow::Form_Load(double splashSeconds, const StartArguments& start)
{
    ApplySkin(this);
    CenterForm(this);
    useButtonPointer(this);
    // Started to compare (git difftool, a file manager), the results come
    // without a wait or a browser in between.
    if (!start.compare) {
        OpenHomePageAtRandom(*context_.desktop, context_.homePageDraw);
        SplashShow(context_, splashSeconds);
    }
    setWindowTitle(QString::fromLatin1(kApplicationTitle));
    setWindowIcon(QApplication::windowIcon());
    // A first start names no workbook: there is none the program could know of.
    Text1->setText(GetSetting(setting::kExcelFile, QString()));
    Text2->setText(GetSetting(setting::kCompareWith, QString()));
    // setText stores only a change; the value read is stored again, as typing would.
    SaveSetting(setting::kExcelFile, Text1->text());
    SaveSetting(setting::kCompareWith, Text2->text());
    if (!start.files.isEmpty()) {
        holdPaths_ = true;
        Text1->setText(start.files[0]);
        if (start.files.size() > 1)
            Text2->setText(start.files[1]);
    }
    CheckExcelInstalled(context_.reporting);
    show();
    Text1->setFocus();
    Text1->selectAll();
    if (start.compare)
        QTimer::singleShot(0, this, &MainWindow::PushButton5_Click);
}

void MainWindow::storeHeldPaths()
{
    if (!std::exchange(holdPaths_, false))
        return;
    SaveSetting(setting::kExcelFile, Text1->text());
    SaveSetting(setting::kCompareWith, Text2->text());
}

QString MainWindow::FilePath1() const { return Text1->text(); }
QString MainWindow::FilePath2() const { return Text2->text(); }

namespace {

// What keeps the paths of the two boxes from being compared, a line for each
// box that names no workbook on disk; empty when both do. A path is taken as
// it stands; one of nothing but blanks names nothing.
QString pathProblems(const QString& path1, const QString& path2)
{
    QStringList problems;
    for (const auto& [number, path] : {std::pair{1, path1}, std::pair{2, path2}}) {
        if (path.trimmed().isEmpty())
            problems << QStringLiteral("Excel File #%1: no workbook chosen.").arg(number);
        else if (!FileExists(path))
            problems << QStringLiteral("File does not exist: %1").arg(escapeControls(QDir::toNativeSeparators(path)));
    }
    return problems.join(QLatin1Char('\n'));
}

// The local files a drag carries, when it carries nothing else.
QStringList droppedFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        const QString path = url.toLocalFile();
        if (path.isEmpty() || !QFileInfo(path).isFile())
            return {};
        files << QDir::toNativeSeparators(path);
    }
    return files;
}

} // namespace

std::vector<QLineEdit*> MainWindow::dropTargets(const QStringList& files, QPoint position) const
{
    if (files.size() == 2)
        return {Text1, Text2};
    if (files.size() == 1) {
        if (Frame1->geometry().contains(position))
            return {Text1};
        if (Frame2->geometry().contains(position))
            return {Text2};
    }
    return {};
}

bool MainWindow::acceptDrag(QDropEvent* event, QPoint position, bool drop)
{
    // Nothing changes while a comparison runs.
    if (context_.run.going())
        return false;
    const QStringList files = droppedFiles(event->mimeData());
    const std::vector<QLineEdit*> targets = dropTargets(files, position);
    if (targets.empty())
        return false;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (drop) {
        for (std::size_t at = 0; at < targets.size(); ++at)
            targets[at]->setText(files[qsizetype(at)]);
        activateWindow();
    }
    return true;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!acceptDrag(event, event->position().toPoint(), false))
        event->ignore();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    if (!acceptDrag(event, event->position().toPoint(), false))
        event->ignore();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    if (!acceptDrag(event, event->position().toPoint(), true))
        event->ignore();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Files dragged onto a path box are the window's to take (the box would
    // insert their addresses as text); text is the box's own.
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop) {
        auto* drag = static_cast<QDropEvent*>(event);
        if (auto* box = qobject_cast<QLineEdit*>(watched); box && drag->mimeData()->hasUrls()) {
            const QPoint position = box->mapTo(this, drag->position().toPoint());
            if (!acceptDrag(drag, position, event->type() == QEvent::Drop))
                drag->ignore();
            return true;
        }
    }
    // A path box that receives focus selects its whole text (after the
    // focus-in handling, which would otherwise place the caret).
    if (event->type() == QEvent::FocusIn)
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, box, &QLineEdit::selectAll);
    return QWidget::eventFilter(watched, event);
}

void MainWindow::PushButton1_Click()
{
    ErrorTrap trap(context_.reporting, "Form1", "PushButton1_Click");
    bool opened = true;
    trap.run(100, [&] { opened = context_.desktop->openUrl(QUrl(QString::fromLatin1(kProductPage))); });
    // Without a browser the click would otherwise do nothing at all.
    if (!opened)
        trap.run(102, [&] {
            context_.reporting.showPlainNotice(
                QStringLiteral("No web browser could be started to show %1 . Please open that address in a browser.")
                    .arg(QString::fromLatin1(kProductPage)));
        });
}

void MainWindow::PushButton2_Click()
{
    ErrorTrap trap(context_.reporting, "Form1", "PushButton2_Click");
    trap.run(100, [&] { Text1->setText(QString()); });
    trap.run(102, [&] { Text2->setText(QString()); });
}

void MainWindow::PushButton3_Click()
{
    ErrorTrap trap(context_.reporting, "Form1", "PushButton3_Click");
    trap.run(100, [&] { Text1->setText(QDir::toNativeSeparators(programFile(QStringLiteral("Samples/sample1.xls")))); });
    trap.run(102, [&] { Text2->setText(QDir::toNativeSeparators(programFile(QStringLiteral("Samples/sample2.xls")))); });
}

void MainWindow::browseInto(QLineEdit* box, const char* handler)
{
    ErrorTrap trap(context_.reporting, "Form1", handler);
    QString chosen;
    trap.run(100, [&] {
        chosen = context_.desktop->chooseFileToOpen(this, QStringLiteral("Select Excel File"),
                                                    WorkbookFileFilter(context_.libreOffice),
                                                    BrowseStartFolder(box->text()));
    });
    if (!chosen.isEmpty())
        trap.run(102, [&] { box->setText(chosen); });
}

void MainWindow::PushButton4_Click() { browseInto(Text1, "PushButton4_Click"); }
void MainWindow::PushButton6_Click() { browseInto(Text2, "PushButton6_Click"); }

void MainWindow::PushButton5_Click()
{
    const WindowRun run(context_);
    if (!run.entered())
        return;
    ErrorTrap trap(context_.reporting, "Form1", "PushButton5_Click");
    QString problems;
    trap.run(100, [&] { problems = pathProblems(FilePath1(), FilePath2()); });
    if (!problems.isEmpty()) {
        trap.run(116, [&] { context_.reporting.showPlainNotice(problems); });
        return;
    }
    ComparisonRequest request;
    request.Mode = CompareMode::WholeWorkbook;
    request.FilePath1 = FilePath1();
    request.FilePath2 = FilePath2();
    ProgressBar1->setValue(ProgressBar1->minimum());
    const RunOutcome outcome(context_);
    request.AlignRows = request.AlignColumns = chkAlign->isChecked();
    request.Formulas = chkFormulas->isChecked();
    request.Rules = rulesSetting();
    SpreadsheetSession& session = context_.session;
    WindowRunControl control(context_, ProgressBar1);
    trap.run(104, [&] {
        forgetShownRun(context_);
        initializeExcelFiles(context_, session, request.FilePath1, request.FilePath2, control,
                             ReadOptions{request.Formulas});
    });
    // A workbook that cannot be opened has been reported with its reason;
    // nothing that needs it runs, and no results (old or empty) are shown.
    if (outcome.openFailed(trap, session)) {
        closeSessionQuietly(session);
        return;
    }
    trap.run(106, [&] {
        const BusyPointer busy;
        const ComparedWorkbooks books = session.workbooks();
        DoItByFile(readPlan(request, books), books, resultsWindowListeners(context_, books), context_.reporting,
                   control);
    });
    // Compared once: the session lets the workbooks go (the area window
    // opens them again as it is shown); the results keep their cells for
    // "Save as Workbook...".
    closeSessionQuietly(session);
    if (outcome.failed(trap))
        return;
    trap.run(108, [&] { context_.ReturnWindow = QStringLiteral("Form1"); });
    trap.run(110, [&] { context_.results->window()->show(); });
    trap.run(112, [&] { hide(); });
}

void MainWindow::chkNext_Click()
{
    // The area window opens the workbooks as it is shown.
    const WindowRun run(context_);
    if (!run.entered())
        return;
    ErrorTrap trap(context_.reporting, "Form1", "chkNext_Click");
    bool exists = true;
    trap.run(100, [&] { exists = FileExists(FilePath1()); });
    if (!exists) {
        trap.run(114, [&] { context_.reporting.showPlainNotice(QStringLiteral("Please select valid File #1.")); });
        return;
    }
    trap.run(102, [&] { exists = FileExists(FilePath2()); });
    if (!exists) {
        trap.run(112, [&] { context_.reporting.showPlainNotice(QStringLiteral("Please select valid File #2.")); });
        return;
    }
    std::optional<BusyPointer> busy;
    trap.run(104, [&] { busy.emplace(); });
    trap.run(106, [&] {
        if (!context_.area)
            throw Failure(QStringLiteral("The area window is gone"));
        context_.area->show();
    });
    trap.run(108, [&] { hide(); });
    trap.run(110, [&] { busy.reset(); });
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    closeSessionAndEndProgram(context_);
}

void MainWindow::showEvent(QShowEvent* event)
{
    // Shown again after a run: its progress is over; the box shows the
    // setting, which the area window may have changed meanwhile.
    ProgressBar1->setValue(ProgressBar1->minimum());
    chkAlign->setChecked(alignSetting());
    chkFormulas->setChecked(formulasSetting());
    QWidget::showEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    layout_.apply(size());
    QWidget::resizeEvent(event);
}

} // namespace duolex
