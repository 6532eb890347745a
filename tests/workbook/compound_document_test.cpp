// The container of .xls files: its directory is checked before libgsf walks
// it, its stream names are matched as the format has them, and the messages
// of a damaged container are our own.
#include "engine/cell_text.h"
#include "support/biff_builder.h"
#include "support/test_support.h"
#include "workbook/workbook_loader.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace duolex {
namespace {

using namespace test;

std::string expected(const QString& path, const QString& problem)
{
    return QStringLiteral("Cannot open \"%1\": %2.").arg(QDir::toNativeSeparators(path), problem).toStdString();
}

TEST(CompoundDocument, DirectoriesNoRealWorkbookHasAreRefusedBeforeTheyAreWalked)
{
    QTemporaryDir dir;
    const QString deep = QStringLiteral("its container chains more than 1,000 entries one behind another, as no real "
                                        "workbook does");
    // Walked one stack frame per link, 60,000 storages each inside the one
    // before ended the process.
    const QString nested = writeShapedDirectory(dir.path(), QStringLiteral("nested.xls"), 60000, DirectoryShape::Nested);
    EXPECT_EQ(openFailure(nested).toStdString(), expected(nested, deep));
    const QString chain = writeShapedDirectory(dir.path(), QStringLiteral("chain.xls"), 1500, DirectoryShape::Siblings);
    EXPECT_EQ(openFailure(chain).toStdString(), expected(chain, deep));
    // Kept in sorted lists, 20,000 streams in one storage took seconds.
    const QString wide = writeShapedDirectory(dir.path(), QStringLiteral("wide.xls"), 20000, DirectoryShape::Balanced);
    EXPECT_EQ(openFailure(wide).toStdString(),
              expected(wide, QStringLiteral("its container lists more than 10,000 entries, far more than a real workbook has")));

    // Real shapes pass on to the reader, which finds no workbook in them.
    for (const auto& [name, count, shape] : {std::tuple{"few.xls", 900, DirectoryShape::Nested},
                                             std::tuple{"many.xls", 5000, DirectoryShape::Balanced}}) {
        const QString path = writeShapedDirectory(dir.path(), QString::fromLatin1(name), count, shape);
        EXPECT_EQ(openFailure(path).toStdString(), expected(path, QStringLiteral("it is an Office document, but not a workbook"))) << name;
    }
}

TEST(CompoundDocument, StreamNamesMatchWhateverTheirCase)
{
    // A file kept readable for Excel 5 holds both streams; Excel 97 and later
    // read the newer one, whatever the case of its name.
    BiffBuilder biff8;
    biff8.biff8Globals().boundSheet(QByteArray(1, '\x05') + QByteArray(1, '\0') + "Sheet").record(0x000A, {});
    biff8.sheetStartsHere(0).record(0x0809, bof(0x0600, 0x0010)).record(0x0204, cellHead(0, 0) + biff8Text(u"Ω new"_qs));
    biff8.record(0x000A, {});
    BiffBuilder biff5;
    biff5.record(0x0809, bof(0x0500, 0x0005));
    for (int i = 0; i < 16; ++i)
        biff5.record(0x00E0, QByteArray(16, '\0'));
    biff5.boundSheet(QByteArray(1, '\x05') + "Sheet").record(0x000A, {});
    biff5.sheetStartsHere(0).record(0x0809, bof(0x0500, 0x0010)).record(0x0204, cellHead(0, 0) + u16(5) + "? old");
    biff5.record(0x000A, {});

    QTemporaryDir dir;
    for (const char* name : {"WorkBook", "WORKBOOK", "workbook"}) {
        const QString path = writeCompoundFile(dir.path(), QStringLiteral("both-%1.xls").arg(QLatin1String(name)),
                                               {{"Book", biff5.stream()}, {name, biff8.stream()}});
        const auto workbook = loadWorkbook(path);
        EXPECT_EQ(CompareCellText(workbook->value(workbook->sheet(0), 1, 1), test::englishTexts()), u"Ω new"_qs) << name;
    }
    const QString old = writeCompoundFile(dir.path(), QStringLiteral("old.xls"), "BOOK", biff5.stream());
    const auto workbook = loadWorkbook(old);
    EXPECT_EQ(CompareCellText(workbook->value(workbook->sheet(0), 1, 1), test::englishTexts()), u"? old"_qs);
}

TEST(CompoundDocument, ADamagedContainerIsReportedByUsAlone)
{
    // libgsf warns on standard error about what it finds; the user reads our
    // message, naming the file, and nothing else.
    const QString damaged = fixture(QStringLiteral("fuzz-findings/xls-damaged-directory.xls"));
    testing::internal::CaptureStderr();
    const QString message = openFailure(damaged);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot open \"%1\": ").arg(damaged))) << message.toStdString();
    EXPECT_EQ(printed, "");
}

} // namespace
} // namespace duolex
