/*
 * The helpers that window tests drive the app with: controls found by name, a wait that keeps
 * events running, scripts run in a web page, workbook copies, a change of working folder, stored
 * settings, a counter for program ends, and actions fired as a run pumps events. waitUntil is the
 * loop the rest leans on: evaluate waits through it, and tests wait on it for windows to appear.
 * EndProgramCounter and AtEventPump act only through what they install, the end-program hook and a
 * zero-delay timer.
 */
#include "app/window_test_support.h"

#include "app/app_context.h"
#include "app/settings_store.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QEventLoop>
#include <QSettings>
#include <QThread>
#include <QWebEnginePage>
#include <gtest/gtest.h>

namespace duolex::test {

QPushButton* button(const QObject& window, const char* name) { return child<QPushButton>(&window, name); }
QLineEdit* field(const QObject& window, const char* name) { return child<QLineEdit>(&window, name); }
QLabel* label(const QObject& window, const char* name) { return child<QLabel>(&window, name); }
QComboBox* sheetList(const QObject& window, const char* name) { return child<QComboBox>(&window, name); }
QRadioButton* option(const QObject& window, const char* name) { return child<QRadioButton>(&window, name); }

bool waitUntil(const std::function<bool()>& done, int limitMs)
{
    QDeadlineTimer limit(limitMs);
    // The condition is checked before the deadline, so one that already holds returns true even
    // with a zero limit; each pass pumps events for up to 50 ms, then sleeps 5 ms.
    while (!done()) {
        if (limit.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    return true;
}

QVariant evaluate(QWebEnginePage* page, const QString& script)
{
    QVariant value;
    bool answered = false;
    // The answer comes only from the event loop, hence the wait; with no answer within the default
    // limit, an empty QVariant is returned.
    page->runJavaScript(script, [&](const QVariant& result) {
        value = result;
        answered = true;
    });
    waitUntil([&] { return answered; });
    return value;
}

QStringList copiesIn(const QString& folder, const QStringList& files)
{
    QStringList copies;
    for (const QString& file : files) {
        copies << QDir(folder).filePath(QFileInfo(file).fileName());
        // A failed copy is reported but its path stays in the list, so the result matches `files`
        // one to one.
        if (!QFile::copy(file, copies.back()))
            ADD_FAILURE() << "cannot copy " << file.toStdString() << " into " << folder.toStdString();
    }
    return copies;
}

// The old folder is taken before the switch, so the destructor goes back to it even when the
// switch failed.
InFolder::InFolder(const QString& folder) : previous_(QDir::currentPath())
{
    if (!QDir::setCurrent(folder))
        ADD_FAILURE() << "cannot work in " << folder.toStdString();
}

InFolder::~InFolder() { QDir::setCurrent(previous_); }

void rememberWorkbooks(const QString& path1, const QString& path2)
{
    SaveSetting(setting::kShowAgain, QStringLiteral("1"));
    SaveSetting(setting::kExcelFile, path1);
    SaveSetting(setting::kCompareWith, path2);
}

void forgetResultsWindowSize()
{
    QSettings store(QSettings::UserScope, QStringLiteral("Corvane"));
    for (const char* key : {setting::kResultsWindowSize, setting::kResultsWindowMaximized, setting::kResultsPanesSplit})
        store.remove(QStringLiteral("Duolex/") + QLatin1String(key));
}

EndProgramCounter::EndProgramCounter(AppContext& context) : context(context)
{
    context.endProgram = [this] { ++ends; };
}

EndProgramCounter::~EndProgramCounter()
{
    // This puts in a hook that quits the event loop, not whatever hook was there before.
    context.endProgram = [] { QCoreApplication::exit(0); };
}

AtEventPump::AtEventPump(std::function<void()> action)
{
    // The lambda holds its own share of the flag, and sets it before the action runs, so an action
    // that stops on a failed assertion still counts as done.
    QTimer::singleShot(0, [action = std::move(action), acted = acted_] {
        *acted = true;
        action();
    });
}

} // namespace duolex::test
