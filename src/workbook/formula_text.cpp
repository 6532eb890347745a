/*
 * Finds the cell references in formula text and rewrites them, leaving everything else untouched.
 * The ReferenceScanner reads the formula once, left to right, with one cursor. It copies strings,
 * error literals, constant arrays, numbers, function names and structured references as they
 * stand, and passes each reference it recognises to a callback whose text replaces it.
 * rewriteReferences is the single entry point. movedFormula, relativeReach and relativeForm all go
 * through it with different callbacks: one moves relative parts, one only measures them, one
 * writes R1C1.
 */
#include "workbook/formula_text.h"

#include "workbook/cell_reference.h"

#include <QRegularExpression>
#include <algorithm>

namespace duolex {
namespace {

bool isLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
// What a name or a sheet's name may hold beyond ASCII letters and digits.
bool isNameCharacter(QChar c)
{
    // Non-ASCII letters and digits count too, so a sheet or defined name in another script scans
    // as one name; "." and "\\" keep names such as "a.b" whole.
    return isLetter(c) || isDigit(c) || c == u'_' || c == u'.' || c == u'\\' || (c.unicode() >= 0x80 && c.isLetterOrNumber());
}

// Holds one pass over one formula: at_ is the read position in text_ and out_ the text built so
// far. rewrite_ is a reference, which is valid because a scanner lives only inside one
// rewriteReferences call.
class ReferenceScanner {
public:
    ReferenceScanner(QStringView text, const std::function<QString(const FormulaReference&)>& rewrite)
        : text_(text), rewrite_(rewrite)
    {
        out_.reserve(text.size() + 16);
    }

    QString run()
    {
        qsizetype end = text_.size();
        // An array formula's braces enclose the whole formula.
        if (text_.startsWith(u"{=") && text_.endsWith(u'}')) {
            out_ += u'{';
            at_ = 1;
            end -= 1;
        }
        while (at_ < end)
            step(end);
        out_ += text_.mid(end);
        return out_;
    }

private:
    QChar peek(qsizetype offset = 0) const
    {
        return at_ + offset < text_.size() ? text_[at_ + offset] : QChar();
    }

    void copy(qsizetype to)
    {
        out_ += text_.mid(at_, to - at_);
        at_ = to;
    }

    // Up to and past the closing quote of a literal that opens at `at_`; a
    // doubled quote stands for one inside.
    qsizetype pastQuoted(QChar quote) const
    {
        // Scanning "'It''s'!A1" from the opening quote skips the doubled quote and returns the
        // index of "!". An unclosed literal runs to the end of the text.
        qsizetype i = at_ + 1;
        while (i < text_.size()) {
            if (text_[i] == quote) {
                if (i + 1 < text_.size() && text_[i + 1] == quote) {
                    i += 2;
                    continue;
                }
                return i + 1;
            }
            ++i;
        }
        return text_.size();
    }

    qsizetype pastName(qsizetype from) const
    {
        while (from < text_.size() && isNameCharacter(text_[from]))
            ++from;
        return from;
    }

    void step(qsizetype end)
    {
        const QChar c = peek();
        // The first character picks the token kind; every branch advances at_, either through copy
        // or through a successful reference, so the loop in run always ends.
        if (c == u'"') {
            copy(pastQuoted(u'"'));
        } else if (c == u'\'') {
            const qsizetype quoted = pastQuoted(u'\'');
            // A quoted sheet name counts only when "!" and a valid reference follow; otherwise the
            // quoted text is copied, and the sheet passed on keeps its quotes.
            if (quoted < text_.size() && text_[quoted] == u'!' && reference(at_, quoted + 1))
                return;
            copy(quoted);
        } else if (c == u'#') {
            // An error literal: #REF!, #N/A, #GETTING_DATA ...
            qsizetype i = at_ + 1;
            // Copying the whole error literal keeps "#REF!" or "#N/A" from being scanned as the
            // name "REF" or "N".
            while (i < text_.size() && (isNameCharacter(text_[i]) || text_[i] == u'/' || text_[i] == u'0'))
                ++i;
            if (i < text_.size() && (text_[i] == u'!' || text_[i] == u'?'))
                ++i;
            copy(i);
        } else if (c == u'{') {
            // An array of constants holds no reference.
            qsizetype i = at_;
            // pastQuoted reads from at_, so at_ is moved to the quote and restored. A "}" inside a
            // string therefore does not end the array, and the scan never passes end.
            while (i < end && text_[i] != u'}') {
                if (text_[i] == u'"') {
                    const qsizetype saved = at_;
                    at_ = i;
                    i = pastQuoted(u'"');
                    at_ = saved;
                    continue;
                }
                ++i;
            }
            copy(std::min(end, i + 1));
        } else if (c == u'[') {
            // [1]Sheet!A1 names another workbook; anything else in brackets
            // (a structured reference's part) is copied as it stands.
            qsizetype i = at_ + 1;
            while (i < text_.size() && isDigit(text_[i]))
                ++i;
            // Only digits inside the brackets, followed by a sheet name and "!", count as an
            // external workbook. The sheet handed over then includes the "[1]" prefix, for example
            // "[1]Sheet1".
            if (i > at_ + 1 && i < text_.size() && text_[i] == u']') {
                const qsizetype sheetEnd =
                    i + 1 < text_.size() && text_[i + 1] == u'\'' ? pastQuotedAt(i + 1) : pastName(i + 1);
                if (sheetEnd < text_.size() && text_[sheetEnd] == u'!' && reference(at_, sheetEnd + 1))
                    return;
            }
            copy(pastBrackets(at_));
        } else if (c == u'$' || isDigit(c) || isLetter(c) || c == u'_' || c == u'\\' ||
                   (c.unicode() >= 0x80 && c.isLetter())) {
            operand();
        } else {
            copy(at_ + 1);
        }
    }

