// How quick the picking window is on a big sheet: opening a workbook of
// 100,000 x 10 cells in it, showing it, scrolling to its last row and
// selecting a whole column.
//   build/bench/grid_benchmark
#include "area/spreadsheet_window.h"
#include "bench_support.h"
#include "spreadsheet/spreadsheet_session.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTableView>
#include <cstdio>

int main(int argc, char** argv)
{
    using namespace duolex;
    // Without a display, Qt is switched to its offscreen platform so the benchmark can run
    // headless. This must happen before QApplication is built, because the platform is chosen
    // there.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // 100,000 rows by 10 columns makes the million-cell sheet, so the last cell's model index is
    // (99999, 9).
    const QString path = bench::generatedXlsx(QStringLiteral("compare-1m-a.xlsx"), 100000, 10);
    const SpreadsheetContext context;
    const auto app = OpenExcelFile(path, context);

    QElapsedTimer clock;
    clock.start();
    SpreadsheetWindow window(app->Workbooks()(1));
    window.show();
    // Processing events here lets the window's showing and first painting fall inside the timed
    // span.
    QCoreApplication::processEvents();
    const double shown = clock.elapsed() / 1000.0;

    QTableView* grid = window.currentGrid();
    clock.restart();
    grid->scrollTo(grid->model()->index(99999, 9));
    // repaint() paints at once instead of scheduling it, so painting counts in the time.
    grid->viewport()->repaint();
    const double scrolled = clock.elapsed() / 1000.0;
    clock.restart();
    // 100 steps of 1000 set the scroll bar to values 0, 1000, up to 99,000.
    for (int step = 0; step < 100; ++step) {
        grid->verticalScrollBar()->setValue(step * 1000);
        grid->viewport()->repaint();
    }
    // Milliseconds divided by 100 steps gives the mean per page in milliseconds, unlike the
    // seconds figures around it.
    const double pages = clock.elapsed() / 100.0;
    clock.restart();
    grid->selectColumn(3);
    QCoreApplication::processEvents();
    const double column = clock.elapsed() / 1000.0;
    std::printf("window shown %.3f s, to the last row %.3f s, a page painted %.1f ms, whole column selected %.3f s, "
                "peak memory %.0f MB\n",
                shown, scrolled, pages, column, bench::peakMemoryMb());
    app->Quit();
    return 0;
}
