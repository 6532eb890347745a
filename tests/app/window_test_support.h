#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWebEnginePage;

namespace duolex {
struct AppContext;
}

namespace duolex::test {

// The control of `window` of that name (as the window names it where it
// makes it: "PushButton5", "txtRange1"), found as a user finds it by its
// place rather than by the window's members. A window without it fails the
// test there.
template <typename Control>
Control* child(const QObject* window, const char* name)
{
    if (auto* found = window->findChild<Control*>(QLatin1String(name)))
        return found;
    throw std::logic_error("the window " + window->objectName().toStdString() + " has no control " + name +
                           " of that kind");
}

// The controls the tests use most, by their names in `window`.
QPushButton* button(const QObject& window, const char* name);
QLineEdit* field(const QObject& window, const char* name);
QLabel* label(const QObject& window, const char* name);
QComboBox* sheetList(const QObject& window, const char* name);
QRadioButton* option(const QObject& window, const char* name);

// Lets events run until `done` holds; false when it still does not after
// `limitMs` (a hang guard, not a measure).
bool waitUntil(const std::function<bool()>& done, int limitMs = 60000);

// The value of a script run in the page.
QVariant evaluate(QWebEnginePage* page, const QString& script);

// Copies of `files` in `folder`, under their own names. The documents quote
// the paths of the workbooks compared (the report on every row): copies in a
// temporary folder of their own read the same wherever the project lies.
QStringList copiesIn(const QString& folder, const QStringList& files);

// Works in `folder` while it lives. Workbooks there, named by their bare
// names, make documents that quote no folder at all: what the panes show of
// them, and so what a test measures, is the same whatever folder the project
// or the temporary files lie in.
class InFolder {
public:
    explicit InFolder(const QString& folder);
    ~InFolder();
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    QString previous_;
};

// The settings of a user who hid the start-up window and last named these
// two workbooks.
void rememberWorkbooks(const QString& path1, const QString& path2);

// The results window opens at its first size again.
void forgetResultsWindowSize();

// Ends of the program (of `context`) are counted instead of quitting the test.
// A start's draw that never opens the home page (AppContext::homePageDraw):
// a window test opens no browser by chance.
inline int noHomePage() { return 0; }

struct EndProgramCounter {
    explicit EndProgramCounter(AppContext& context);
    ~EndProgramCounter();
    AppContext& context;
    int ends = 0;
};

// Runs `action` the first time a run lets window events run, as if the user
// did it then: a timer of no delay, which only an event pump fires.
class AtEventPump {
public:
    explicit AtEventPump(std::function<void()> action);

    bool acted() const { return *acted_; }

private:
    std::shared_ptr<bool> acted_ = std::make_shared<bool>(false);
};

} // namespace duolex::test