    // The same as pastQuoted, but starting at `from`; at_ is put back before returning, so the
    // scanner's position is unchanged.
    qsizetype pastQuotedAt(qsizetype from) const
    {
        const qsizetype saved = at_;
        const_cast<ReferenceScanner*>(this)->at_ = from;
        const qsizetype past = pastQuoted(u'\'');
        const_cast<ReferenceScanner*>(this)->at_ = saved;
        return past;
    }

    // Depth counting copies nested parts such as "Table1[[#This Row],[A1]]" whole, so "A1" inside
    // them is never rewritten.
    qsizetype pastBrackets(qsizetype from) const
    {
        int depth = 0;
        qsizetype i = from;
        while (i < text_.size()) {
            if (text_[i] == u'[')
                ++depth;
            else if (text_[i] == u']' && --depth == 0)
                return i + 1;
            ++i;
        }
        return text_.size();
    }

    // A name, function, number, sheet prefix or reference at at_.
    void operand()
    {
        const QChar c = peek();
        if (isDigit(c)) {
            // Whole rows (3:5), or a number.
            if (reference(at_, at_))
                return;
            qsizetype i = at_;
            while (i < text_.size() && (isDigit(text_[i]) || text_[i] == u'.'))
                ++i;
            // An exponent is taken only when a digit or sign follows "E", so "1.5E-3" stays one
            // number.
            if (i < text_.size() && (text_[i] == u'E' || text_[i] == u'e') && i + 1 < text_.size() &&
                (isDigit(text_[i + 1]) || text_[i + 1] == u'+' || text_[i + 1] == u'-')) {
                i += 2;
                while (i < text_.size() && isDigit(text_[i]))
                    ++i;
            }
            copy(i);
            return;
        }
        if (c == u'$') {
            // A "$" that starts no reference is copied alone and scanning goes on after it.
            if (reference(at_, at_))
                return;
            copy(at_ + 1);
            return;
        }
        const qsizetype nameEnd = pastName(at_);
        const QChar next = nameEnd < text_.size() ? text_[nameEnd] : QChar();
        // Only the name is copied. The "(" is left for the next step, so the arguments are still
        // scanned for references.
        if (next == u'(') { // a function
            copy(nameEnd);
            return;
        }
        if (next == u'[') { // a table's structured reference
            copy(pastBrackets(nameEnd));
            return;
        }
        // "Sheet2!B3": the name is the sheet prefix, and reference reads the corners after "!".
        if (next == u'!' && reference(at_, nameEnd + 1))
            return;
        // Sheet1:Sheet3!A1
        if (next == u':') {
            // A 3D prefix "Sheet1:Sheet3!A1" needs a second name directly followed by "!".
            // Otherwise, as in "A1:B2", the plain reference attempt below handles it.
            const qsizetype second = pastName(nameEnd + 1);
            if (second > nameEnd + 1 && second < text_.size() && text_[second] == u'!' &&
                reference(at_, second + 1))
                return;
        }
        // Not a prefix or a function, so the name itself may be a reference ("B8", "A:C"). A name
        // such as "TAX2023X" fails and is copied whole.
        if (reference(at_, at_))
            return;
        copy(nameEnd);
    }

