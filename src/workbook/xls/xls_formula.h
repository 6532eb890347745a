#pragma once

#include "workbook/xls/biff_stream.h"

#include <QString>
#include <cstdint>
#include <string_view>
#include <vector>

namespace duolex {

class XlsCodePage;
struct XlsLinks;

// Why a formula does not read; its text says so, "=<...>".
enum class XlsFormulaProblem : std::uint8_t {
    CutShort,        // its record or a token ends before its data
    Undecodable,     // tokens that make no expression, or name what the file lacks
    TooLong,         // beyond any text Excel holds
    SharedNotFound,  // it names a shared or array formula the sheet does not hold
    TableNotFound,   // it names a data table the sheet does not hold
    UnknownToken,    // `number`: the token
    UnknownFunction, // `number`: the function's
    UnknownName,     // `number`: the name's
    MacroCommand,    // `number`: the command's
};
QString xlsFormulaProblem(XlsFormulaProblem problem, std::uint32_t number = 0);

// What a formula's tokens are read against: the stream's version, the code
// page of its texts before Excel 97, the link table and the formula's sheet.
struct XlsFormulaContext {
    BiffVersion version;
    const XlsCodePage* codePage;
    const XlsLinks* links;
    int sheet; // 0-based, in the workbook's order
};

// A formula's parsed expression (the tokens of a FORMULA, SHRFMLA or ARRAY
// record, in reverse Polish order) read once into a tree, then written as
// Excel's formula bar shows it for any cell: the references that count from
// the formula's cell (those of a shared formula) move with the cell, and wrap
// at the grid's edge as Excel wraps them.
class XlsFormula {
public:
    XlsFormula() = default;
    // `tokens` is the expression, `extra` what follows it in the record (the
    // values of array constants, the areas that cached references stand for).
    // A `shared` formula's 3-D references count from the cell too.
    XlsFormula(std::string_view tokens, std::string_view extra, const XlsFormulaContext& context, bool shared = false);

    // "=" and the expression in the cell at 0-based `row` and `column`; for
    // an expression that does not read, "=<...>" saying why.
    QString text(std::uint32_t row, std::uint32_t column) const;
    // Whether text() differs from cell to cell.
    bool movesWithCell() const { return moves_; }

    // The longest formula text written; longer ones (which only a damaged
    // or hostile file holds: Excel's limit is 8,192 characters) say so.
    static constexpr qsizetype kMaxLength = 65'536;

private:
    struct Corner {
        std::uint16_t row = 0;
        std::uint16_t column = 0;
        bool rowRelative = false;
        bool columnRelative = false;
    };
    struct Reference {
        QString sheet; // "Sheet2!", "'Q1 2024'!", "[1]Data!" or empty
        Corner first;
        Corner last;
        bool area = false;
        bool offsets = false; // relative parts count from the formula's cell
    };
    enum class Kind : std::uint8_t { Leaf, Reference, Binary, Prefix, Postfix, Paren, Call };
    struct Node {
        Kind kind = Kind::Leaf;
        bool bracketed = false; // a union outside parentheses is written in them
        bool callee = false;    // a call whose first child names its function
        QString text;           // the leaf, operator or function name
        QString before;         // spaces or line breaks before it (before a binary operator's sign)
        QString beforeOpen;     // of parentheses: before "("
        QString beforeClose;    // of parentheses and calls: before ")"
        std::uint32_t first = 0; // first child in children_, or the reference in references_
        std::uint32_t count = 0;
    };
    class Parser;
    friend class Parser;

    void appendReference(QString& out, const Reference& reference, std::uint32_t row, std::uint32_t column) const;
    void appendCorner(QString& out, const Corner& corner, bool moveRow, bool moveColumn, std::uint32_t row,
                      std::uint32_t column, bool showRow, bool showColumn) const;

    std::vector<Node> nodes_;
    std::vector<std::uint32_t> children_;
    std::vector<Reference> references_;
    std::uint32_t root_ = 0;
    // The whole text when the expression does not read (a formula made
    // without an expression reads as none).
    QString failure_ = xlsFormulaProblem(XlsFormulaProblem::Undecodable);
    bool biff8_ = true;
    bool moves_ = false;
};

// The formula of the cells of a data table (TABLE record):
// "{=TABLE(row input,column input)}", an input it has not left empty; an
// empty text when the record does not read.
QString xlsDataTableFormula(const BiffRecord& record, BiffVersion version);

// A sheet name as formulas write it: quoted when it is not a plain word (or
// looks like a cell reference), a quote inside doubled.
QString formulaSheetName(const QString& name);

// A number as Excel writes it in a formula: up to 15 significant digits, no
// trailing zeros, an exponent for the very large and small ("1E+20").
QString formulaNumber(double value);

} // namespace duolex
