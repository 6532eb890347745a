#include "workbook/ods/ods_formula.h"

#include "workbook/cell_reference.h"
#include "workbook/formula_text.h"

namespace duolex {
namespace {

bool isWordCharacter(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'.'; }

// Past the quoted text that opens at `at` (a doubled quote stands for one).
qsizetype pastQuoted(QStringView text, qsizetype at)
{
    const QChar quote = text[at];
    qsizetype i = at + 1;
    while (i < text.size()) {
        if (text[i] == quote) {
            if (i + 1 < text.size() && text[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return text.size();
}

// One part of an OpenFormula reference: "$Sheet1.$A$1", ".A1", "'My sheet'.B2",
// ".A" (a column), ".3" (a row).
struct ReferencePart {
    QString sheet; // as named, unquoted; empty for the formula's own sheet
    QString cell;  // as written after the sheet's "."
};

ReferencePart partOf(QStringView text)
{
    // The cell part follows the last "." outside quotes.
    qsizetype dot = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\'') {
            i = pastQuoted(text, i) - 1;
            continue;
        }
        if (text[i] == u'.')
            dot = i;
    }
    ReferencePart part;
    if (dot < 0) {
        part.cell = text.toString();
        return part;
    }
    QStringView sheet = text.left(dot);
    if (sheet.startsWith(u'$'))
        sheet = sheet.mid(1);
    if (sheet.startsWith(u'\'') && sheet.endsWith(u'\'') && sheet.size() >= 2) {
        QString name = sheet.mid(1, sheet.size() - 2).toString();
        name.replace(QLatin1String("''"), QLatin1String("'"));
        part.sheet = name;
    } else {
        part.sheet = sheet.toString();
    }
    part.cell = text.mid(dot + 1).toString();
    return part;
}

// The inside of [...]: one reference, or two joined by ":".
QString referenceText(QStringView inside)
{
    if (inside.contains(u"#REF!"))
        return QStringLiteral("#REF!");
    // Another document: 'file:///x.ods'#$Sheet1.A1 keeps its document.
    QString document;
    if (inside.startsWith(u'\'')) {
        const qsizetype quoted = pastQuoted(inside, 0);
        if (quoted < inside.size() && inside[quoted] == u'#') {
            document = QLatin1Char('[') + inside.mid(1, quoted - 2).toString() + QLatin1Char(']');
            inside = inside.mid(quoted + 1);
        }
    }
    qsizetype colon = -1;
    for (qsizetype i = 0; i < inside.size(); ++i) {
        if (inside[i] == u'\'') {
            i = pastQuoted(inside, i) - 1;
            continue;
        }
        if (inside[i] == u':') {
            colon = i;
            break;
        }
    }
    const ReferencePart first = partOf(colon < 0 ? inside : inside.left(colon));
    const ReferencePart second = colon < 0 ? ReferencePart{} : partOf(inside.mid(colon + 1));
    QString sheets;
    if (!first.sheet.isEmpty()) {
        // Sheet1:Sheet3!A1 where the two parts name other sheets.
        // Quoted as a whole when either name needs quotes.
        if (!second.sheet.isEmpty() && second.sheet != first.sheet) {
            const bool plain =
                quotedSheetName(first.sheet) == first.sheet && quotedSheetName(second.sheet) == second.sheet;
            const QString both = first.sheet + QLatin1Char(':') + second.sheet;
            sheets = plain ? both : quotedSheetName(both);
        } else {
            sheets = quotedSheetName(first.sheet);
        }
        sheets = document + sheets + QLatin1Char('!');
    }
    return colon < 0 ? sheets + first.cell : sheets + first.cell + QLatin1Char(':') + second.cell;
}

// A structured reference after its table's name, "[[#data];['#total]:[Sales]]",
// as Excel writes it, "[[#Data],['#total]:[Sales]]": "," between its items,
// the special items named as Excel names them; "'" escapes the character
// after it. Returns the index past its closing bracket.
qsizetype structuredReference(QStringView formula, qsizetype at, QString& out)
{
    static const std::pair<const char16_t*, const char16_t*> kItems[] = {
        {u"#all", u"#All"}, {u"#data", u"#Data"}, {u"#headers", u"#Headers"}, {u"#totals", u"#Totals"},
        {u"#this row", u"#This Row"}};
    int depth = 0;
    qsizetype i = at;
    while (i < formula.size()) {
        const QChar c = formula[i];
        if (c == u'\'' && i + 1 < formula.size()) {
            out += formula.mid(i, 2);
            i += 2;
        } else if (c == u'[') {
            ++depth;
            out += c;
            ++i;
            for (const auto& [odf, excel] : kItems) {
                const QStringView item(odf);
                const qsizetype past = i + item.size();
                if (formula.mid(i).startsWith(item, Qt::CaseInsensitive) && past < formula.size() &&
                    formula[past] == u']') {
                    out += QStringView(excel);
                    i = past;
                    break;
                }
            }
        } else if (c == u']') {
            out += c;
            ++i;
            if (--depth == 0)
                return i;
        } else {
            out += c == u';' && depth == 1 ? QChar(u',') : c;
            ++i;
        }
    }
    return i;
}

} // namespace

QString excelFormulaFromOpenFormula(QStringView formula)
{
    for (const char16_t* prefix : {u"of:", u"oooc:"}) {
        if (formula.startsWith(prefix)) {
            formula = formula.mid(QStringView(prefix).size());
            break;
        }
    }
    if (formula.startsWith(u"msoxl:"))
        return formula.mid(6).toString();
    QString out;
    out.reserve(formula.size());
    int arrays = 0; // depth of {...}
    for (qsizetype i = 0; i < formula.size();) {
        const QChar c = formula[i];
        if (c == u'"') {
            const qsizetype end = pastQuoted(formula, i);
            out += formula.mid(i, end - i);
            i = end;
        } else if (c == u'[') {
            // A reference; quotes inside may hold "]".
            qsizetype end = i + 1;
            while (end < formula.size() && formula[end] != u']')
                end = formula[end] == u'\'' ? pastQuoted(formula, end) : end + 1;
            out += referenceText(formula.mid(i + 1, end - i - 1));
            i = std::min(formula.size(), end + 1);
        } else if (c == u'{') {
            ++arrays;
            out += c;
            ++i;
        } else if (c == u'}') {
            arrays = std::max(0, arrays - 1);
            out += c;
            ++i;
        } else if (c == u';') {
            out += u','; // between arguments, or between the columns of an array
            ++i;
        } else if (c == u'|' && arrays > 0) {
            out += u';';
            ++i;
        } else if (c == u'~') {
            out += u','; // union
            ++i;
        } else if (c == u'#') {
            // An error constant holds "!", "/" or "?" that mean nothing else there.
            static const char16_t* const errors[] = {u"#NULL!", u"#DIV/0!", u"#VALUE!", u"#REF!", u"#NAME?",
                                                     u"#NUM!",  u"#N/A",    u"#GETTING_DATA"};
            qsizetype length = 1;
            for (const char16_t* error : errors)
                if (formula.mid(i).startsWith(QStringView(error), Qt::CaseInsensitive))
                    length = QStringView(error).size();
            out += formula.mid(i, length).toString().toUpper();
            i += length;
        } else if (c == u'!') {
            out += u' '; // intersection
            ++i;
        } else if (c == u'$' && i + 2 < formula.size() && formula[i + 1] == u'$' &&
                   (formula[i + 2].isLetter() || formula[i + 2] == u'_')) {
            i += 2; // "$$name": a named expression, named in Excel without the marks
        } else if (c.isLetter() || c == u'_') {
            qsizetype end = i;
            while (end < formula.size() && isWordCharacter(formula[end]))
                ++end;
            QStringView word = formula.mid(i, end - i);
            const bool function = end < formula.size() && formula[end] == u'(';
            const bool microsoft = function && word.startsWith(u"COM.MICROSOFT.", Qt::CaseInsensitive);
            if (microsoft)
                word = word.mid(14);
            // OpenFormula's names for Excel's older statistics (LEGACY.CHIDIST is CHIDIST).
            else if (function && word.startsWith(u"LEGACY.", Qt::CaseInsensitive))
                word = word.mid(7);
            // OpenFormula's logical constants are functions without arguments.
            if (function && end + 1 < formula.size() && formula[end + 1] == u')' &&
                (word.compare(u"TRUE", Qt::CaseInsensitive) == 0 || word.compare(u"FALSE", Qt::CaseInsensitive) == 0)) {
                out += word.toString().toUpper();
                i = end + 2;
                continue;
            }
            if (!function && end < formula.size() && formula[end] == u'[') {
                // A table's name and its structured reference.
                out += word;
                i = structuredReference(formula, end, out);
                continue;
            }
            out += function ? word.toString().toUpper() : word.toString();
            // OpenFormula's FLOOR and CEILING take a mode and round as Excel's
            // .MATH forms do (Excel's own are written COM.MICROSOFT.FLOOR, ...CEILING).
            if (function && !microsoft &&
                (word.compare(u"FLOOR", Qt::CaseInsensitive) == 0 || word.compare(u"CEILING", Qt::CaseInsensitive) == 0))
                out += u".MATH";
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace duolex
