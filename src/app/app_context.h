#pragma once

#include "app/paged_document.h"
#include "app/window_run.h"
#include "report/report_writer.h"
#include "spreadsheet/spreadsheet_context.h"
#include "spreadsheet/spreadsheet_session.h"

#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace duolex {

class ComparisonSink;
class DesktopServices;
class MainWindow;
class ResultsWindowHost;
class SplashWindow;

// Everything the windows' program keeps while it runs, in one place: made by
// main() (tests make their own), given to each window as it is made and
// passed on from there to what needs a part of it. Below the windows the
// parts go alone: the spreadsheet context (where messages go with the error
// traps' bookkeeping, the LibreOffice that converts, the windows that show
// an instance) to the session, its Reporting to the engines and the traps.
//
// What stays process-wide is not the program's own: Qt's application object
// with its event loop, the busy pointer set on it and the name, organisation
// and icon the settings and windows read; the default locale that cell texts
// and messages are written in (QLocale::setDefault); the settings store and
// the screens; the environment and signal handling main() sets up; and what
// libgsf and OpenSSL initialise once per process (libgsf's types, OpenSSL's
// legacy provider).
struct AppContext : SpreadsheetContext {
    AppContext();
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    // The windows, each set by the window itself while it lives.
    MainWindow* main = nullptr;
    ResultsWindowHost* results = nullptr;
    QWidget* area = nullptr;
    // The window whose "Start Comparing" produced the results shown
    // ("Form1" or "Form2").
    QString ReturnWindow;
    // The workbooks the main and area windows compare: opened by the window
    // that compares, kept by the area window between its runs.
    SpreadsheetSession session;
    // The run going on, one at a time (WindowRun).
    RunState run;
    // Where the documents are published.
    DocumentFolder documents;
    // When a results pane shows a document a page at a time.
    PagingSizes paging;
    // Web pages and the file and folder choosers (not owned; tests give
    // their own).
    DesktopServices* desktop;
    // The start-up window, once shown.
    std::unique_ptr<SplashWindow> splash;
    // Ends the program at once, hidden windows included (tests count it).
    std::function<void()> endProgram;
    // The draw from 1 to 100 that decides whether a start opens the home
    // page (OpenHomePageAtRandom); empty: a random one. Tests draw none.
    std::function<int()> homePageDraw;
};

// The listeners of a new comparison of `books` whose results the results
// window shows (ResultsWindowHost::listenersOfNewRun). Throws Failure when
// that window is gone.
ComparisonSink& resultsWindowListeners(AppContext& context, const ComparedWorkbooks& books);
// Before other workbooks are opened: the results shown let theirs go.
void forgetShownRun(AppContext& context);

// Closing the main, area or results window: the instances of the session
// that are open close, then the program ends. During a run, the run is
// cancelled first (WindowRun).
void closeSessionAndEndProgram(AppContext& context);

} // namespace duolex
