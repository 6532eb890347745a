#pragma once

#include <QString>
#include <exception>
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

// The description of any exception, for reports: our own text for Failure,
// the library's text otherwise.
QString describeException(const std::exception& error);

} // namespace duolex
