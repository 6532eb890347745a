#pragma once

#include "app/window_geometry.h"
#include "common/run_control.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTemporaryDir;
class QTimer;
class QWebEngineProfile;
class QWebEngineView;

namespace duolex {

struct AppContext;
class DocumentPages;
class DrawingPane;

// The size the results window opens at the first time, on a screen whose
// room for windows is `room`: large enough for the report to show a good
// number of rows and the drawing its first ones, never smaller than the
// window's layout nor larger than the room.
QSize firstResultsWindowSize(QSize room);

// The window that shows the two documents of the last comparison (Form3):
// the report above, the drawing below, both in browser panes of one profile,
// with a splitter between them. From here the user saves both documents
// into a folder, or goes back. The window can be resized and maximised; its
// size and split are remembered. Its controls are its own; each has its name
// as its object name.
class ResultsWindow final : public QWidget {
    Q_OBJECT
public:
    explicit ResultsWindow(AppContext& context);
    ~ResultsWindow() override;

    // Loads the documents at these paths, just published, into the panes.
    // The window keeps them (links, or copies) for as long as they are
    // shown, so that the panes can reload them and "Save Results" saves them,
    // whatever becomes of the published files. Throws Failure when they
    // cannot be kept.
    // `writeWorkbook`, when given, writes the workbook of the same run's
    // differences at a path, for "Save as Workbook..." (a run that a window
    // follows through `control`).
    using WorkbookWriter = std::function<void(const QString& path, RunControl& control)>;
    void loadDocuments(const QString& reportPath, const QString& visualizedPath, WorkbookWriter writeWorkbook = {});

    // Shows the summary of the run whose documents the panes show.
    void showSummary(const QString& text);

    // True while either pane is loading.
    bool loading() const { return loadingPanes_ > 0; }

    // The files the panes show (empty before the first comparison).
    QString shownReportPath() const { return shownReport_; }
    QString shownVisualizedPath() const { return shownVisualized_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void PushButton6_Click();
    void PushButton7_Click();
    void PushButton8_Click();
    void SaveWorkbookButton_Click();
    void Timer1_Timer();

private:
    QWebEngineView* WebBrowser2; // the report
    DrawingPane* WebBrowser1;    // the drawing
    DocumentPages* ReportPages;  // the report's pages, above it (shown only for a large report)
    DocumentPages* DrawingPages; // the drawing's pages, beside its caption
    QSplitter* PanesSplitter;    // between the two panes
    QPushButton* PushButton6;    // "Save Results"
    QPushButton* PushButton7;    // choose the output folder
    QPushButton* PushButton8;    // "< Back"
    QPushButton* SaveWorkbookButton; // "Save as Workbook..."
    QLineEdit* Text1;            // the output folder
    QGroupBox* Frame1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* lblSummary; // the counts of the run shown, above the panes
    QTimer* Timer1;

    void restoreGeometry();
    void rememberGeometry() const;

    AppContext& context_;
    QWebEngineProfile* profile_;
    GrowingLayout layout_;
    int loadingPanes_ = 0;
    // The documents shown, kept in a folder of the window's own; each run's
    // pair in a folder of its own, so that a pane never restores the scroll
    // position of an earlier run's document.
    std::unique_ptr<QTemporaryDir> kept_;
    int keptRuns_ = 0;
    QString shownReport_;
    QString shownVisualized_;
    WorkbookWriter writeWorkbook_;
    QStringList staleFolders_; // earlier runs' folders, removed once the panes moved on
};

} // namespace duolex
