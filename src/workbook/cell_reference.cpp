#include "workbook/cell_reference.h"

namespace duolex {
namespace {

template <typename Char>
std::uint32_t lettersToNumber(const Char* begin, const Char* end)
{
    if (begin == end)
        return 0;
    std::uint64_t number = 0;
    for (const Char* p = begin; p != end; ++p) {
        const auto ch = static_cast<char32_t>(*p);
        int digit;
        if (ch >= 'A' && ch <= 'Z')
            digit = int(ch - 'A') + 1;
        else if (ch >= 'a' && ch <= 'z')
            digit = int(ch - 'a') + 1;
        else
            return 0;
        number = number * 26 + std::uint64_t(digit);
        if (number > kMaxColumns)
            return 0;
    }
    return static_cast<std::uint32_t>(number);
}

} // namespace

QString columnLetters(std::int64_t column)
{
    if (column < 1)
        return {};
    char buffer[16];
    int length = 0;
    // Bijective base 26: there is no zero digit, so Z is 26 and AA follows it.
    while (column > 0 && length < int(sizeof buffer)) {
        const auto remainder = (column - 1) % 26;
        buffer[length++] = char('A' + remainder);
        column = (column - 1) / 26;
    }
    QString letters(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        letters[i] = QLatin1Char(buffer[length - 1 - i]);
    return letters;
}

std::uint32_t columnNumber(QStringView letters)
{
    return lettersToNumber(letters.utf16(), letters.utf16() + letters.size());
}

std::uint32_t columnNumber(std::string_view letters)
{
    return lettersToNumber(letters.data(), letters.data() + letters.size());
}

bool parseCellPosition(std::string_view text, CellPosition& position)
{
    std::size_t i = 0;
    std::uint32_t column = 0;
    while (i < text.size() && ((text[i] >= 'A' && text[i] <= 'Z') || (text[i] >= 'a' && text[i] <= 'z'))) {
        const char ch = text[i] >= 'a' ? char(text[i] - 'a' + 'A') : text[i];
        column = column * 26 + std::uint32_t(ch - 'A' + 1);
        if (column > kMaxColumns)
            return false;
        ++i;
    }
    std::uint32_t row = 0;
    const std::size_t digitsStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        row = row * 10 + std::uint32_t(text[i] - '0');
        if (row > kMaxRows)
            return false;
        ++i;
    }
    if (i != text.size() || (column == 0 && digitsStart == i))
        return false;
    position.row = row;
    position.column = column;
    return true;
}

} // namespace duolex
