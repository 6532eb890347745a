#include "engine/cell_text.h"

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

QString CompareCellText(const CellValue& value)
{
    if (value.type == CellType::Text)
        return trimSpaces(*value.text);
    return cellTextFormat().text(value);
}

void compareCellTexts(const CellValue& value1, const CellValue& value2, QString& text1, QString& text2)
{
    text1 = CompareCellText(value1);
    const bool identical = value1.type == value2.type
        && (value1.type == CellType::Text ? *value1.text == *value2.text
            : value1.type == CellType::Error ? value1.error == value2.error
            : value1.type == CellType::Boolean ? value1.boolean == value2.boolean
                                                : value1.number == value2.number);
    text2 = identical ? text1 : CompareCellText(value2);
}

} // namespace duolex