    // One corner at `from`: letters and digits (a cell), letters alone (a
    // column) or digits alone (a row), each with its "$".
    bool corner(qsizetype& from, ReferenceCorner& read) const
    {
        // "$" before the letters belongs to the column. With no letters it belongs to the row, as
        // in "$3".
        qsizetype i = from;
        read = {};
        if (i < text_.size() && text_[i] == u'$') {
            read.absoluteColumn = true;
            ++i;
        }
        const qsizetype lettersStart = i;
        // At most four letters are read, so a fourth letter makes "ABCD1" fail instead of reading
        // "ABC" as a column.
        while (i < text_.size() && isLetter(text_[i]) && i - lettersStart < 4)
            ++i;
        const qsizetype letters = i - lettersStart;
        if (letters > 3)
            return false;
        if (letters > 0) {
            read.column = columnNumber(text_.mid(lettersStart, letters));
            if (read.column == 0)
                return false;
        } else if (read.absoluteColumn) {
            // "$3": the "$" was the row's.
            read.absoluteColumn = false;
            read.absoluteRow = true;
        }
        if (letters > 0 && i < text_.size() && text_[i] == u'$') {
            read.absoluteRow = true;
            ++i;
        }
        const qsizetype digitsStart = i;
        std::uint64_t row = 0;
        while (i < text_.size() && isDigit(text_[i]) && i - digitsStart < 8) {
            row = row * 10 + std::uint32_t(text_[i].unicode() - u'0');
            ++i;
        }
        if (i > digitsStart) {
            if (row == 0 || row > kMaxRows)
                return false;
            read.row = std::uint32_t(row);
        } else if (read.absoluteRow && letters > 0) {
            return false; // "A$" without its row
        }
        if (read.column == 0 && read.row == 0)
            return false;
        // A name goes on where a reference ends.
        if (i < text_.size() && (isNameCharacter(text_[i]) || text_[i] == u'(' || text_[i] == u'['))
            return false;
        from = i;
        return true;
    }

    // A reference whose sheet prefix (if any) spans prefixStart..cornerStart.
    bool reference(qsizetype prefixStart, qsizetype cornerStart)
    {
        // found.second starts as a copy of the first corner, so a single cell has equal corners,
        // as FormulaReference promises.
        qsizetype i = cornerStart;
        FormulaReference found;
        if (!corner(i, found.first))
            return false;
        found.second = found.first;
        const bool cell = found.first.column && found.first.row;
        if (i < text_.size() && text_[i] == u':') {
            qsizetype j = i + 1;
            ReferenceCorner second;
            // Both corners must be of the same kind. "A:3" mixes a column with a row, so only "A"
            // is tried alone, and it then fails as a lone column.
            if (corner(j, second) && bool(second.column) == bool(found.first.column) &&
                bool(second.row) == bool(found.first.row)) {
                found.second = second;
                found.range = true;
                i = j;
            }
        }
        // A lone column or row is no reference: "A" is a name, "3" a number.
        if (!cell && !found.range)
            return false;
        // The sheet runs from prefixStart up to the character before "!". For "'Q1 2024'!A1" it is
        // "'Q1 2024'", quotes included, as a view into the formula text.
        found.sheet = cornerStart > prefixStart ? text_.mid(prefixStart, cornerStart - prefixStart - 1) : QStringView();
        // The callback's text takes the place of the whole reference, prefix included, and the
        // cursor moves past the last corner.
        out_ += rewrite_(found);
        at_ = i;
        return true;
    }

