#pragma once

#include <QString>
#include <QVariant>
#include <functional>

class QWebEnginePage;

namespace duolex::test {

// Lets events run until `done` holds; false when it still does not after
// `limitMs` (a hang guard, not a measure).
bool waitUntil(const std::function<bool()>& done, int limitMs = 60000);

// The value of a script run in the page.
QVariant evaluate(QWebEnginePage* page, const QString& script);

// The settings of a user who hid the start-up window and last named these
// two workbooks.
void rememberWorkbooks(const QString& path1, const QString& path2);

// Ends of the program are counted instead of quitting the test.
struct EndProgramCounter {
    EndProgramCounter();
    ~EndProgramCounter();
    int ends = 0;
};

} // namespace duolex::test
