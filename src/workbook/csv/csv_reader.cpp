#include "workbook/csv/csv_reader.h"

#include "common/failure.h"
#include "workbook/cell_reference.h"
#include "workbook/csv/csv_encoding.h"
#include "workbook/date_serial.h"
#include "workbook/reader_limits.h"
#include "workbook/workbook_sink.h"

#include <QBuffer>
#include <QFileDevice>
#include <charconv>
#include <string>

namespace duolex {
namespace {

bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

// "1,234,567.5": digits grouped by threes with commas.
bool stripGrouping(std::string_view text, std::string& out)
{
    out.clear();
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        out += text[i++];
    std::size_t groupLength = 0;
    bool sawComma = false;
    bool firstGroup = true;
    for (; i < text.size() && text[i] != '.'; ++i) {
        if (isDigit(text[i])) {
            out += text[i];
            ++groupLength;
        } else if (text[i] == ',') {
            if ((firstGroup && (groupLength == 0 || groupLength > 3)) || (!firstGroup && groupLength != 3))
                return false;
            firstGroup = false;
            sawComma = true;
            groupLength = 0;
        } else {
            return false;
        }
    }
    if (!sawComma || groupLength != 3)
        return false;
    out.append(text.substr(i));
    return true;
}

std::optional<double> readNumber(std::string_view text)
{
    bool percent = false;
    if (!text.empty() && text.back() == '%') {
        percent = true;
        text.remove_suffix(1);
    }
    if (text.empty())
        return std::nullopt;
    std::string grouped;
    if (text.find(',') != std::string_view::npos) {
        if (!stripGrouping(text, grouped))
            return std::nullopt;
        text = grouped;
    }
    if (text.front() == '+')
        text.remove_prefix(1);
    // Only plain decimal notation: no hexadecimal, infinity or NaN.
    for (char ch : text)
        if (!isDigit(ch) && ch != '.' && ch != '-' && ch != '+' && ch != 'e' && ch != 'E')
            return std::nullopt;
    double value;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return percent ? value / 100.0 : value;
}

// Cells of the sheet from the fields as they end, each field's text as the
// file holds it (quotes taken away).
class CsvSheetBuilder {
public:
    explicit CsvSheetBuilder(WorkbookSink& sink) : sink_(sink) {}

    void field(QStringView raw)
    {
        // Past the last column the count stops, so that billions of empty
        // fields cannot wrap it round to a column that exists.
        if (column_ <= kMaxColumns)
            ++column_;
        if (raw.empty())
            return;
        if (row_ > kMaxRows || column_ > kMaxColumns)
            throw Failure(QStringLiteral("it has more rows or columns than a sheet can hold"));
        QStringView trimmed = raw;
        while (!trimmed.empty() && trimmed.front() == u' ')
            trimmed = trimmed.mid(1);
        while (!trimmed.empty() && trimmed.back() == u' ')
            trimmed.chop(1);
        // Values of other kinds are short and plain ASCII.
        char ascii[kMaxValueLength];
        if (!trimmed.empty() && trimmed.size() <= kMaxValueLength && toAscii(trimmed, ascii)) {
            const std::string_view value(ascii, std::size_t(trimmed.size()));
            if (auto number = readNumber(value)) {
                sink_.setNumber(row_, column_, *number);
                return;
            }
            // A date from 1900 on: an earlier one is no day a spreadsheet
            // holds, and stays the text it is.
            if (value.size() >= 10 && isDigit(value[0]) && value[4] == '-') {
                const auto moment = readIsoDateTime(value);
                if (moment && moment->date.year() >= 1900) {
                    sink_.setDate(row_, column_, serialFromDateTime(*moment));
                    return;
                }
            }
            if (equalsIgnoringCase(value, "TRUE") || equalsIgnoringCase(value, "FALSE")) {
                sink_.setBoolean(row_, column_, value.size() == 4);
                return;
            }
            if (value.front() == '#') {
                if (auto error = errorFromText(value)) {
                    sink_.setError(row_, column_, *error);
                    return;
                }
            }
        }
        sink_.setText(row_, column_, sink_.addString(raw.toString()));
    }

    void endRecord()
    {
        if (row_ <= kMaxRows)
            ++row_;
        column_ = 0;
    }

private:
    static constexpr qsizetype kMaxValueLength = 400;

    static bool toAscii(QStringView text, char* out)
    {
        for (QChar ch : text) {
            if (ch.unicode() >= 0x80)
                return false;
            *out++ = char(ch.unicode());
        }
        return true;
    }

    static bool equalsIgnoringCase(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if ((a[i] & ~0x20) != b[i])
                return false;
        return true;
    }

    WorkbookSink& sink_;
    std::uint32_t row_ = 1;
    std::uint32_t column_ = 0;
};

// The fields and records of the text, fed in pieces of any size: a field,
// a doubled quote or a CR LF split between two pieces reads as if whole.
class CsvParser {
public:
    CsvParser(char16_t separator, CsvSheetBuilder& builder) : separator_(separator), builder_(builder)
    {
        field_.reserve(256);
    }

