#pragma once

#include "spreadsheet/spreadsheet_session.h"

#include <QString>
#include <functional>

class QWidget;

namespace duolex {

class ComparisonSink;
class MainWindow;
class ResultsWindowHost;

// The windows of the program and what they share: the window whose "Start
// Comparing" produced the results now shown ("Form1" or "Form2"), and how the
// program ends.
struct AppWindows {
    MainWindow* main = nullptr;
    ResultsWindowHost* results = nullptr;
    QWidget* area = nullptr;
    QString ReturnWindow;
    // The workbooks the main and area windows compare: opened by the window
    // that compares, kept by the area window between its runs.
    SpreadsheetSession session;
    // Ends the program at once, hidden windows included (tests record it).
    std::function<void()> endProgram;
};

AppWindows& appWindows();

// The listeners of a new comparison whose results the results window shows
// (ResultsWindowHost::listenersOfNewRun). Throws Failure when that window is gone.
ComparisonSink& resultsWindowListeners();

// Closing the main, area or results window: the instances of the session
// that are open close, then the program ends. During a run, the run is
// cancelled first (WindowRun).
void closeSessionAndEndProgram();

} // namespace duolex
