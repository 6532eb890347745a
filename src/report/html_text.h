#pragma once

#include <QString>

namespace duolex {

// Appends `text` with the characters that HTML reads as markup (& < > " ')
// written as entities, so that cell texts, sheet names and paths show as
// text in both documents and inside their quoted attributes.
void appendEscaped(QString& out, const QString& text);
QString escapeHtml(const QString& text);

} // namespace duolex
