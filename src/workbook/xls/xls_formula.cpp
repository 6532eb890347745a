/*
 * Turns the token expression of an Excel 2.x to 97-2003 formula into the text Excel's formula bar
 * shows. XlsFormula's constructor runs a Parser over the tokens, and over the extra data that
 * array constants and cached areas keep after them. The parser builds a tree of nodes, child lists
 * and references with an operand stack, and any problem it throws as Undecodable is kept as a
 * placeholder text instead. text() then walks the tree without recursion, writing offset
 * references relative to the cell it is asked for, so one parsed expression can be written for
 * each cell it stands in. Helpers at the end quote sheet names, write numbers and data-table
 * formulas, and word the placeholders.
 */
#include "workbook/xls/xls_formula.h"

#include "workbook/cell_reference.h"
#include "workbook/xls/xls_functions.h"
#include "workbook/xls/xls_links.h"
#include "workbook/xls/xls_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace duolex {
namespace {

// Why an expression does not read: the text its formula becomes.
struct Undecodable {
    // The placeholder from xlsFormulaProblem, which becomes the whole formula text.
    QString text;
};

// Each helper builds the exception the parser throws; `number` is the token id, function index or
// name index that the placeholder shows.
Undecodable problem(XlsFormulaProblem why, std::uint32_t number = 0) { return {xlsFormulaProblem(why, number)}; }
Undecodable cutShort() { return problem(XlsFormulaProblem::CutShort); }
Undecodable damaged() { return problem(XlsFormulaProblem::Undecodable); }
Undecodable unknownToken(std::uint8_t ptg) { return problem(XlsFormulaProblem::UnknownToken, ptg); }
Undecodable unknownFunction(std::uint32_t index) { return problem(XlsFormulaProblem::UnknownFunction, index); }

// Bounds-checked little-endian reading of an expression or its extra data.
struct Bytes {
    std::string_view data;
    // Never beyond data.size(): every read checks need() first, and skipCachedAreas moves it at
    // most to the end.
    std::size_t at = 0;

    bool done() const { return at >= data.size(); }
    // Relies on `at` never exceeding data.size(), since the subtraction is unsigned.
    std::size_t left() const { return data.size() - at; }
    void need(std::size_t count) const
    {
        // Throws the cut-short placeholder instead of reading outside the expression.
        if (left() < count)
            throw cutShort();
    }
    std::uint8_t u8()
    {
        need(1);
        return std::uint8_t(data[at++]);
    }
    std::uint16_t u16()
    {
        need(2);
        const std::uint16_t value = readU16(data, at);
        at += 2;
        return value;
    }
    double f64()
    {
        need(8);
        const double value = readF64(data, at);
        at += 8;
        return value;
    }
    void skip(std::size_t count)
    {
        need(count);
        at += count;
    }
    std::string_view take(std::size_t count)
    {
        need(count);
        const std::string_view part = data.substr(at, count);
        at += count;
        return part;
    }
};

// Maps the error codes of error tokens and array constants to their texts; any other code makes
// the whole formula undecodable.
QString errorText(std::uint8_t code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    case 0x2A: return QStringLiteral("#N/A");
    case 0x2B: return QStringLiteral("#GETTING_DATA");
    default: throw damaged();
    }
}