    void feed(QStringView text)
    {
        const char16_t* units = text.utf16();
        const qsizetype count = text.size();
        qsizetype i = 0;
        while (i < count) {
            const char16_t ch = units[i];
            switch (state_) {
            case State::AfterCarriageReturn:
                state_ = State::FieldStart;
                if (ch == u'\n') {
                    ++i;
                    break;
                }
                [[fallthrough]];
            case State::FieldStart:
                if (ch == u'"') {
                    state_ = State::Quoted;
                    recordOpen_ = true;
                    ++i;
                    break;
                }
                state_ = State::Unquoted;
                [[fallthrough]];
            case State::Unquoted:
            case State::AfterClosingQuote: {
                qsizetype end = i;
                while (end < count && units[end] != separator_ && units[end] != u'\n' && units[end] != u'\r')
                    ++end;
                append(text.sliced(i, end - i));
                i = end;
                if (i < count)
                    endField(units[i++]);
                break;
            }
            case State::Quoted: {
                qsizetype end = i;
                while (end < count && units[end] != u'"')
                    ++end;
                append(text.sliced(i, end - i));
                i = end;
                if (i < count) {
                    state_ = State::QuoteInQuoted;
                    ++i;
                }
                break;
            }
            case State::QuoteInQuoted:
                if (ch == u'"') {
                    // A doubled quote is one quote of the text.
                    append(QStringView(&ch, 1));
                    state_ = State::Quoted;
                    ++i;
                } else {
                    // The closing quote; what follows up to the separator belongs to the field.
                    state_ = State::AfterClosingQuote;
                }
                break;
            }
        }
    }

    void finish()
    {
        switch (state_) {
        case State::AfterCarriageReturn:
            return;
        case State::FieldStart:
            // After a separator at the very end, an empty last field.
            if (recordOpen_)
                emitField();
            break;
        case State::Unquoted:
        case State::Quoted: // an unclosed quote runs to the end, as spreadsheets read it
        case State::QuoteInQuoted:
        case State::AfterClosingQuote:
            emitField();
            break;
        }
        if (recordOpen_)
            builder_.endRecord();
    }

private:
    enum class State { FieldStart, Unquoted, Quoted, QuoteInQuoted, AfterClosingQuote, AfterCarriageReturn };

    void append(QStringView text)
    {
        // Nothing beyond what a cell holds is kept (see kMaxCellTextLength).
        const qsizetype room = qsizetype(kMaxCellTextLength) - field_.size();
        if (room <= 0 || text.isEmpty())
            return;
        if (text.size() > room) {
            text = text.first(room);
            if (text.back().isHighSurrogate())
                text.chop(1);
        }
        field_.append(text);
    }

    void emitField()
    {
        builder_.field(field_);
        field_.resize(0);
        recordOpen_ = true;
    }

    // The character that ended a field: a separator, LF or CR.
    void endField(char16_t ending)
    {
        emitField();
        if (ending == separator_) {
            state_ = State::FieldStart;
            return;
        }
        builder_.endRecord();
        recordOpen_ = false;
        state_ = ending == u'\r' ? State::AfterCarriageReturn : State::FieldStart;
    }

    char16_t separator_;
    CsvSheetBuilder& builder_;
    State state_ = State::FieldStart;
    QString field_;
    bool recordOpen_ = false;
};

} // namespace

void readCsv(QIODevice& device, const QString& sheetName, WorkbookSink& sink)
{
    // A file is read twice (its layout, then its fields): both must see the
    // size it had when it was opened, or another program changed it meanwhile.
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    const qint64 size = file ? file->size() : -1;
    const CsvLayout layout = surveyCsv(device);
    sink.addSheet(sheetName, SheetKind::Worksheet);
    sink.beginSheet(0);
    CsvSheetBuilder builder(sink);
    CsvParser parser(layout.separator, builder);
    CsvDecoder decoder(layout.encoding);
    QString text;
    for (;;) {
        const QByteArray piece = device.read(1 << 20);
        if (piece.isEmpty() && !device.atEnd())
            throwReadFailure(device);
        if (piece.isEmpty() && file && (device.pos() != size || file->size() != size))
            throw Failure(QStringLiteral("the file changed while it was read"));
        text.resize(0);
        if (piece.isEmpty())
            decoder.finish(text);
        else
            decoder.decode(piece, text);
        if (text.contains(QChar(u'\0')))
            throw Failure(QStringLiteral("it is not a text file, so not comma-separated values"));
        parser.feed(text);
        if (piece.isEmpty())
            break;
    }
    parser.finish();
    sink.endSheet();
}

void readCsv(const QByteArray& data, const QString& sheetName, WorkbookSink& sink)
{
    QByteArray copy = data; // shared, not copied
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    readCsv(buffer, sheetName, sink);
}

} // namespace duolex
