#include "report/xlsx_output.h"

#include "common/failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <utility>
#include <xlsxwriter.h>

namespace duolex {
namespace {

// The colours of the drawn sheets: those of the HTML drawing where it has
// one (added #3366FF, removed #FF6666, formula #CCEEEE), a changed value in
// the drawing's yellow, a missing value in a pale shade of the colour of the
// file that holds it.
lxw_color_t colourOf(CellFill fill)
{
    switch (fill) {
    case CellFill::None:
        return LXW_COLOR_WHITE;
    case CellFill::Header:
        return 0xDDE4F0;
    case CellFill::Different:
        return 0xFFFF00;
    case CellFill::Formula:
        return 0xCCEEEE;
    case CellFill::LackingIn1:
        return 0xC9D6FF;
    case CellFill::LackingIn2:
        return 0xFFCCCC;
    case CellFill::Added:
        return 0x3366FF;
    case CellFill::Removed:
        return 0xFF6666;
    case CellFill::Gap:
        return 0xCCEEDD;
    }
    return LXW_COLOR_WHITE;
}

bool isHex(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// Characters an XML 1.0 file cannot hold.
bool outsideXml(char16_t c)
{
    return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF;
}

} // namespace

bool XlsxOutput::loneSurrogate(const QString& text, qsizetype i)
{
    const QChar c = text[i];
    if (c.isHighSurrogate())
        return i + 1 == text.size() || !text[i + 1].isLowSurrogate();
    if (c.isLowSurrogate())
        return i == 0 || !text[i - 1].isHighSurrogate();
    return false;
}

XlsxOutput::XlsxOutput(const QString& path, const QString& scratchFolder) : path_(path)
{
    // Written beside the target under a private name and renamed into place
    // once complete, so that the target is never half written.
    QTemporaryFile reserved(QFileInfo(path).absoluteDir().filePath(QStringLiteral(".duolex-XXXXXX.xlsx")));
    reserved.setAutoRemove(false);
    if (!reserved.open())
        throw UserMistake(QStringLiteral("The workbook \"%1\" cannot be written: %2")
                          .arg(QDir::toNativeSeparators(path), reserved.errorString()));
    temporary_ = reserved.fileName();
    reserved.close();
    scratch_ = QFile::encodeName(scratchFolder);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = scratch_.isEmpty() ? nullptr : scratch_.data();
    options.use_zip64 = LXW_TRUE;
    workbook_ = workbook_new_opt(QFile::encodeName(temporary_).constData(), &options);
    if (!workbook_) {
        QFile::remove(temporary_);
        throw UserMistake(QStringLiteral("The workbook \"%1\" cannot be written: out of memory")
                          .arg(QDir::toNativeSeparators(path)));
    }
}

XlsxOutput::~XlsxOutput()
{
    if (workbook_)
        lxw_workbook_free(workbook_);
    if (!temporary_.isEmpty())
        QFile::remove(temporary_);
}

void XlsxOutput::check(int error, const char* what) const
{
    if (error == LXW_NO_ERROR)
        return;
    throw UserMistake(QStringLiteral("The workbook \"%1\" cannot be written (%2): %3")
                      .arg(QDir::toNativeSeparators(path_), QLatin1String(what),
                           QString::fromUtf8(lxw_strerror(lxw_error(error)))));
}

lxw_worksheet* XlsxOutput::addSheet(const QString& name)
{
    const QByteArray utf8 = name.toUtf8();
    // The library says why a name is refused only this way.
    check(workbook_validate_sheet_name(workbook_, utf8.constData()), "a sheet");
    lxw_worksheet* sheet = workbook_add_worksheet(workbook_, utf8.constData());
    if (!sheet)
        check(LXW_ERROR_MEMORY_MALLOC_FAILED, "a sheet");
    return sheet;
}

lxw_format* XlsxOutput::format(CellStyle style, Shape shape)
{
    // The plain cell has the workbook's default format: given as none, since
    // the library looks up a format equal to the default one anew for every
    // cell written with it.
    if (style.fill == CellFill::None && style.weight == CellWeight::Plain && shape == Shape::General)
        return nullptr;
    const int key = int(style.fill) | int(style.weight) << 8 | int(shape) << 16;
    if (const auto found = formats_.find(key); found != formats_.end())
        return found->second;
    lxw_format* format = workbook_add_format(workbook_);
    if (style.fill != CellFill::None)
        format_set_bg_color(format, colourOf(style.fill));
    switch (style.weight) {
    case CellWeight::Plain:
        break;
    case CellWeight::Bold:
        format_set_bold(format);
        break;
    case CellWeight::Title:
        format_set_bold(format);
        format_set_font_size(format, 14);
        break;
    case CellWeight::Link:
        format_set_underline(format, LXW_UNDERLINE_SINGLE);
        format_set_font_color(format, LXW_COLOR_BLUE);
        break;
    }
    switch (shape) {
    case Shape::General:
        break;
    case Shape::Date:
        format_set_num_format(format, "yyyy-mm-dd");
        break;
    case Shape::DateTime:
        format_set_num_format(format, "yyyy-mm-dd hh:mm:ss");
        break;
    case Shape::Time:
        format_set_num_format(format, "hh:mm:ss");
        break;
    case Shape::QuotedText:
        format_set_num_format(format, "@");
        break;
    }
    formats_.emplace(key, format);
    return format;
}

void XlsxOutput::value(lxw_worksheet* sheet, std::uint32_t row, std::uint32_t column, const CellValue& value,
                       CellStyle style)
{
    switch (value.type) {
    case CellType::Empty:
        if (style.fill != CellFill::None)
            blank(sheet, row, column, style);
        return;
    case CellType::Number:
        return number(sheet, row, column, value.number, style);
    case CellType::Date:
        return dateTime(sheet, row, column, value.number, style);
    case CellType::Text:
        return text(sheet, row, column, value.text ? *value.text : QString(), style);
    case CellType::Boolean:
        check(worksheet_write_boolean(sheet, row, column, value.boolean, format(style, Shape::General)), "a value");
        return;
    case CellType::Error:
        // An error value as its text: the writer writes errors only as formulas' results.
        return text(sheet, row, column, errorText(value.error), style);
    }
}

void XlsxOutput::text(lxw_worksheet* sheet, std::uint32_t row, std::uint32_t column, const QString& text,
                      CellStyle style)
{
    const Shape shape = looksLikeFormula(text) ? Shape::QuotedText : Shape::General;
    check(worksheet_write_string(sheet, row, column, cellText(text).constData(), format(style, shape)), "a text");
}

void XlsxOutput::number(lxw_worksheet* sheet, std::uint32_t row, std::uint32_t column, double number,
                        CellStyle style)
{
    check(worksheet_write_number(sheet, row, column, number, format(style, Shape::General)), "a number");
}

void XlsxOutput::dateTime(lxw_worksheet* sheet, std::uint32_t row, std::uint32_t column, double serial,
                          CellStyle style)
{
    // A moment no day of Excel's calendar holds stays the number it is.
    if (!(serial >= 0.0 && serial < 2958466.0))
        return number(sheet, row, column, serial, style);
    const double whole = std::floor(serial);
    const Shape shape = serial == whole ? Shape::Date : whole == 0.0 ? Shape::Time : Shape::DateTime;
    check(worksheet_write_number(sheet, row, column, serial, format(style, shape)), "a date");
}

void XlsxOutput::blank(lxw_worksheet* sheet, std::uint32_t row, std::uint32_t column, CellStyle style)
{
    check(worksheet_write_blank(sheet, row, column, format(style, Shape::General)), "a cell");
}

void XlsxOutput::link(lxw_worksheet* sheet, std::uint32_t row, std::uint32_t column, const QString& text,
                      const QString& targetSheet)
{
    QString quoted = targetSheet;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    const QByteArray url = QStringLiteral("internal:'%1'!A1").arg(quoted).toUtf8();
    check(worksheet_write_url_opt(sheet, row, column, url.constData(), format({CellFill::None, CellWeight::Link},
                                                                               Shape::General),
                                  cellText(text).constData(), nullptr),
          "a link");
}

void XlsxOutput::comment(lxw_worksheet* sheet, std::uint32_t row, std::uint32_t column, const QString& text)
{
    check(worksheet_write_comment(sheet, row, column, commentText(text).constData()), "a comment");
}

void XlsxOutput::setColumns(lxw_worksheet* sheet, std::uint32_t first, std::uint32_t last, double width,
                            CellFill fill)
{
    lxw_format* shown = fill == CellFill::None ? nullptr : format({fill, CellWeight::Plain}, Shape::General);
    check(worksheet_set_column(sheet, lxw_col_t(first), lxw_col_t(last), width, shown), "the columns");
}

void XlsxOutput::setRow(lxw_worksheet* sheet, std::uint32_t row, CellFill fill)
{
    check(worksheet_set_row(sheet, row, LXW_DEF_ROW_HEIGHT, format({fill, CellWeight::Plain}, Shape::General)),
          "a row");
}

void XlsxOutput::freeze(lxw_worksheet* sheet, std::uint32_t rows, std::uint32_t columns)
{
    worksheet_freeze_panes(sheet, rows, lxw_col_t(columns));
}

void XlsxOutput::filter(lxw_worksheet* sheet, std::uint32_t lastRow, std::uint32_t lastColumn)
{
    check(worksheet_autofilter(sheet, 0, 0, lastRow, lxw_col_t(lastColumn)), "the filter");
}

void XlsxOutput::close()
{
    lxw_workbook* workbook = std::exchange(workbook_, nullptr);
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR)
        check(error, "the file");
    // The private name was made for this user alone; the workbook is made as any new file is.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(temporary_).constData(), 0666 & ~mask);
    // rename() replaces an earlier file at once: a reader sees the old workbook or the new one.
    if (std::rename(QFile::encodeName(temporary_).constData(), QFile::encodeName(path_).constData()) != 0)
        throw UserMistake(QStringLiteral("The workbook \"%1\" cannot be written: %2")
                          .arg(QDir::toNativeSeparators(path_), QString::fromLocal8Bit(std::strerror(errno))));
    temporary_.clear();
}

bool XlsxOutput::looksLikeFormula(const QString& text)
{
    return !text.isEmpty() && (text[0] == QLatin1Char('=') || text[0] == QLatin1Char('+') ||
                               text[0] == QLatin1Char('-') || text[0] == QLatin1Char('@'));
}

QByteArray XlsxOutput::cellText(const QString& text)
{
    // The library refuses a text longer than kExcelTextLength characters as
    // it stands in the file, escapes included, and Excel cuts one longer than
    // that many UTF-16 units: the text is cut where its escaped form would
    // pass either, a character, a pair of surrogates and an escape kept whole.
    if (text.size() <= kExcelTextLength && std::none_of(text.cbegin(), text.cend(), [](QChar c) {
            return c == u'_' || outsideXml(c.unicode()) || c.isSurrogate();
        }))
        return text.toUtf8();
    QString escaped;
    escaped.reserve(std::min(text.size(), kExcelTextLength));
    qsizetype length = 0; // UTF-16 units of the escaped form
    const auto add = [&](const QString& piece, qsizetype characters) {
        if (length + characters > kExcelTextLength)
            return false;
        escaped += piece;
        length += characters;
        return true;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        bool added = false;
        if (outsideXml(c) || loneSurrogate(text, i)) {
            added = add(QStringLiteral("_x%1_").arg(QString::number(int(c), 16).toUpper().rightJustified(4, u'0')), 7);
        } else if (c == u'_' && i + 6 < text.size() && text[i + 1] == QLatin1Char('x') && isHex(text[i + 2]) &&
                   isHex(text[i + 3]) && isHex(text[i + 4]) && isHex(text[i + 5]) && text[i + 6] == QLatin1Char('_')) {
            // "_x0041_" in the file reads as "A": a text holding such a run has its "_" escaped.
            added = add(QStringLiteral("_x005F_"), 7);
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            added = add(text.mid(i, 2), 2);
            ++i;
        } else {
            added = add(QString(text[i]), 1);
        }
        if (!added)
            break;
    }
    return escaped.toUtf8();
}

QByteArray XlsxOutput::commentText(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size() && shown.size() < kExcelTextLength - 6; ++i) {
        const char16_t c = text[i].unicode();
        if (outsideXml(c) || loneSurrogate(text, i))
            shown += QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0'));
        else
            shown += text[i];
    }
    return shown.toUtf8();
}

} // namespace duolex