// A string constant as a formula writes it: in double quotes, with each quote inside doubled, so
// a"b becomes "a""b".
QString quotedString(QString text)
{
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Characters of a BIFF8 string whose count and flags are read: one byte
// each (Latin-1) or two (UTF-16).
QString biff8Characters(Bytes& bytes, std::uint32_t count, std::uint8_t flags)
{
    // Bit 0 of the flags chooses UTF-16: each unit is read little-endian from the taken bytes, so
    // a count of 3 takes 6 bytes.
    if (flags & 0x01) {
        const std::string_view raw = bytes.take(std::size_t(count) * 2);
        QString text(qsizetype(count), Qt::Uninitialized);
        for (std::uint32_t i = 0; i < count; ++i)
            text[i] = QChar(readU16(raw, 2 * std::size_t(i)));
        return text;
    }
    // Otherwise one byte per character, read as Latin-1.
    const std::string_view raw = bytes.take(count);
    return QString::fromLatin1(raw.data(), qsizetype(raw.size()));
}

bool isAsciiLetter(QChar ch) { return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z'); }
bool isAsciiDigit(QChar ch) { return ch >= u'0' && ch <= u'9'; }

// "B3", "xfd1048576": letters of a column of the largest grid, then a row of it.
bool looksLikeCell(const QString& name)
{
    // The name must be one to three leading letters followed by at least one digit and nothing
    // else: "AB12" passes, while "ABCD1" and "A" do not.
    qsizetype letters = 0;
    while (letters < name.size() && isAsciiLetter(name[letters]))
        ++letters;
    if (letters == 0 || letters > 3 || letters == name.size())
        return false;
    std::uint64_t row = 0;
    for (qsizetype i = letters; i < name.size(); ++i) {
        if (!isAsciiDigit(name[i]))
            return false;
        // The row is capped at kMaxRows + 1 while digits are added, so a long run of digits cannot
        // overflow yet still fails the range test below.
        row = std::min<std::uint64_t>(row * 10 + std::uint64_t(name[i].unicode() - u'0'), kMaxRows + 1ull);
    }
    // A zero row such as "A0" fails, and the letters must give a nonzero columnNumber.
    return row >= 1 && row <= kMaxRows && columnNumber(QStringView(name).left(letters)) != 0;
}

// "R", "C", "R1C1", "rc2": a reference in R1C1 notation.
bool looksLikeR1C1(const QString& name)
{
    // An optional R with digits, then an optional C with digits, covering the whole name: "R",
    // "C12" and "R1C" match, while "RC1x" and the empty name do not.
    qsizetype i = 0;
    const auto digits = [&] {
        while (i < name.size() && isAsciiDigit(name[i]))
            ++i;
    };
    if (i < name.size() && (name[i] == u'R' || name[i] == u'r')) {
        ++i;
        digits();
    }
    if (i < name.size() && (name[i] == u'C' || name[i] == u'c')) {
        ++i;
        digits();
    }
    return i > 0 && i == name.size();
}

bool needsQuotes(const QString& name)
{
    // Quotes are needed for an empty name, one starting with a digit, one holding anything but
    // letters, digits, '_' and '.', or one that reads as an A1 or R1C1 reference: "Sheet1" stays
    // bare, while "A1", "R2C3" and "Q1 2024" are quoted.
    if (name.isEmpty() || name.front().isDigit())
        return true;
    for (const QChar ch : name)
        if (!ch.isLetterOrNumber() && ch != u'_' && ch != u'.')
            return true;
    return looksLikeCell(name) || looksLikeR1C1(name);
}

// Wraps in single quotes, doubling each one inside: it's becomes 'it''s'.
QString quoted(const QString& text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

// "Sheet1!", "Jan:Mar!", "'Q1 2024'!", "'[1]My data'!": the sheets a 3-D
// reference or a name names, quoted as a whole when either needs it.
QString sheetPrefix(const QString& book, const QString& first, const QString& last)
{
    // The book tag goes inside the quotes with the sheets, but only the sheet names decide whether
    // quotes are needed: "Jan" to "Q 2" gives 'Jan:Q 2'!, while "Jan" alone gives Jan!.
    QString sheets = first;
    if (last != first)
        sheets += QLatin1Char(':') + last;
    const bool quote = needsQuotes(first) || (last != first && needsQuotes(last));
    const QString whole = book + sheets;
    return (quote ? quoted(whole) : whole) + QLatin1Char('!');
}

// What a deleted sheet, cell or area writes; reference3d also checks for it at the end of a sheets
// part.
const QString kDeletedSheet = QStringLiteral("#REF!");

// Reads an expression into the formula's tree: operands pushed, operators
// and functions taking theirs off the stack.
} // namespace

class XlsFormula::Parser {
public:
    // old_ covers BIFF2 to BIFF4 by the enum's order. shared_ reaches only 3-D references, through
    // reference3d, making their relative parts offsets from the cell; plain reference tokens
    // choose that by their id.
    Parser(XlsFormula& formula, std::string_view tokens, std::string_view extra, const XlsFormulaContext& context,
           bool shared)
        : f_(formula), in_{tokens}, extra_{extra}, context_(context), links_(*context.links), shared_(shared),
          biff8_(context.version == BiffVersion::Biff8), biff5_(context.version == BiffVersion::Biff5),
          old_(context.version <= BiffVersion::Biff4), biff2_(context.version == BiffVersion::Biff2)
    {
    }

    void run()
    {
        // Each token is handled as soon as it is read; a well-formed expression leaves exactly one
        // node on the stack, the root.
        while (!in_.done())
            token(in_.u8());
        if (stack_.size() != 1)
            throw damaged();
        f_.root_ = stack_.back();
        // A union at the top level is bracketed, so the formula reads "=(A1,B2)".
        if (f_.nodes_[f_.root_].kind == Kind::Binary && f_.nodes_[f_.root_].text == QLatin1String(","))
            f_.nodes_[f_.root_].bracketed = true;
        // What every cell's text holds at least: a formula beyond the limit
        // is too long in every cell, found out without writing it.
        std::size_t least = 1;
        // Adds each node's own text and spaces, plus 2 for each pair of brackets and, for each
        // reference, its sheet prefix and 2 for the shortest cell part such as "A1". Starting from
        // 1 for "=", this is a lower bound on the text for every cell.
        for (const Node& node : f_.nodes_) {
            least += std::size_t(node.text.size() + node.before.size() + node.beforeOpen.size() + node.beforeClose.size());
            if (node.kind == Kind::Paren || node.kind == Kind::Call || node.bracketed)
                least += 2;
            if (node.kind == Kind::Reference)
                least += std::size_t(f_.references_[node.first].sheet.size()) + 2;
        }
        if (least > std::size_t(XlsFormula::kMaxLength))
            throw problem(XlsFormulaProblem::TooLong);
    }

private:
    void token(std::uint8_t ptg)
    {
        // Ordered as token ids 0x03 to 0x11, so base - 0x03 indexes it.
        static const char* const kBinary[] = {"+", "-", "*", "/", "^", "&", "<", "<=", "=", ">=", ">", "<>", " ", ",", ":"};
        // Ids from 0x20 to 0x7F repeat every 0x20, so folding to 0x20 and the low five bits gives
        // one case per operand: 0x44 and 0x64 are both handled as 0x24. Ids from 0x80 fold to 0xFF
        // and are unknown.
        const std::uint8_t base = ptg < 0x20 ? ptg : ptg < 0x80 ? std::uint8_t(0x20 | (ptg & 0x1F)) : 0xFF;
        switch (base) {
        case 0x01: // only a cell's own expression names a shared formula, alone
        case 0x02:
            throw damaged();
        case 0x03: case 0x04: case 0x05: case 0x06: case 0x07: case 0x08: case 0x09: case 0x0A:
        case 0x0B: case 0x0C: case 0x0D: case 0x0E: case 0x0F: case 0x10: case 0x11:
            binary(QLatin1String(kBinary[base - 0x03]));
            break;
        case 0x12: unary(Kind::Prefix, QStringLiteral("+")); break;
        case 0x13: unary(Kind::Prefix, QStringLiteral("-")); break;
        case 0x14: unary(Kind::Postfix, QStringLiteral("%")); break;
        case 0x15: paren(); break;
        // An operand with no text: its place between commas is written empty.
        case 0x16: leaf(QString()); break;
        case 0x17: leaf(quotedString(string())); break;
        case 0x19: attribute(); break;
        case 0x1C: leaf(errorText(in_.u8())); break;
        case 0x1D: leaf(in_.u8() ? QStringLiteral("TRUE") : QStringLiteral("FALSE")); break;
        case 0x1E: leaf(QString::number(in_.u16())); break;
        case 0x1F: leaf(formulaNumber(in_.f64())); break;
        case 0x20:
            // The rest of the token (6 bytes in BIFF2, 7 later) writes nothing; the values come
            // from the extra data, in the order the array tokens appear.
            in_.skip(biff2_ ? 6 : 7);
            leaf(arrayConstant());
            break;
        case 0x21: function(); break;
        case 0x22: functionVar(); break;
        case 0x23: name(); break;
        case 0x24: reference(QString(), false, false); break;
        case 0x25: reference(QString(), true, false); break;
        case 0x2C: reference(QString(), false, true); break;
        case 0x2D: reference(QString(), true, true); break;
        case 0x2A:
            // A reference to a deleted cell or area: its bytes are skipped and "#REF!" is written
            // in its place.
            in_.skip(refSize());
            leaf(kDeletedSheet);
            break;
        case 0x2B:
            in_.skip(areaSize());
            leaf(kDeletedSheet);
            break;
        case 0x26: // the areas a reference stands for, cached after the expression
            memory();
            skipCachedAreas();
            break;
        case 0x27:
        case 0x28:
            // These only head the sub-expression that follows, whose tokens are read as usual;
            // 0x26 also leaves cached areas in the extra data.
            memory();
            break;
        case 0x29:
        case 0x2E:
        case 0x2F:
            // Read past without output; their data is one byte in BIFF2 and two later.
            in_.skip(biff2_ ? 1 : 2);
            break;
        case 0x39:
            // Streams before BIFF5 have no such token, so there it counts as unknown.
            if (old_)
                throw unknownToken(ptg);
            externalName();
            break;
        case 0x3A:
        case 0x3B:
        case 0x3C:
        case 0x3D:
            if (old_)
                throw unknownToken(ptg);
            // Odd ids among these are areas, and 0x3C and 0x3D are deleted references.
            reference3d(base == 0x3B || base == 0x3D, base >= 0x3C);
            break;
        default:
            throw unknownToken(ptg);
        }
    }

    // Nodes ------------------------------------------------------------------

    std::uint32_t add(Node node)
    {
        // Spaces typed before the token: only parentheses keep those before
        // their "(" apart, only parentheses and calls those before ")".
        node.before = pending_.before;
        if (node.kind == Kind::Paren)
            node.beforeOpen = pending_.open;
        else
            node.before += pending_.open;
        if (node.kind == Kind::Paren || node.kind == Kind::Call)
            node.beforeClose = pending_.close;
        else
            node.before += pending_.close;
        // The pending spaces belong to this node alone, so the next token starts with none.
        pending_ = {};
        f_.nodes_.push_back(std::move(node));
        // A node's index in nodes_ is its id, the number stack_ and children_ hold.
        return std::uint32_t(f_.nodes_.size() - 1);
    }

    void leaf(QString text)
    {
        Node node;
        node.text = std::move(text);
        stack_.push_back(add(std::move(node)));
    }

    // Takes the `count` operands on top of the stack as the node's children.
    void withOperands(Node& node, std::size_t count)
    {
        // Too few operands means the expression is damaged. The operands keep their stack order,
        // so the one pushed first becomes the first child.
        if (stack_.size() < count)
            throw damaged();
        node.first = std::uint32_t(f_.children_.size());
        node.count = std::uint32_t(count);
        f_.children_.insert(f_.children_.end(), stack_.end() - std::ptrdiff_t(count), stack_.end());
        stack_.resize(stack_.size() - count);
    }

    bool isUnion(std::uint32_t node) const
    {
        return f_.nodes_[node].kind == Kind::Binary && f_.nodes_[node].text == QLatin1String(",");
    }

    void binary(QString sign)
    {
        Node node;
        node.kind = Kind::Binary;
        node.text = std::move(sign);
        withOperands(node, 2);
        const bool joins = node.text == QLatin1String(",");
        std::uint32_t id = add(std::move(node));
        const Node& added = f_.nodes_[id];
        // A union is written in parentheses unless it stands in some already,
        // or continues the union it is part of.
        for (std::uint32_t i = 0; i < 2; ++i) {
            // A union under another union loses its brackets and continues the list, while under
            // any other operator it keeps them: joined unions write "A1,B1,C1", but an
            // intersection writes "(A1,B1) C1".
            const std::uint32_t child = f_.children_[added.first + i];
            if (isUnion(child))
                f_.nodes_[child].bracketed = !joins;
        }
        stack_.push_back(id);
    }

    void unary(Kind kind, QString sign)
    {
        Node node;
        node.kind = kind;
        node.text = std::move(sign);
        withOperands(node, 1);
        const std::uint32_t child = f_.children_[node.first];
        // Under a sign or "%", a union is bracketed, as in -(A1,B1).
        if (isUnion(child))
            f_.nodes_[child].bracketed = true;
        stack_.push_back(add(std::move(node)));
    }

    void paren()
    {
        Node node;
        node.kind = Kind::Paren;
        withOperands(node, 1);
        const std::uint32_t child = f_.children_[node.first];
        // Inside explicit parentheses a union needs no brackets of its own, so an earlier mark is
        // cleared and "((A1,B1))" is not written.
        if (isUnion(child))
            f_.nodes_[child].bracketed = false;
        stack_.push_back(add(std::move(node)));
    }

    void call(QString name, std::size_t arguments, bool callee)
    {
        Node node;
        node.kind = Kind::Call;
        node.text = std::move(name);
        node.callee = callee;
        withOperands(node, arguments);
        for (std::uint32_t i = 0; i < node.count; ++i) {
            const std::uint32_t child = f_.children_[node.first + i];
            // A union argument is bracketed, so its comma does not split the arguments:
            // SUM((A1,B1)).
            if (isUnion(child))
                f_.nodes_[child].bracketed = true;
        }
        if (callee) {
            // Functions of Excel 2007 and later are called by a name with
            // a prefix that Excel does not show.
            Node& name = f_.nodes_[f_.children_[node.first]];
            // Both prefixes are six characters long, so removing 6 leaves the bare name.
            if (name.kind == Kind::Leaf
                && (name.text.startsWith(QLatin1String("_xlfn.")) || name.text.startsWith(QLatin1String("_xlws."))))
                name.text.remove(0, 6);
        }
        stack_.push_back(add(std::move(node)));
    }

    // Tokens -----------------------------------------------------------------

    QString string()
    {
        // The length is one byte, so a string constant holds at most 255 characters. BIFF8 adds a
        // flags byte, and older versions decode the bytes with the workbook's code page.
        const std::uint8_t length = in_.u8();
        if (biff8_)
            return biff8Characters(in_, length, in_.u8());
        const std::string_view bytes = in_.take(length);
        return context_.codePage->decode(bytes);
    }

    void attribute()
    {
        const std::uint8_t flags = in_.u8();
        // The data field is one byte in BIFF2 and two later.
        const std::uint16_t data = biff2_ ? in_.u8() : in_.u16();
        // data + 1 jump offsets follow, two bytes each (one in BIFF2): data 3 skips 8 bytes.
        if (flags & 0x04) // CHOOSE's jump table
            in_.skip((std::size_t(data) + 1) * (biff2_ ? 1 : 2));
        // The one operand on the stack becomes the single argument of a SUM call.
        if (flags & 0x10) // SUM of one argument
            call(QStringLiteral("SUM"), 1, false);
        if (flags & 0x40) {
            // For spaces, the high byte of data is the count and the low byte the kind and place:
            // 0x0305 adds three line breaks before a ")". In BIFF2 data is a single byte, so the
            // count is 0.
            const int count = data >> 8;
            switch (data & 0xFF) {
            case 0x00:
            case 0x06: pending_.before += QString(count, QLatin1Char(' ')); break;
            case 0x01: pending_.before += QString(count, QLatin1Char('\n')); break;
            case 0x02: pending_.open += QString(count, QLatin1Char(' ')); break;
            case 0x03: pending_.open += QString(count, QLatin1Char('\n')); break;
            case 0x04: pending_.close += QString(count, QLatin1Char(' ')); break;
            case 0x05: pending_.close += QString(count, QLatin1Char('\n')); break;
            default: break;
            }
            // The spaces alone beyond kMaxLength already make the formula too long.
            if (pending_.before.size() + pending_.open.size() + pending_.close.size() > XlsFormula::kMaxLength)
                throw problem(XlsFormulaProblem::TooLong);
        }
        // IF's and CHOOSE's jumps, volatility and the like show nothing.
    }

    QString arrayConstant()
    {
        // Both sizes are stored minus one, columns in a byte and rows in two bytes: stored 0 and 1
        // give one column and two rows.
        const std::uint32_t columns = std::uint32_t(extra_.u8()) + 1;
        const std::uint32_t rows = std::uint32_t(extra_.u16()) + 1;
        // Each value takes at least two bytes: too many values for the data
        // left say the data is damaged before any is read.
        if (std::uint64_t(rows) * columns * 2 > extra_.left())
            throw cutShort();
        QString text(QLatin1Char('{'));
        // Rows are separated by ";" and values by ",", as in {1,2;3,4}.
        for (std::uint32_t r = 0; r < rows; ++r) {
            if (r > 0)
                text += QLatin1Char(';');
            for (std::uint32_t c = 0; c < columns; ++c) {
                if (c > 0)
                    text += QLatin1Char(',');
                text += constantValue();
            }
            // Checked after each row, so an oversized array stops early.
            if (text.size() > XlsFormula::kMaxLength)
                throw problem(XlsFormulaProblem::TooLong);
        }
        return text + QLatin1Char('}');
    }

    QString constantValue()
    {
        // Each value starts with a type byte. Empty values, numbers, booleans and errors fill 8
        // bytes, and strings carry their own length.
        switch (extra_.u8()) {
        case 0x00:
            // An empty value writes nothing.
            extra_.skip(8);
            return {};
        case 0x01: return formulaNumber(extra_.f64());
        case 0x02: {
            if (biff8_) {
                const std::uint16_t length = extra_.u16();
                // Unlike a string token, a BIFF8 array string has a two-byte length.
                return quotedString(biff8Characters(extra_, length, extra_.u8()));
            }
            const std::uint8_t length = extra_.u8();
            return quotedString(context_.codePage->decode(extra_.take(length)));
        }
        case 0x04: {
            const bool value = extra_.u8() != 0;
            extra_.skip(7);
            return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        }
        case 0x10: {
            const QString error = errorText(extra_.u8());
            extra_.skip(7);
            return error;
        }
        default: throw damaged();
        }
    }

    void function()
    {
        // The index is one byte before BIFF4 and two from BIFF4 on; a fixed-argument call takes
        // the table entry's minArguments operands.
        const std::uint16_t index = old_ && context_.version != BiffVersion::Biff4 ? in_.u8() : in_.u16();
        const XlsFunction* entry = xlsFunction(index);
        if (!entry)
            throw unknownFunction(index);
        call(QLatin1String(entry->name), entry->minArguments, false);
    }

    void functionVar()
    {
        // The low seven bits count the arguments.
        const std::uint8_t arguments = in_.u8() & 0x7F;
        const bool byte = old_ && context_.version != BiffVersion::Biff4;
        const std::uint16_t raw = byte ? in_.u8() : in_.u16();
        // Only the two-byte index has room for the macro-command bit.
        if (!byte && (raw & 0x8000)) // a macro command
            throw problem(XlsFormulaProblem::MacroCommand, raw & 0x7FFF);
        const std::uint16_t index = raw & 0x7FFF;
        if (index == 255) { // an add-in or macro function named by the first argument
            if (arguments == 0)
                throw damaged();
            // The name is the first operand: a child of the call that text() writes before "(" and
            // leaves out of the arguments.
            call(QString(), arguments, true);
            return;
        }
        const XlsFunction* entry = xlsFunction(index);
        if (!entry)
            throw unknownFunction(index);
        call(QLatin1String(entry->name), arguments, false);
    }

    // A defined name of the workbook: a sheet's own with that sheet unless
    // it is the formula's.
    QString definedName(std::uint32_t index) const
    {
        // Indices start at 1: 0, one beyond the list, or an entry with an empty name is unknown.
        if (index == 0 || index > links_.names.size() || links_.names[index - 1].name.isEmpty())
            throw problem(XlsFormulaProblem::UnknownName, index);
        const XlsDefinedName& entry = links_.names[index - 1];
        // A negative sheet marks a workbook-wide name. A sheet's own name is bare in that sheet's
        // formulas and written as Sheet!Name elsewhere.
        if (entry.sheet >= 0 && entry.sheet != context_.sheet) {
            if (std::size_t(entry.sheet) >= links_.sheets.size())
                throw damaged();
            const QString& sheet = links_.sheets[std::size_t(entry.sheet)];
            return sheetPrefix(QString(), sheet, sheet) + entry.name;
        }
        return entry.name;
    }

    void name()
    {
        const std::uint16_t index = in_.u16();
        // The rest of the token is 2 bytes in BIFF8, 12 in BIFF5, 5 in BIFF2, and 8 in BIFF3 and
        // BIFF4.
        in_.skip(biff8_ ? 2 : biff5_ ? 12 : biff2_ ? 5 : 8);
        leaf(definedName(index));
    }

    const XlsLinkedBook& bookOf(const XlsSheetSpan& span) const
    {
        if (span.book < 0 || std::size_t(span.book) >= links_.books.size())
            throw damaged();
        return links_.books[std::size_t(span.book)];
    }

    const XlsSheetSpan& span(std::size_t index) const
    {
        if (index >= links_.spans.size())
            throw damaged();
        return links_.spans[index];
    }

    QString bookTag(const XlsLinkedBook& book) const
    {
        // An external book is written by its number, as [2].
        return QLatin1Char('[') + QString::number(book.number) + QLatin1Char(']');
    }

    void externalName()
    {
        int spanIndex;
        std::uint16_t index;
        // BIFF8 gives a span index and a name index, then two bytes that write nothing.
        if (biff8_) {
            spanIndex = in_.u16();
            index = in_.u16();
            in_.skip(2);
        } else {
            const std::int16_t book = std::int16_t(in_.u16());
            in_.skip(8);
            index = in_.u16();
            in_.skip(12);
            if (book < 0) { // the workbook's own name
                leaf(definedName(index));
                return;
            }
            // Positive book numbers count from 1 and spans from 0.
            spanIndex = book - 1;
        }
        const XlsLinkedBook& book = bookOf(span(std::size_t(spanIndex)));
        // A name of this workbook reached through its own book entry is read as a defined name.
        if (book.kind == XlsLinkedBook::Kind::Self) {
            leaf(definedName(index));
            return;
        }
        if (index == 0 || index > book.names.size() || book.names[index - 1].name.isEmpty())
            throw problem(XlsFormulaProblem::UnknownName, index);
        const XlsDefinedName& entry = book.names[index - 1];
        // Add-in function names are written bare, with no book tag.
        if (book.kind == XlsLinkedBook::Kind::AddIns) {
            leaf(entry.name);
            return;
        }
        // A name of one external sheet gets the book and the sheet, as [1]Data!Name; any other
        // gets only the book tag, as [1]!Name.
        if (entry.sheet >= 0 && std::size_t(entry.sheet) < book.sheets.size()) {
            const QString& sheet = book.sheets[std::size_t(entry.sheet)];
            leaf(sheetPrefix(bookTag(book), sheet, sheet) + entry.name);
        } else {
            leaf(bookTag(book) + QLatin1Char('!') + entry.name);
        }
    }

    // The sheets of a 3-D reference with its "!", "#REF!" for deleted ones.
    QString sheetsOf(const XlsSheetSpan& span, int first, int last) const
    {
        const XlsLinkedBook& book = bookOf(span);
        // This workbook's spans use its own sheet list and no tag, external ones their book's
        // sheets and tag.
        const std::vector<QString>* sheets = &links_.sheets;
        QString tag;
        if (book.kind == XlsLinkedBook::Kind::External) {
            sheets = &book.sheets;
            tag = bookTag(book);
        } else if (book.kind == XlsLinkedBook::Kind::AddIns) {
            throw damaged();
        }
        const auto exists = [&](int sheet) { return sheet >= 0 && std::size_t(sheet) < sheets->size(); };
        // A missing end writes "#REF!" after any tag, as "[1]#REF!".
        if (!exists(first) || !exists(last))
            return tag + kDeletedSheet;
        return sheetPrefix(tag, (*sheets)[std::size_t(first)], (*sheets)[std::size_t(last)]);
    }

    void reference3d(bool area, bool deleted)
    {
        QString sheets;
        if (biff8_) {
            // In BIFF8 the token holds only the span's index; the span names the first and last
            // sheet.
            const XlsSheetSpan& entry = span(in_.u16());
            sheets = sheetsOf(entry, entry.first, entry.last);
        } else {
            // Excel 5/95: a negative index for the workbook's own sheets,
            // whose numbers the token holds; a positive one for an external
            // sheet, which its EXTERNSHEET names.
            const std::int16_t book = std::int16_t(in_.u16());
            // Eight bytes between the book and the sheet numbers write nothing.
            in_.skip(8);
            const std::int16_t first = std::int16_t(in_.u16());
            const std::int16_t last = std::int16_t(in_.u16());
            if (book == 0)
                throw damaged();
            // The book number counts from 1 in either sign, so -1 and 1 both name span 0.
            const XlsSheetSpan& entry = span(std::size_t(book < 0 ? -book : book) - 1);
            const bool own = book < 0 || bookOf(entry).kind == XlsLinkedBook::Kind::Self;
            if (own) {
                const auto exists = [&](int sheet) { return sheet >= 0 && std::size_t(sheet) < links_.sheets.size(); };
                sheets = exists(first) && exists(last)
                           ? sheetPrefix(QString(), links_.sheets[std::size_t(first)], links_.sheets[std::size_t(last)])
                           : kDeletedSheet;
            } else {
                sheets = sheetsOf(entry, entry.first, entry.last);
            }
        }
        if (deleted) {
            in_.skip(area ? areaSize() : refSize());
            // A sheets part that already ends in "#REF!" is written as it is, so the text is not
            // doubled; otherwise "Sheet1!" gives "Sheet1!#REF!".
            leaf(sheets.endsWith(kDeletedSheet) && sheets.size() > 1 ? sheets : sheets + kDeletedSheet);
            return;
        }
        reference(std::move(sheets), area, shared_);
    }

    // The bytes of a cell and of an area operand, the only sizes that change with the version.
    std::size_t refSize() const { return biff8_ ? 4 : 3; }
    std::size_t areaSize() const { return biff8_ ? 8 : 6; }

    // A cell or area reference; `offsets`: its relative parts count from the
    // formula's cell.
    void reference(QString sheets, bool area, bool offsets)
    {
        Reference reference;
        reference.sheet = std::move(sheets);
        reference.area = area;
        reference.offsets = offsets;
        if (biff8_) {
            // In BIFF8 the column word holds the low 14 bits of the column, and bits 15 and 14 are
            // the two relative flags.
            const auto corner = [](std::uint16_t row, std::uint16_t column) {
                return Corner{row, std::uint16_t(column & 0x3FFF), (column & 0x8000) != 0, (column & 0x4000) != 0};
            };
            if (area) {
                const std::uint16_t firstRow = in_.u16();
                const std::uint16_t lastRow = in_.u16();
                const std::uint16_t firstColumn = in_.u16();
                const std::uint16_t lastColumn = in_.u16();
                reference.first = corner(firstRow, firstColumn);
                reference.last = corner(lastRow, lastColumn);
            } else {
                const std::uint16_t row = in_.u16();
                reference.first = corner(row, in_.u16());
            }
        } else {
            // Before Excel 97 the flags sit in the row, and columns take a byte.
            const auto corner = [](std::uint16_t row, std::uint8_t column) {
                // Here the row word carries the flags in its top two bits, so a row keeps only 14
                // bits, at most 0x3FFF.
                return Corner{std::uint16_t(row & 0x3FFF), column, (row & 0x8000) != 0, (row & 0x4000) != 0};
            };
            if (area) {
                const std::uint16_t firstRow = in_.u16();
                const std::uint16_t lastRow = in_.u16();
                const std::uint8_t firstColumn = in_.u8();
                const std::uint8_t lastColumn = in_.u8();
                reference.first = corner(firstRow, firstColumn);
                reference.last = corner(lastRow, lastColumn);
            } else {
                const std::uint16_t row = in_.u16();
                reference.first = corner(row, in_.u8());
            }
        }
        // A single cell is kept as an area of one corner, so the writing code reads both corners
        // alike.
        if (!area)
            reference.last = reference.first;
        if (offsets) {
            // moves_ becomes true once any offset reference has a relative row or column.
            for (const Corner* corner : {&reference.first, &reference.last})
                f_.moves_ = f_.moves_ || corner->rowRelative || corner->columnRelative;
        }
        Node node;
        node.kind = Kind::Reference;
        node.first = std::uint32_t(f_.references_.size());
        f_.references_.push_back(std::move(reference));
        stack_.push_back(add(std::move(node)));
    }

    // A reference whose value is cached: its header; the expression follows.
    void memory() { in_.skip(biff2_ ? 5 : 6); }

    // The areas a cached reference stands for, after the expression: only
    // array constants that come later need them passed over.
    void skipCachedAreas()
    {
        // Too little data even for a count: the extra data is treated as used up rather than
        // failing.
        if (extra_.left() < 2) {
            extra_.at = extra_.data.size();
            return;
        }
        const std::size_t count = extra_.u16();
        // Each area takes 8 bytes in BIFF8 and 6 before; a count beyond the data stops at its end.
        extra_.at += std::min(extra_.left(), count * (biff8_ ? 8 : 6));
    }

    // Spaces and line breaks from attribute tokens that wait for the next node: before it, before
    // its "(", and before its ")".
    struct Spaces {
        QString before;
        QString open;
        QString close;
    };

    XlsFormula& f_;
    Bytes in_;
    Bytes extra_;
    const XlsFormulaContext& context_;
    const XlsLinks& links_;
    const bool shared_;
    const bool biff8_;
    const bool biff5_;
    const bool old_;   // Excel 2.x to 4.0
    const bool biff2_;
    // Ids of the nodes not yet taken as operands.
    std::vector<std::uint32_t> stack_;
    Spaces pending_;
};

XlsFormula::XlsFormula(std::string_view tokens, std::string_view extra, const XlsFormulaContext& context, bool shared)
    : biff8_(context.version == BiffVersion::Biff8)
{
    try {
        // Only Undecodable is caught here; the partial tree is then dropped, so text() gives just
        // the failure text.
        Parser(*this, tokens, extra, context, shared).run();
        failure_.clear();
    } catch (const Undecodable& why) {
        failure_ = why.text;
        nodes_.clear();
        children_.clear();
        references_.clear();
        moves_ = false;
    }
}

void XlsFormula::appendCorner(QString& out, const Corner& corner, bool moveRow, bool moveColumn, std::uint32_t row,
                              std::uint32_t column, bool showRow, bool showColumn) const
{
    if (showColumn) {
        std::uint32_t at = corner.column;
        // A relative part is an offset added to the formula's cell and wrapped to the grid: cell
        // column 5 with a stored offset of 0xFF gives (5 + 255) & 0xFF = 4, one column to the
        // left.
        if (moveColumn && corner.columnRelative)
            at = (column + at) & 0xFF;
        // An absolute part is marked with "$".
        if (!corner.columnRelative)
            out += QLatin1Char('$');
        out += columnLetters(std::int64_t(at) + 1);
    }
    if (showRow) {
        std::uint32_t at = corner.row;
        // Rows wrap at 0xFFFF in BIFF8 and at 0x3FFF before.
        if (moveRow && corner.rowRelative)
            at = (row + at) & (biff8_ ? 0xFFFF : 0x3FFF);
        if (!corner.rowRelative)
            out += QLatin1Char('$');
        // Stored rows and columns count from 0, so 1 is added when they are written.
        out += QString::number(at + 1);
    }
}

void XlsFormula::appendReference(QString& out, const Reference& reference, std::uint32_t row,
                                 std::uint32_t column) const
{
    out += reference.sheet;
    const bool offsets = reference.offsets;
    if (!reference.area) {
        appendCorner(out, reference.first, offsets, offsets, row, column, true, true);
        return;
    }
    // An area over every column is rows ("3:5"), over every row columns
    // ("A:C"), as the file holds it: the whole of the grid's side does not
    // move with the cell.
    const bool allRows = reference.first.row == 0 && reference.last.row == (biff8_ ? 0xFFFF : 0x3FFF);
    const bool allColumns = reference.first.column == 0 && reference.last.column == 0xFF;
    const bool showColumn = !allColumns;
    // When both sides are whole, columns are dropped and rows kept: a BIFF8 A1:IV65536 writes as
    // 1:65536.
    const bool showRow = allColumns || !allRows;
    for (const Corner* corner : {&reference.first, &reference.last}) {
        if (corner == &reference.last)
            out += QLatin1Char(':');
        // A whole side never moves. Where rows are all taken but still written, as for the whole
        // grid, they keep 1:65536.
        appendCorner(out, *corner, offsets && !allRows, offsets && !allColumns, row, column, showRow, showColumn);
    }
}

// Writes the tree depth-first with a stack of frames, each counting how far its node has got, so
// deep expressions need no recursion. row and column are the cell that offset references count
// from.
QString XlsFormula::text(std::uint32_t row, std::uint32_t column) const
{
    if (!failure_.isEmpty())
        return failure_;
    QString out(QLatin1Char('='));
    struct Frame {
        std::uint32_t node;
        std::uint32_t step;
    };
    std::vector<Frame> frames{{root_, 0}};
    while (!frames.empty()) {
        // Checked on every step, so a formula that grows past kMaxLength stops early.
        if (out.size() > kMaxLength)
            return xlsFormulaProblem(XlsFormulaProblem::TooLong);
        const std::uint32_t id = frames.back().node;
        // Advanced before a child is pushed, so the next visit to this frame continues where this
        // one stopped.
        const std::uint32_t step = frames.back().step++;
        const Node& node = nodes_[id];
        const auto child = [&](std::uint32_t i) { frames.push_back({children_[node.first + i], 0}); };
        switch (node.kind) {
        case Kind::Leaf:
            out += node.before;
            out += node.text;
            frames.pop_back();
            break;
        case Kind::Reference:
            out += node.before;
            appendReference(out, references_[node.first], row, column);
            frames.pop_back();
            break;
        case Kind::Binary:
            // A binary node is visited three times. The first writes "(" if it is bracketed, then
            // the left operand; the second writes the spaces, the sign and the right operand; the
            // third writes ")".
            if (step == 0) {
                if (node.bracketed)
                    out += QLatin1Char('(');
                child(0);
            } else if (step == 1) {
                out += node.before;
                out += node.text;
                child(1);
            } else {
                if (node.bracketed)
                    out += QLatin1Char(')');
                frames.pop_back();
            }
            break;
        case Kind::Prefix:
            // A prefix writes its spaces and sign before its operand, and its second visit only
            // ends it.
            if (step == 0) {
                out += node.before;
                out += node.text;
                child(0);
            } else {
                frames.pop_back();
            }
            break;
        case Kind::Postfix:
            // A postfix writes its operand first and its spaces and sign on the second visit.
            if (step == 0) {
                child(0);
            } else {
                out += node.before;
                out += node.text;
                frames.pop_back();
            }
            break;
        case Kind::Paren:
            if (step == 0) {
                out += node.before;
                out += node.beforeOpen;
                out += QLatin1Char('(');
                child(0);
            } else {
                out += node.beforeClose;
                out += QLatin1Char(')');
                frames.pop_back();
            }
            break;
        case Kind::Call: {
            // The name (or the child that names the function), "(", the
            // arguments between commas, ")".
            const std::uint32_t skipped = node.callee ? 1 : 0;
            const std::uint32_t arguments = node.count - skipped;
            // Step 0 writes the name, step 1 the "(" and the first argument, steps up to
            // `arguments` the rest after commas, and the last step ")"; two arguments take steps 0
            // to 3.
            if (step == 0) {
                out += node.before;
                if (node.callee)
                    child(0);
                else
                    out += node.text;
            } else if (step == 1) {
                out += QLatin1Char('(');
                // With no arguments the call closes at once, as =PI().
                if (arguments > 0) {
                    child(skipped);
                } else {
                    out += node.beforeClose;
                    out += QLatin1Char(')');
                    frames.pop_back();
                }
            } else if (step <= arguments) {
                out += QLatin1Char(',');
                child(skipped + step - 1);
            } else {
                out += node.beforeClose;
                out += QLatin1Char(')');
                frames.pop_back();
            }
            break;
        }
        }
    }
    if (out.size() > kMaxLength)
        return xlsFormulaProblem(XlsFormulaProblem::TooLong);
    return out;
}

QString xlsDataTableFormula(const BiffRecord& record, BiffVersion version)
{
    const std::string_view data = record.data();
    // Flags are at byte 6 and the input cells at bytes 8 and 12, each as a row then a column word;
    // BIFF2 records and ones shorter than 16 bytes give an empty text.
    if (version == BiffVersion::Biff2 || data.size() < 16)
        return {};
    const std::uint16_t flags = readU16(data, 6);
    const auto cell = [&](std::size_t at, bool deleted) {
        if (deleted)
            return kDeletedSheet;
        // The column is masked to 14 bits and both numbers count from 0: row 4, column 2 writes
        // C5.
        return columnLetters(std::int64_t(readU16(data, at + 2) & 0x3FFF) + 1) + QString::number(readU16(data, at) + 1);
    };
    QString rowInput;
    QString columnInput;
    if (flags & 0x0008) { // two inputs
        rowInput = cell(8, flags & 0x0010);
        columnInput = cell(12, flags & 0x0020);
    } else if (flags & 0x0004) {
        rowInput = cell(8, flags & 0x0010);
    } else {
        columnInput = cell(8, flags & 0x0010);
    }
    return QStringLiteral("{=TABLE(%1,%2)}").arg(rowInput, columnInput);
}

QString xlsFormulaProblem(XlsFormulaProblem problem, std::uint32_t number)
{
    switch (problem) {
    // Each placeholder starts with "=" so that it stands where a formula's text would.
    case XlsFormulaProblem::CutShort: return QStringLiteral("=<formula cut short>");
    case XlsFormulaProblem::Undecodable: return QStringLiteral("=<undecodable formula>");
    case XlsFormulaProblem::TooLong: return QStringLiteral("=<formula too long>");
    case XlsFormulaProblem::SharedNotFound: return QStringLiteral("=<shared formula not found>");
    case XlsFormulaProblem::TableNotFound: return QStringLiteral("=<data table not found>");
    case XlsFormulaProblem::UnknownToken:
        // The token id in hexadecimal with at least two digits: 9 gives "=<unknown token 0x09>".
        return QStringLiteral("=<unknown token 0x%1>").arg(QString::number(number, 16).toUpper().rightJustified(2, u'0'));
    case XlsFormulaProblem::UnknownFunction: return QStringLiteral("=<unknown function %1>").arg(number);
    case XlsFormulaProblem::UnknownName: return QStringLiteral("=<unknown name %1>").arg(number);
    case XlsFormulaProblem::MacroCommand: return QStringLiteral("=<macro command %1>").arg(number);
    }
    return {};
}

QString formulaSheetName(const QString& name)
{
    // The quoting rules of needsQuotes and quoted applied to a single sheet name.
    return needsQuotes(name) ? quoted(name) : name;
}

QString formulaNumber(double value)
{
    // At most 15 significant digits, in the shorter of fixed and exponent form with a capital E:
    // 0.1 gives 0.1 and 1e20 gives 1E+20. Zero, -0 included, gives 0, and NaN or an infinity gives
    // #NUM!.
    if (!std::isfinite(value))
        return QStringLiteral("#NUM!");
    if (value == 0)
        return QStringLiteral("0");
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    text.replace(QLatin1Char('e'), QLatin1Char('E'));
    return text;
}

} // namespace duolex
