#pragma once

#include <QString>
#include <QStringView>
#include <exception>
#include <new>
#include <string>

namespace duolex {

// The one exception type of the program's own code. Its description is what the
// user reads (first line of an error report), so it is written for people: it
// names the file or object concerned and what is wrong with it.
class Failure : public std::exception {
public:
    explicit Failure(QString description);

    const QString& description() const noexcept { return description_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString description_;
    std::string utf8_;
};

// A mistake of the user's rather than a fault of the program: a file that is
// missing, is not a workbook or is damaged, a wrong password, a field that
// does not read. Its description is the whole message the user reads, naming
// the file or the field and what is wrong: the error trap shows it as it
// stands, without the place it failed at and whom to tell.
class UserMistake : public Failure {
public:
    using Failure::Failure;
};

// An allocation that failed, with what the program was doing when it did
// ("Cannot open ...: there is not enough memory to read it."). Like any
// std::bad_alloc it ends the whole run instead of being resumed after.
class OutOfMemory : public std::bad_alloc {
public:
    explicit OutOfMemory(QString description);

    const QString& description() const noexcept { return description_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString description_;
    std::string utf8_;
};

// The description of any exception, for reports: our own text for Failure,
// the library's text otherwise.
QString describeException(const std::exception& error);

// How many characters of a text from a workbook (a sheet name, a cell's
// text, a part's name) a message quotes.
inline constexpr qsizetype kQuotedTextLimit = 100;

// A text from a workbook or typed by the user, as a message quotes it: at
// most `limit` characters, then "…", with every control character escaped,
// so that it can neither flood a message nor act on the terminal it is
// printed to (clear the screen, start a line of its own).
QString quotedText(QStringView text, qsizetype limit = kQuotedTextLimit);

// The text with its control characters written as escapes: \n, \r and \t,
// \xHH for the other C0 and C1 controls and DEL, \uHHHH for the controls
// that reorder bidirectional text. Everything else is kept.
QString escapeControls(QStringView text);

} // namespace duolex
