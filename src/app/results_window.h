#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QWebEngineProfile;
class QWebEngineView;

namespace duolex {

class DrawingPane;

// The window that shows the two documents of the last comparison (Form3):
// the report above, the drawing below, both in browser panes of one profile.
// From here the user saves both documents into a folder, or goes back.
class ResultsWindow final : public QWidget {
    Q_OBJECT
public:
    ResultsWindow();
    ~ResultsWindow() override;

    // Loads the documents into the panes (the publishing sequence calls it).
    void loadDocuments(const QString& reportPath, const QString& visualizedPath);

    // Shows the summary of the run whose documents the panes show.
    void showSummary(const QString& text);

    // True while either pane is loading.
    bool loading() const { return loadingPanes_ > 0; }

    QWebEngineView* WebBrowser2; // the report
    DrawingPane* WebBrowser1;    // the drawing
    QPushButton* PushButton6;    // "Save Results"
    QPushButton* PushButton7;    // choose the output folder
    QPushButton* PushButton8;    // "< Back"
    QLineEdit* Text1;            // the output folder
    QGroupBox* Frame1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* lblSummary; // the counts of the run shown, above the panes
    QTimer* Timer1;

    void PushButton6_Click();
    void PushButton7_Click();
    void PushButton8_Click();
    void Timer1_Timer();

signals:
    // Both panes have finished loading the documents last given.
    void documentsLoaded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void deleteTemporaryDocuments();

    QWebEngineProfile* profile_;
    int loadingPanes_ = 0;
    bool deletionDue_ = false;
};

} // namespace duolex
