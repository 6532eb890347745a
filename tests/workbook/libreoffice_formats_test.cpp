// Formats we have no reader for go through LibreOffice when it is installed:
// a copy is converted in a private temporary folder that is removed again.
#include "common/failure.h"
#include "engine/cell_text.h"
#include "support/test_support.h"
#include "workbook/libreoffice_converter.h"
#include "workbook/workbook_loader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace duolex {
namespace {

// Hashes the whole file with SHA-256, so a test can tell whether the source's bytes changed across
// a load.
QByteArray digest(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Checks sheet 0 against simple.xlsx read directly: the last rows must match, then columns 1 to 3
// of every row must give the same English display text, and each mismatch reports its row and
// column.
void expectSimpleCells(const WorkbookData& workbook)
{
    const auto expected = loadWorkbook(test::fixture(QStringLiteral("simple.xlsx")));
    const SheetData& sheet = workbook.sheet(0);
    ASSERT_EQ(sheet.bounds().lastRow, expected->sheet(0).bounds().lastRow);
    for (std::uint32_t row = 1; row <= sheet.bounds().lastRow; ++row)
        for (std::uint32_t column = 1; column <= 3; ++column)
            EXPECT_EQ(CompareCellText(workbook.value(sheet, row, column), test::englishTexts()),
                      CompareCellText(expected->value(expected->sheet(0), row, column), test::englishTexts()))
                << row << "," << column;
}

TEST(LibreOfficeFormats, AConvertedCopyIsReadAndItsFolderRemoved)
{
    // A stand-in for LibreOffice that "converts" by copying a known workbook
    // and notes what it was given.
    QTemporaryDir dir;
    // The fake converter writes each argument it receives here, one per line.
    const QString log = dir.filePath(QStringLiteral("arguments"));
    // The script logs its arguments and skips them up to --outdir, so that $2 is the output folder
    // and $3 the input. It then copies simple.xlsx there under the input's base name with an .xlsx
    // ending: an input numbers.numbers becomes <outdir>/numbers.xlsx.
    const QString script = test::writeFile(
        dir.path(), QStringLiteral("soffice"),
        QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\nwhile [ \"$1\" != --outdir ]; do shift; done\n"
                       "base=$(basename \"$3\"); cp '%2' \"$2/${base%.*}.xlsx\"\n")
            .arg(log, test::fixture(QStringLiteral("simple.xlsx")))
            .toUtf8());
    // The owner needs execute permission, or the script cannot be run as the converter.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const LibreOffice fake{script};

    const QString source = QDir(dir.path()).filePath(QStringLiteral("numbers.numbers"));
    // The expected cells come from the script's copy of simple.xlsx, not from this file's
    // contents.
    QFile::copy(test::fixture(QStringLiteral("simple.slk")), source);
    // The hash is taken before the load so the check below can show the original is byte for byte
    // the same.
    const QByteArray before = digest(source);
    const auto workbook = loadWorkbook(source, {}, {}, fake);
    expectSimpleCells(*workbook);

    QFile arguments(log);
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    const QStringList given = QString::fromUtf8(arguments.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(given.size(), 4);
    // The last logged argument is the file handed to the converter: it must not be the source
    // itself, and its folder must no longer exist once the load returns.
    const QString copy = given.last();
    EXPECT_NE(copy, source);
    EXPECT_TRUE(given.contains(QStringLiteral("--headless")));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(copy).path())) << "the temporary folder stays behind";
    EXPECT_EQ(digest(source), before);
    // The three files are the source, the script and its argument log.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3); // no lock or side file appeared
}

TEST(LibreOfficeFormats, WithoutLibreOfficeTheMessageNamesTheFormat)
{
    const LibreOffice none{QStringLiteral("")};
    // Returns the Failure's description, or "<opened>" when the load does not throw.
    const auto failure = [&](const QString& path) {
        try {
            loadWorkbook(path, {}, {}, none);
        } catch (const Failure& error) {
            return error.description();
        }
        return QStringLiteral("<opened>");
    };
    const QString slk = test::fixture(QStringLiteral("simple.slk"));
    EXPECT_EQ(failure(slk), QStringLiteral("Cannot open \"%1\": it is in the SYLK format, which Duolex opens through "
                                           "LibreOffice; install LibreOffice to compare it.").arg(slk));
    const QString xml = test::fixture(QStringLiteral("simple-2003.xml"));
    EXPECT_TRUE(failure(xml).contains(QStringLiteral("it is in the Excel 2003 XML spreadsheet format")));
}

TEST(LibreOfficeFormats, RealLibreOfficeConvertsOtherFormats)
{
    // The test is skipped when no LibreOffice program is found.
    if (LibreOffice().find().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    // Both fixtures hold the same cells: accented Latin text, the number 1234.5 and Greek text
    // must all come through the conversion.
    for (const char* name : {"simple-2003.xml", "simple.slk"}) {
        const auto workbook = loadWorkbook(test::fixture(QString::fromLatin1(name)));
        const auto text = [&](std::uint32_t row, std::uint32_t column) {
            return CompareCellText(workbook->value(workbook->sheet(0), row, column), test::englishTexts());
        };
        EXPECT_EQ(text(2, 1), QStringLiteral("Müller, Jörg")) << name;
        EXPECT_EQ(text(2, 2), QStringLiteral("1234.5")) << name;
        EXPECT_EQ(text(3, 1), QStringLiteral("Ελένη")) << name;
    }
}

} // namespace
} // namespace duolex
