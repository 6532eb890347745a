#include "app/main_window.h"

#include "app/app_windows.h"
#include "app/desktop_services.h"
#include "app/results_window.h"
#include "app/results_window_host.h"
#include "app/run_guard.h"
#include "app/settings_store.h"
#include "app/shell_utils.h"
#include "app/splash_window.h"
#include "app/window_geometry.h"
#include "app/window_run_feedback.h"
#include "common/error_trap.h"
#include "common/failure.h"
#include "common/notifier.h"
#include "common/program_folder.h"
#include "engine/whole_workbook.h"
#include "spreadsheet/spreadsheet_session.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace duolex {

MainWindow::MainWindow()
{
    setObjectName(QStringLiteral("Form1"));
    setFont(windowFont());
    setFixedSize(px(8040), px(4830));

    Frame1 = new QGroupBox(QStringLiteral("Excel File #1"), this);
    placeAt(Frame1, 120, 600, 7800, 825);
    Text1 = new QLineEdit(Frame1);
    placeAt(Text1, 240, 300, 6600, 345);
    PushButton4 = pushButtonAt(Frame1, "...", 6960, 300, 600, 345);

    Frame2 = new QGroupBox(QStringLiteral("Excel File #2"), this);
    placeAt(Frame2, 120, 1470, 7800, 825);
    Text2 = new QLineEdit(Frame2);
    placeAt(Text2, 240, 300, 6600, 345);
    PushButton6 = pushButtonAt(Frame2, "...", 6960, 300, 600, 345);

    PushButton5 = pushButtonAt(this, "Start Comparing", 120, 2410, 7800, 405);
    chkNext = pushButtonAt(this, "Optional: Select Smaller Area", 120, 2920, 7800, 405);
    PushButton1 = pushButtonAt(this, kProductPageTitle, 120, 3430, 7800, 405);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setAccessibleName(QStringLiteral("Progress Bar"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setValue(0);
    placeAt(ProgressBar1, 120, 3940, 7800, 405);
    chkAlign = new QCheckBox(QString::fromLatin1(kAlignCaption), this);
    placeAt(chkAlign, 120, 4440, 7800, 285);
    PushButton2 = pushButtonAt(this, "Clear Files", 4080, 120, 3840, 405);
    PushButton3 = pushButtonAt(this, "Load Sample/Example Files", 120, 120, 3840, 405);

    setTabOrder(Text1, PushButton4);
    setTabOrder(PushButton4, Text2);
    setTabOrder(Text2, PushButton6);
    setTabOrder(PushButton6, PushButton5);
    setTabOrder(PushButton5, chkNext);
    setTabOrder(chkNext, PushButton1);
    setTabOrder(PushButton1, PushButton2);
    setTabOrder(PushButton2, PushButton3);
    setTabOrder(PushButton3, chkAlign);

    // Every change of a path box is stored at once, keystroke by keystroke.
    connect(Text1, &QLineEdit::textChanged, this, [](const QString& text) { SaveSetting(setting::kExcelFile, text); });
    connect(Text2, &QLineEdit::textChanged, this, [](const QString& text) { SaveSetting(setting::kCompareWith, text); });
    Text1->installEventFilter(this);
    Text2->installEventFilter(this);
    connect(chkAlign, &QCheckBox::toggled, this, [](bool on) { saveAlignSetting(on); });

    connect(PushButton1, &QPushButton::clicked, this, &MainWindow::PushButton1_Click);
    connect(PushButton2, &QPushButton::clicked, this, &MainWindow::PushButton2_Click);
    connect(PushButton3, &QPushButton::clicked, this, &MainWindow::PushButton3_Click);
    connect(PushButton4, &QPushButton::clicked, this, &MainWindow::PushButton4_Click);
    connect(PushButton5, &QPushButton::clicked, this, &MainWindow::PushButton5_Click);
    connect(PushButton6, &QPushButton::clicked, this, &MainWindow::PushButton6_Click);
    connect(chkNext, &QPushButton::clicked, this, &MainWindow::chkNext_Click);

    feedback_ = std::make_unique<WindowRunFeedback>(ProgressBar1);
    setRunFeedback(feedback_.get());
    appWindows().main = this;
}

MainWindow::~MainWindow()
{
    setRunFeedback(nullptr);
    if (appWindows().main == this)
        appWindows().main = nullptr;
}

void MainWindow::Form_Load(double splashSeconds)
{
    ApplySkin(this);
    CenterForm(this);
    useButtonPointer(this);
    OpenHomePageAtRandom();
    SplashShow(splashSeconds);
    setWindowTitle(QString::fromLatin1(kApplicationTitle));
    setWindowIcon(QApplication::windowIcon());
    const QString folder = programFolder();
    Text1->setText(GetSetting(setting::kExcelFile, QDir::toNativeSeparators(folder + QStringLiteral("/Book1.xls"))));
    Text2->setText(GetSetting(setting::kCompareWith, QDir::toNativeSeparators(folder + QStringLiteral("/Book2.xls"))));
    // setText stores only a change; the value read is stored again, as typing would.
    SaveSetting(setting::kExcelFile, Text1->text());
    SaveSetting(setting::kCompareWith, Text2->text());
    chkAlign->setChecked(alignSetting());
    CheckExcelInstalled();
    show();
    Text1->setFocus();
    Text1->selectAll();
}

QString MainWindow::FilePath1() const { return Text1->text(); }
QString MainWindow::FilePath2() const { return Text2->text(); }

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A path box that receives focus selects its whole text (after the
    // focus-in handling, which would otherwise place the caret).
    if (event->type() == QEvent::FocusIn)
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, box, &QLineEdit::selectAll);
    return QWidget::eventFilter(watched, event);
}

void MainWindow::PushButton1_Click()
{
    ErrorTrap trap("Form1", "PushButton1_Click");
    trap.run(100, [] { desktopServices().openUrl(QUrl(QString::fromLatin1(kProductPage))); });
}

void MainWindow::PushButton2_Click()
{
    ErrorTrap trap("Form1", "PushButton2_Click");
    trap.run(100, [&] { Text1->setText(QString()); });
    trap.run(102, [&] { Text2->setText(QString()); });
}

void MainWindow::PushButton3_Click()
{
    ErrorTrap trap("Form1", "PushButton3_Click");
    trap.run(100, [&] { Text1->setText(QDir::toNativeSeparators(programFile(QStringLiteral("Samples/sample1.xls")))); });
    trap.run(102, [&] { Text2->setText(QDir::toNativeSeparators(programFile(QStringLiteral("Samples/sample2.xls")))); });
}

void MainWindow::browseInto(QLineEdit* box, const char* handler)
{
    ErrorTrap trap("Form1", handler);
    QString chosen;
    trap.run(100, [&] {
        chosen = desktopServices().chooseFileToOpen(this, QStringLiteral("Select Excel File"),
                                                    QStringLiteral("All Excel Files (*.xl*)"));
    });
    if (!chosen.isEmpty())
        trap.run(102, [&] { box->setText(chosen); });
}

void MainWindow::PushButton4_Click() { browseInto(Text1, "PushButton4_Click"); }
void MainWindow::PushButton6_Click() { browseInto(Text2, "PushButton6_Click"); }

void MainWindow::PushButton5_Click()
{
    const RunGuard guard(running_);
    if (!guard.entered())
        return;
    ErrorTrap trap("Form1", "PushButton5_Click");
    bool missing = false;
    trap.run(100, [&] { missing = !FileExists(FilePath1()) || !FileExists(FilePath2()); });
    if (missing) {
        trap.run(116, [] { showPlainNotice(QStringLiteral("File does not exist.")); });
        return;
    }
    ComparisonRequest request;
    request.Mode = CompareMode::WholeWorkbook;
    request.FilePath1 = FilePath1();
    request.FilePath2 = FilePath2();
    request.AlignRows = request.AlignColumns = chkAlign->isChecked();
    trap.run(104, [&] { initializeExcelFiles(request.FilePath1, request.FilePath2); });
    trap.run(106, [&] { DoItByFile(request, resultsWindowListeners()); });
    trap.run(108, [] { appWindows().ReturnWindow = QStringLiteral("Form1"); });
    trap.run(110, [] { appWindows().results->window()->show(); });
    trap.run(112, [&] { hide(); });
}

void MainWindow::chkNext_Click()
{
    const RunGuard guard(running_);
    if (!guard.entered())
        return;
    ErrorTrap trap("Form1", "chkNext_Click");
    bool exists = true;
    trap.run(100, [&] { exists = FileExists(FilePath1()); });
    if (!exists) {
        trap.run(114, [] { showPlainNotice(QStringLiteral("Please select valid File #1.")); });
        return;
    }
    trap.run(102, [&] { exists = FileExists(FilePath2()); });
    if (!exists) {
        trap.run(112, [] { showPlainNotice(QStringLiteral("Please select valid File #2.")); });
        return;
    }
    trap.run(104, [&] { feedback_->showBusyPointer(); });
    trap.run(106, [&] {
        if (!appWindows().area)
            throw Failure(QStringLiteral("The area window is gone"));
        appWindows().area->show();
    });
    trap.run(108, [&] { hide(); });
    trap.run(110, [&] { feedback_->restorePointer(); });
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    closeSessionAndEndProgram();
}

} // namespace duolex
