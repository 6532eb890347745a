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

// Which LibreOffice converts those formats: by default soffice or
// libreoffice on PATH, looked up each time one is needed; a program of its
// own (tests), or an empty text for none, as if it were not installed.
struct LibreOffice {
    QString program; // null: the one on PATH

    // The program to start, or empty when there is none.
    QString find() const;
};

// Converts a copy of `path` to xlsx inside `folder` (a private temporary
// folder) and returns the converted file's path. The file at `path` is only
// copied, never opened by LibreOffice itself. Throws Failure.
QString convertToXlsx(const QString& program, const QString& path, const QString& folder);

} // namespace duolex