    QStringView text_;
    const std::function<QString(const FormulaReference&)>& rewrite_;
    QString out_;
    qsizetype at_ = 0;
};

void appendCorner(QString& out, const ReferenceCorner& corner)
{
    if (corner.column) {
        if (corner.absoluteColumn)
            out += u'$';
        out += columnLetters(corner.column);
    }
    if (corner.row) {
        if (corner.absoluteRow)
            out += u'$';
        out += QString::number(corner.row);
    }
}

// A row or column moved by `by` on a grid of `size`, wrapping round its edge.
std::uint32_t wrapped(std::uint32_t at, std::int64_t by, std::uint32_t size)
{
    // Row 2 moved by -3 on a 10-row grid gives (2-1-3)%10 = -2, then 8, and the result is row 9:
    // positions are 1-based and wrap round the edge.
    std::int64_t moved = (std::int64_t(at) - 1 + by) % std::int64_t(size);
    if (moved < 0)
        moved += size;
    return std::uint32_t(moved + 1);
}

// With from = 3, a relative 5 writes "R[2]", a relative 3 writes just "R", and an absolute 5
// writes "R5".
void appendRelative(QString& out, QChar letter, std::uint32_t at, bool absolute, std::uint32_t from)
{
    out += letter;
    if (absolute) {
        out += QString::number(at);
    } else if (at != from) {
        out += u'[';
        out += QString::number(std::int64_t(at) - std::int64_t(from));
        out += u']';
    }
}

} // namespace

QString rewriteReferences(QStringView formula, const std::function<QString(const FormulaReference&)>& rewrite)
{
    return ReferenceScanner(formula, rewrite).run();
}

QString a1Text(const FormulaReference& reference)
{
    QString out;
    if (!reference.sheet.isEmpty()) {
        out += reference.sheet;
        out += u'!';
    }
    appendCorner(out, reference.first);
    if (reference.range) {
        out += u':';
        appendCorner(out, reference.second);
    }
    return out;
}

QString quotedSheetName(QStringView name)
{
    // Quoting is needed when the name is empty, starts with a digit, or holds any character other
    // than letters, digits, "_" and ".". "Bob's" becomes "'Bob''s'".
    bool plain = !name.isEmpty() && !isDigit(name.front());
    for (const QChar c : name)
        plain = plain && (c.isLetterOrNumber() || c == u'_' || c == u'.');
    if (plain) {
        // A name that reads as a cell ("A1", "XFD10") or an R1C1 reference
        // ("R", "C", "R1C1", "RC") must be quoted.
        CellPosition cell;
        const QByteArray latin = name.toLatin1();
        // Only names that parse as a cell within the grid limits count as cell-like, so "XFD10" is
        // quoted while a longer token such as "ABCD1" stays plain.
        const bool cellLike = name.size() < 12 && parseCellPosition(latin.toStdString(), cell) && cell.column != 0 &&
                              cell.row != 0 && cell.column <= kMaxColumns && cell.row <= kMaxRows;
        static const QRegularExpression r1c1(QStringLiteral("^(R[0-9]*)?(C[0-9]*)?$"),
                                             QRegularExpression::CaseInsensitiveOption);
        if (!cellLike && !r1c1.match(name).hasMatch())
            return name.toString();
    }
    QString doubled = name.toString();
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

QString movedFormula(QStringView formula, std::int64_t rows, std::int64_t columns, std::uint32_t gridRows,
                     std::uint32_t gridColumns)
{
    return rewriteReferences(formula, [&](const FormulaReference& found) {
        FormulaReference moved = found;
        // Whole-row or whole-column corners have 0 in one part, and that part is never moved.
        // References to other sheets move like the rest.
        for (ReferenceCorner* corner : {&moved.first, &moved.second}) {
            if (corner->row && !corner->absoluteRow)
                corner->row = wrapped(corner->row, rows, gridRows);
            if (corner->column && !corner->absoluteColumn)
                corner->column = wrapped(corner->column, columns, gridColumns);
        }
        return a1Text(moved);
    });
}

RelativeReach relativeReach(QStringView formula)
{
    RelativeReach reach;
    // Rows and columns start at 1, so a low of 0 means nothing has been seen yet and the first
    // value seen is taken as it is.
    const auto widen = [](std::uint32_t& low, std::uint32_t& high, std::uint32_t line) {
        low = low ? std::min(low, line) : line;
        high = std::max(high, line);
    };
    rewriteReferences(formula, [&](const FormulaReference& found) {
        for (const ReferenceCorner* corner : {&found.first, &found.second}) {
            if (corner->row && !corner->absoluteRow)
                widen(reach.lowRow, reach.highRow, corner->row);
            if (corner->column && !corner->absoluteColumn)
                widen(reach.lowColumn, reach.highColumn, corner->column);
        }
        // Only the reach is wanted; the rewritten text is thrown away.
        return QString();
    });
    return reach;
}

QString relativeForm(QStringView formula, std::uint32_t row, std::uint32_t column,
                     const std::function<std::uint32_t(std::uint32_t)>& mapRow,
                     const std::function<std::uint32_t(std::uint32_t)>& mapColumn)
{
    return rewriteReferences(formula, [&](const FormulaReference& found) {
        QString out;
        if (!found.sheet.isEmpty()) {
            out += found.sheet;
            out += u'!';
        }
        // A non-empty sheet prefix, quoted or not, marks another sheet, and its rows and columns
        // are never mapped.
        const bool ownSheet = found.sheet.isEmpty();
        const auto write = [&](ReferenceCorner corner) {
            // A mapper that returns 0 leaves the row as written. With the cell at row 5, column 2,
            // "B3" then becomes "R[-2]C", and "$B$3" becomes "R3C2".
            if (ownSheet && mapRow && corner.row)
                if (const std::uint32_t mapped = mapRow(corner.row))
                    corner.row = mapped;
            if (ownSheet && mapColumn && corner.column)
                if (const std::uint32_t mapped = mapColumn(corner.column))
                    corner.column = mapped;
            if (corner.row)
                appendRelative(out, u'R', corner.row, corner.absoluteRow, row);
            if (corner.column)
                appendRelative(out, u'C', corner.column, corner.absoluteColumn, column);
        };
        write(found.first);
        if (found.range) {
            out += u':';
            write(found.second);
        }
        return out;
    });
}

} // namespace duolex
