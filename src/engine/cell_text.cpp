/*
 * Turns cell values into the space-trimmed texts the comparison matches on, and hashes those texts
 * without building them where it can. compareCellTexts converts the second value only when it
 * differs from the first. compareTextHash reads text and number cells directly and falls back to
 * hashing CompareCellText for dates, booleans and errors.
 */
#include "engine/cell_text.h"

#include <cstring>

namespace duolex {

QString trimSpaces(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    if (begin == 0 && end == text.size())
        return text; // shares the stored text, no copy
    return text.mid(begin, end - begin);
}

QString CompareCellText(const CellValue& value, const CellTextFormat& format)
{
    if (value.type == CellType::Text)
        return trimSpaces(*value.text);
    return format.text(value);
}

void compareCellTexts(const CellValue& value1, const CellValue& value2, QString& text1, QString& text2,
                      const CellTextFormat& format)
{
    text1 = CompareCellText(value1, format);
    // Identity is tested on the stored values, so a repeated value is formatted once; dates fall
    // to the last branch and compare as numbers.
    const bool identical = value1.type == value2.type
        && (value1.type == CellType::Text ? *value1.text == *value2.text
            : value1.type == CellType::Error ? value1.error == value2.error
            : value1.type == CellType::Boolean ? value1.boolean == value2.boolean
                                                : value1.number == value2.number);
    text2 = identical ? text1 : CompareCellText(value2, format);
}

namespace {

std::uint64_t unitsHash(const char16_t* units, std::size_t count)
{
    if (count == 0)
        return 0;
    // The length goes into the seed because the tail is zero-padded, so "ab" and "ab" followed by
    // a zero unit still hash apart.
    std::uint64_t hash = 0x9e3779b97f4a7c15ULL ^ (count * 0xff51afd7ed558ccdULL);
    // Four UTF-16 units (8 bytes) are folded per step; for example, a 10-unit text takes two
    // blocks and leaves 2 units for the tail.
    for (; count >= 4; units += 4, count -= 4) {
        std::uint64_t block;
        std::memcpy(&block, units, sizeof block);
        hash = (hash ^ block) * 0x9e3779b97f4a7c15ULL;
        hash ^= hash >> 29;
    }
    std::uint64_t tail = 0;
    // The 0 to 3 leftover units fill the low bytes of a zeroed word.
    std::memcpy(&tail, units, count * sizeof(char16_t));
    hash = mixedBits(hash ^ tail);
    // 0 is kept for the empty text and Empty cells, so a nonempty text that would hash to 0 is
    // moved to 1.
    return hash ? hash : 1;
}

} // namespace

std::uint64_t mixedBits(std::uint64_t value)
{
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdULL;
    value ^= value >> 33;
    value *= 0xc4ceb9fe1a85ec53ULL;
    value ^= value >> 33;
    return value;
}

std::uint64_t textHash(QStringView text)
{
    return unitsHash(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()));
}

std::uint64_t compareTextHash(const CellValue& value, const CellTextFormat& format)
{
    switch (value.type) {
    case CellType::Empty:
        return 0;
    case CellType::Text: {
        const char16_t* begin = reinterpret_cast<const char16_t*>(value.text->utf16());
        const char16_t* end = begin + value.text->size();
        // This is the same trim as trimSpaces, done on the stored units without a copy.
        while (begin < end && *begin == u' ')
            ++begin;
        while (end > begin && end[-1] == u' ')
            --end;
        return unitsHash(begin, std::size_t(end - begin));
    }
    case CellType::Number: {
        char16_t text[CellTextFormat::kNumberTextSize];
        // The number's digits go into a stack buffer rather than a QString, and numberText's
        // return value gives the unit count hashed.
        return unitsHash(text, format.numberText(value.number, text));
    }
    case CellType::Date:
    case CellType::Boolean:
    case CellType::Error:
        break;
    }
    return textHash(CompareCellText(value, format));
}

} // namespace duolex
