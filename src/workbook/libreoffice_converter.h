#pragma once

#include "common/failure.h"

#include <QString>
#include <QStringList>

namespace duolex {

// Thrown by format detection for a file in a format we have no reader for but
// LibreOffice opens; `format` names it for people ("Apple Numbers").
class NeedsLibreOffice : public Failure {
public:
    explicit NeedsLibreOffice(const QString& format);
    const QString& format() const { return format_; }

private:
    QString format_;
};

// The name of a format LibreOffice opens, by file extension; empty otherwise.
QString libreOfficeFormatName(const QString& suffix);
// The extensions of those formats, lower case, without the dot.
QStringList libreOfficeSuffixes();

// The LibreOffice program on PATH (soffice or libreoffice), or empty.
QString libreOfficeProgram();
// Replaces the program found on PATH (tests); a null text restores the lookup,
// an empty one stands for "not installed".
void setLibreOfficeProgram(const QString& program);

// Converts a copy of `path` to xlsx inside `folder` (a private temporary
// folder) and returns the converted file's path. The file at `path` is only
// copied, never opened by LibreOffice itself. Throws Failure.
QString convertToXlsx(const QString& program, const QString& path, const QString& folder);

} // namespace duolex
