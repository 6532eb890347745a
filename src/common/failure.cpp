/*
 * Escapes and shortens texts that messages quote, and describes exceptions for reports. Each
 * exception keeps its description together with a UTF-8 copy, so that what() returns a pointer
 * that lives as long as the exception does.
 */
#include "common/failure.h"

namespace duolex {
namespace {

// The Unicode bidirectional formatting marks, embeddings, overrides and isolates.
bool reordersText(char16_t ch)
{
    return ch == 0x061C || ch == 0x200E || ch == 0x200F || (ch >= 0x202A && ch <= 0x202E) ||
           (ch >= 0x2066 && ch <= 0x2069);
}

// The C0 controls, DEL and the C1 controls, along with the bidirectional ones.
bool needsEscape(char16_t ch) { return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F) || reordersText(ch); }

// Writes `digits` uppercase hex digits, most significant first: 0x1B with 2 digits shifts by 4 and
// then 0, giving "1B".
void appendHex(QString& out, unsigned value, int digits)
{
    static const char hex[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += QLatin1Char(hex[(value >> shift) & 0xF]);
}

} // namespace

// utf8_ is made from description_ after the move; this works because description_ is declared
// first.
Failure::Failure(QString description)
    : description_(std::move(description)), utf8_(description_.toStdString())
{
}

OutOfMemory::OutOfMemory(QString description)
    : description_(std::move(description)), utf8_(description_.toStdString())
{
}

QString describeException(const std::exception& error)
{
    // OutOfMemory is checked before plain bad_alloc, since it derives from it and would otherwise
    // lose its description.
    if (auto failure = dynamic_cast<const Failure*>(&error))
        return failure->description();
    if (auto memory = dynamic_cast<const OutOfMemory*>(&error))
        return memory->description();
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return QStringLiteral("Out of memory");
    return QString::fromUtf8(error.what());
}

QString escapeControls(QStringView text)
{
    // Finds the first character needing an escape; with none, the text is returned as a plain
    // copy.
    qsizetype first = 0;
    while (first < text.size() && !needsEscape(text[first].unicode()))
        ++first;
    if (first == text.size())
        return text.toString();
    QString out;
    out.reserve(text.size() + 16);
    out += text.left(first);
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        if (!needsEscape(ch)) {
            out += QChar(ch);
        } else if (ch == u'\n') {
            out += QLatin1String("\\n");
        } else if (ch == u'\r') {
            out += QLatin1String("\\r");
        } else if (ch == u'\t') {
            out += QLatin1String("\\t");
        } else if (ch <= 0xFF) {
            out += QLatin1String("\\x");
            appendHex(out, ch, 2);
        } else {
            out += QLatin1String("\\u");
            appendHex(out, ch, 4);
        }
    }
    return out;
}

// The limit counts characters before escaping, so the result can be longer. With a limit of 100, a
// 101-character text keeps 100 characters plus "…", or 99 when the 100th is a high surrogate.
QString quotedText(QStringView text, qsizetype limit)
{
    if (text.size() <= limit)
        return escapeControls(text);
    qsizetype cut = limit;
    // A character outside the 16-bit range stays whole.
    if (cut > 0 && text[cut - 1].isHighSurrogate())
        --cut;
    return escapeControls(text.left(cut)) + QChar(0x2026);
}

} // namespace duolex
