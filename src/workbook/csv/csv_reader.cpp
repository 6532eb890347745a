#include "workbook/csv/csv_reader.h"

#include "common/failure.h"
#include "workbook/cell_reference.h"
#include "workbook/date_serial.h"
#include "workbook/workbook_sink.h"

#include <QStringDecoder>
#include <charconv>
#include <string>

namespace duolex {
namespace {

char detectSeparator(std::string_view data)
{
    int commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    for (char ch : data) {
        if (ch == '"')
            quoted = !quoted;
        else if (!quoted && (ch == '\n' || ch == '\r'))
            break;
        else if (!quoted && ch == ',')
            ++commas;
        else if (!quoted && ch == ';')
            ++semicolons;
        else if (!quoted && ch == '\t')
            ++tabs;
    }
    if (semicolons > commas && semicolons >= tabs)
        return ';';
    if (tabs > commas)
        return '\t';
    return ',';
}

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

class CsvSheetBuilder {
public:
    CsvSheetBuilder(WorkbookSink& sink, bool utf8) : sink_(sink), utf8_(utf8) {}

    void field(std::string_view raw)
    {
        ++column_;
        if (raw.empty())
            return;
        if (row_ > kMaxRows || column_ > kMaxColumns)
            throw Failure(QStringLiteral("it has more rows or columns than a sheet can hold"));
        std::string_view trimmed = raw;
        while (!trimmed.empty() && trimmed.front() == ' ')
            trimmed.remove_prefix(1);
        while (!trimmed.empty() && trimmed.back() == ' ')
            trimmed.remove_suffix(1);
        if (!trimmed.empty()) {
            if (auto number = readNumber(trimmed)) {
                sink_.setNumber(row_, column_, *number);
                return;
            }
            if (trimmed.size() >= 10 && isDigit(trimmed[0]) && trimmed[4] == '-') {
                if (auto serial = serialFromIsoDateTime(trimmed)) {
                    sink_.setDate(row_, column_, *serial);
                    return;
                }
            }
            if (equalsIgnoringCase(trimmed, "TRUE") || equalsIgnoringCase(trimmed, "FALSE")) {
                sink_.setBoolean(row_, column_, trimmed.size() == 4);
                return;
            }
            if (trimmed.front() == '#') {
                if (auto error = errorFromText(trimmed)) {
                    sink_.setError(row_, column_, *error);
                    return;
                }
            }
        }
        sink_.setText(row_, column_, sink_.addString(decode(raw)));
    }

    void endRecord()
    {
        ++row_;
        column_ = 0;
    }

private:
    static bool equalsIgnoringCase(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if ((a[i] & ~0x20) != b[i])
                return false;
        return true;
    }

    QString decode(std::string_view raw) const
    {
        return utf8_ ? QString::fromUtf8(raw.data(), qsizetype(raw.size()))
                     : QString::fromLatin1(raw.data(), qsizetype(raw.size()));
    }

    WorkbookSink& sink_;
    bool utf8_;
    std::uint32_t row_ = 1;
    std::uint32_t column_ = 0;
};

} // namespace

void readCsv(const QByteArray& bytes, const QString& sheetName, WorkbookSink& sink)
{
    std::string_view data(bytes.constData(), std::size_t(bytes.size()));
    if (data.starts_with("\xEF\xBB\xBF"))
        data.remove_prefix(3);
    if (data.find('\0') != std::string_view::npos)
        throw Failure(QStringLiteral("it is not a text file, so not comma-separated values"));
    QStringDecoder validator(QStringDecoder::Utf8);
    const QString decoded = validator.decode(QByteArrayView(data.data(), qsizetype(data.size())));
    const bool utf8 = !validator.hasError();

    sink.addSheet(sheetName, SheetKind::Worksheet);
    sink.beginSheet(0);
    CsvSheetBuilder builder(sink, utf8);
    const char separator = detectSeparator(data);
    std::string field;
    std::size_t i = 0;
    bool recordOpen = false;
    while (i < data.size()) {
        field.clear();
        if (data[i] == '"') {
            ++i;
            for (;;) {
                const auto close = data.find('"', i);
                if (close == std::string_view::npos) {
                    // An unclosed quote runs to the end, as spreadsheets read it.
                    field.append(data.substr(i));
                    i = data.size();
                    break;
                }
                field.append(data.substr(i, close - i));
                i = close + 1;
                if (i < data.size() && data[i] == '"') {
                    field += '"';
                    ++i;
                } else {
                    break;
                }
            }
            // Characters between the closing quote and the separator belong to the field.
            while (i < data.size() && data[i] != separator && data[i] != '\n' && data[i] != '\r')
                field += data[i++];
        } else {
            const std::size_t start = i;
            while (i < data.size() && data[i] != separator && data[i] != '\n' && data[i] != '\r')
                ++i;
            field.assign(data.substr(start, i - start));
        }
        builder.field(field);
        recordOpen = true;
        if (i >= data.size())
            break;
        if (data[i] == separator) {
            ++i;
            if (i == data.size())
                builder.field({});
            continue;
        }
        // End of record: CR LF, LF or a lone CR.
        if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n')
            ++i;
        ++i;
        builder.endRecord();
        recordOpen = false;
    }
    if (recordOpen)
        builder.endRecord();
    sink.endSheet();
}

} // namespace duolex
