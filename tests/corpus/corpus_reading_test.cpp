// How corpus_check reads a self-comparison's outcome and LibreOffice's
// reading of a workbook against ours.
#include "corpus/cell_comparison.h"
#include "corpus/formula_cells.h"
#include "corpus/self_comparison.h"
#include "common/failure.h"
#include "support/test_support.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace duolex::corpus {
namespace {

// Builds the outcome of a child that exited normally with the given status and captured output;
// the signal field keeps its default, so only the signalled case below sets it.
ChildOutcome exited(int code, const char* out, const char* err)
{
    ChildOutcome outcome;
    outcome.ending = ChildEnding::Exited;
    outcome.exitCode = code;
    outcome.out = out;
    outcome.err = err;
    return outcome;
}

TEST(SelfComparison, TellsOpenedRefusedCrashedAndHungApart)
{
    // The refusal message checked below must quote this path exactly as given, space included.
    const QString file = QStringLiteral("/data/a b.xlsx");
    // The hung message checked below names 30 s while the timed-out outcome carries no time of its
    // own, so that figure comes from what these default bounds hold.
    const ChildBounds bounds;
    const auto judge = [&](const ChildOutcome& outcome) { return judgeSelfComparison(outcome, file, bounds); };

    // Exit 0 with the summary line is Equal even though stderr carries a note; the reading time is
    // taken from the timing line on stderr, "0.250 s" giving 0.25, while the other times go
    // unchecked.
    const SelfComparison equal =
        judge(exited(0, "0 differences: 0 different, 0 missing\n",
                     "duolex-diff: note: a sheet has no counterpart\nreading 0.250 s, comparing 0.1 s, writing 0 s\n"));
    EXPECT_EQ(equal.verdict, Verdict::Equal);
    EXPECT_DOUBLE_EQ(equal.readingSeconds, 0.25);

    // Exit 1 with the summary line is a real self-difference, and the leading count of "3
    // differences" becomes differences.
    const SelfComparison different = judge(exited(1, "3 differences: 1 different, 2 missing\n", ""));
    EXPECT_EQ(different.verdict, Verdict::SelfDifferent);
    EXPECT_EQ(different.differences, 3);
    // Status 1 without the tool's summary is not a comparison's result (a
    // sanitizer's report exits with 1 too).
    EXPECT_EQ(judge(exited(1, "", "==1==ERROR: AddressSanitizer: heap-buffer-overflow\n")).verdict, Verdict::Crashed);

    // The refusal is the first error line, notes left out; it must name the file.
    const SelfComparison refused = judge(
        exited(2, "", "duolex-diff: note: something\nduolex-diff: Cannot open \"/data/a b.xlsx\": it is damaged.\n"));
    // The tool's "duolex-diff: " prefix is stripped, leaving only the text that quotes the path.
    EXPECT_EQ(refused.verdict, Verdict::Refused);
    EXPECT_EQ(refused.message, QStringLiteral("Cannot open \"/data/a b.xlsx\": it is damaged."));
    // An error line that does not contain the file's path is still a refusal, but an unnamed one,
    // with its text kept as the message.
    const SelfComparison unnamed = judge(exited(2, "", "duolex-diff: std::bad_alloc\n"));
    EXPECT_EQ(unnamed.verdict, Verdict::RefusedUnnamed);
    EXPECT_EQ(unnamed.message, QStringLiteral("std::bad_alloc"));
    // Exit 2 with nothing at all on stderr also lands on RefusedUnnamed, never on Refused.
    EXPECT_EQ(judge(exited(2, "", "")).verdict, Verdict::RefusedUnnamed);

    // A child killed by signal 6, with stderr text; the message must carry both the signal number
    // and that text.
    ChildOutcome signalled;
    signalled.ending = ChildEnding::Signalled;
    signalled.signal = 6;
    signalled.err = "terminate called after throwing an instance of 'std::bad_alloc'\n";
    const SelfComparison crashed = judge(signalled);
    EXPECT_EQ(crashed.verdict, Verdict::Crashed);
    EXPECT_TRUE(crashed.message.contains(QStringLiteral("signal 6"))) << crashed.message.toStdString();
    EXPECT_TRUE(crashed.message.contains(QStringLiteral("bad_alloc"))) << crashed.message.toStdString();
    // An ordinary exit whose status is none of the three seen above still counts as a crash, not
    // as a refusal or a difference.
    EXPECT_EQ(judge(exited(134, "", "")).verdict, Verdict::Crashed);

    // The timed-out outcome carries no output, so its message can only be built from the bounds.
    ChildOutcome timedOut;
    timedOut.ending = ChildEnding::TimedOut;
    EXPECT_EQ(judge(timedOut).verdict, Verdict::Hung);
    EXPECT_EQ(judge(timedOut).message, QStringLiteral("still running after 30 s"));

    // Sound verdicts are those a corpus run accepts: a file equal to itself, or one refused by a
    // message naming it; the four listed below are not.
    EXPECT_TRUE(isSound(Verdict::Equal));
    EXPECT_TRUE(isSound(Verdict::Refused));
    for (Verdict verdict : {Verdict::SelfDifferent, Verdict::RefusedUnnamed, Verdict::Crashed, Verdict::Hung})
        EXPECT_FALSE(isSound(verdict)) << verdictName(verdict).toStdString();
}

// Wraps the text in an in-memory read-only device so parseCellDump can read it like any other
// QIODevice.
CellDump parse(const QByteArray& text)
{
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    return parseCellDump(buffer);
}

TEST(CellComparison, ParsesTheDumpWhateverTheSheetsAreNamed)
{
    // Each "# sheet N" header opens a sheet whose name is taken from between the outer quotes as
    // is, backslashes kept; a cell line is the sheet name, '!', the address, then tab-separated
    // kind and text. The first name holds a '!', a tab and quotes, so splitting at the first '!'
    // or tab would cut it wrong.
    const CellDump dump = parse("# sheet 1 \"Data!\t\\\"x\\\"\"\n"
                                "Data!\t\\\"x\\\"!A1\ttext\ta\\tb\n"
                                "Data!\t\\\"x\\\"!B2\tnumber\t2.5\n"
                                "# sheet 2 \"Chart\" (no cells)\n"
                                "# sheet 3 \"Üñï\"\n"
                                "Üñï!C3\tdate\t11/7/2013\n");
    ASSERT_EQ(dump.size(), 3u);
    EXPECT_EQ(dump[0].name, QStringLiteral("Data!\t\\\"x\\\""));
    ASSERT_EQ(dump[0].order, (std::vector<QString>{QStringLiteral("A1"), QStringLiteral("B2")}));
    // The text keeps its backslash and 't' as two characters: the dump's escapes are not undone.
    EXPECT_EQ(dump[0].cells[QStringLiteral("A1")].text, QStringLiteral("a\\tb"));
    EXPECT_EQ(dump[0].cells[QStringLiteral("B2")].kind, QStringLiteral("number"));
    // A header ending in "(no cells)" still makes a sheet, empty, and the suffix is not part of
    // its name.
    EXPECT_EQ(dump[1].name, QStringLiteral("Chart"));
    EXPECT_TRUE(dump[1].cells.isEmpty());
    // The cell is found under its own sheet even though that sheet's name is not ASCII.
    EXPECT_EQ(dump[2].cells[QStringLiteral("C3")].text, QStringLiteral("11/7/2013"));
}

TEST(CellComparison, NamesTheCauseOfEachDifference)
{
    // An empty kind stands for a cell absent on that side, passed to classifyCell as a null
    // pointer; formula says whether the address is a formula cell.
    const auto cause = [](DumpCell ours, DumpCell theirs, bool formula = false) {
        return classifyCell(ours.kind.isEmpty() ? nullptr : &ours, theirs.kind.isEmpty() ? nullptr : &theirs, formula);
    };
    const auto cell = [](const char* kind, const char* text) {
        return DumpCell{QString::fromLatin1(kind), QString::fromUtf8(text)};
    };
    // LibreOffice's own: days before 1 March 1900, 15 digits, recalculation.
    EXPECT_EQ(cause(cell("date", "1/1/1900"), cell("date", "12/31/1899")), Cause::DateBefore1900March);
    EXPECT_EQ(cause(cell("date", "2/29/1900 6:00:00 AM"), cell("date", "2/28/1900 6:00:00 AM")),
              Cause::DateBefore1900March);
    // Off by the same one day but past the cutoff, this is an ordinary date difference; in the
    // next case, a time of day present on one side only makes it ordinary too.
    EXPECT_EQ(cause(cell("date", "3/2/1900"), cell("date", "3/1/1900")), Cause::DateDiffers);
    EXPECT_EQ(cause(cell("date", "1/1/1900 6:00:00 AM"), cell("date", "12/31/1899")), Cause::DateDiffers);
    // Numbers differing only in the fifteenth significant digit are LibreOffice's own, in plain or
    // exponent form; the pair two lines down differs at the fourteenth digit and is a real number
    // difference.
    EXPECT_EQ(cause(cell("number", "0.123456789012346"), cell("number", "0.123456789012345")), Cause::FifteenDigits);
    EXPECT_EQ(cause(cell("number", "1.00000000000001E+20"), cell("number", "1E+20")), Cause::FifteenDigits);
    EXPECT_EQ(cause(cell("number", "0.12345678901235"), cell("number", "0.1234567890123")), Cause::NumberDiffers);
    // With the formula flag, LibreOffice showing an error against our number is put down to the
    // formula, and a changed number to recalculation.
    EXPECT_EQ(cause(cell("number", "1"), cell("error", "#NAME?"), true), Cause::FormulaError);
    EXPECT_EQ(cause(cell("number", "45000"), cell("number", "46000"), true), Cause::FormulaRecalculated);
    // A value missing on our side at a formula cell is told apart from the plain missing cell
    // further down (OnlyLibreOffice).
    EXPECT_EQ(cause(cell("", ""), cell("number", "3"), true), Cause::FormulaNotCached);
    // Questions about our reading.
    EXPECT_EQ(cause(cell("number", "3"), cell("", "")), Cause::OnlyOurs);
    EXPECT_EQ(cause(cell("", ""), cell("text", "x")), Cause::OnlyLibreOffice);
    EXPECT_EQ(cause(cell("boolean", "True"), cell("number", "1")), Cause::Boolean);
    // A line break written as an escaped \r\n against \n, and a no-break space against a plain
    // one, count as whitespace differences only.
    EXPECT_EQ(cause(cell("text", "a\\r\\nb"), cell("text", "a\\nb")), Cause::TextWhitespace);
    EXPECT_EQ(cause(cell("text", "a\u00A0b"), cell("text", "a b")), Cause::TextWhitespace);
    EXPECT_EQ(cause(cell("error", "#N/A"), cell("text", "x")), Cause::ErrorValue);
    // Pairs of different kinds are named by the kinds involved; two texts with different letters
    // are plain TextDiffers.
    EXPECT_EQ(cause(cell("date", "1/2/1900"), cell("number", "2")), Cause::DateOrNumber);
    EXPECT_EQ(cause(cell("text", "12"), cell("number", "12.5")), Cause::NumberOrText);
    EXPECT_EQ(cause(cell("text", "abc"), cell("text", "abd")), Cause::TextDiffers);

    // Every cause allCauses lists must have a non-empty key.
    for (Cause c : allCauses())
        EXPECT_STRNE(causeInfo(c).key, "") << int(c);
    // The libreOfficesOwn flag splits the causes into the two groups set out above.
    EXPECT_TRUE(causeInfo(Cause::FifteenDigits).libreOfficesOwn);
    EXPECT_FALSE(causeInfo(Cause::OnlyOurs).libreOfficesOwn);
}

TEST(CellComparison, PairsSheetsByPositionAndListsOnlyWhatReadsDifferently)
{
    // Sheets are paired by position, so "One" meets "Uno", and the name difference is one
    // SheetName entry carrying LibreOffice's name.
    const CellDump ours = parse("# sheet 1 \"One\"\nOne!A1\ttext\tsame\nOne!B1\tnumber\t1\nOne!C1\ttext\t\n"
                                "# sheet 2 \"Two\"\nTwo!A1\ttext\tonly here\n");
    const CellDump theirs = parse("# sheet 1 \"Uno\"\nUno!A1\ttext\tsame\nUno!B1\tnumber\t2\nUno!D4\tnumber\t4\n");
    // Formula sets are indexed by sheet position: only the first sheet's D4 is a formula cell, so
    // D4 being only in LibreOffice's dump is FormulaNotCached rather than OnlyLibreOffice.
    const std::vector<QSet<QString>> formulas = {{QStringLiteral("D4")}};
    const std::vector<CellDifference> differences = compareDumps(ours, theirs, formulas);
    // Five entries: the sheet name, B1, D4, the unpartnered second sheet and that sheet's A1; the
    // first sheet's A1 matches and C1 is empty on both sides.
    ASSERT_EQ(differences.size(), 5u);
    EXPECT_EQ(differences[0].cause, Cause::SheetName);
    EXPECT_EQ(differences[0].libreOffice.text, QStringLiteral("Uno"));
    EXPECT_EQ(differences[1].cell, QStringLiteral("B1"));
    EXPECT_EQ(differences[1].cause, Cause::NumberDiffers);
    // C1's empty text is an empty cell, as the comparison sees it.
    EXPECT_EQ(differences[2].cell, QStringLiteral("D4"));
    EXPECT_EQ(differences[2].cause, Cause::FormulaNotCached);
    // A sheet with no partner gives one entry without a cell, then one entry for each of its
    // cells, here A1 with our text.
    EXPECT_EQ(differences[3].cause, Cause::SheetMissingInLibreOffice);
    EXPECT_TRUE(differences[3].cell.isEmpty());
    EXPECT_EQ(differences[4].cell, QStringLiteral("A1"));
    EXPECT_EQ(differences[4].ours.text, QStringLiteral("only here"));
    // A dump compared with itself gives nothing; a formula list shorter than the number of sheets,
    // even empty, is accepted, as the call above with one set for two sheets also shows.
    EXPECT_TRUE(compareDumps(ours, ours, {}).empty());
}

TEST(FormulaCells, ListsTheFormulaCellsOfEachSheetInWorkbookOrder)
{
    // values.xlsx gives four sets, one per sheet in workbook order; a sheet with no formulas keeps
    // its place with an empty set.
    const auto sheets = formulaCells(test::fixture(QStringLiteral("values.xlsx")));
    ASSERT_EQ(sheets.size(), 4u);
    EXPECT_EQ(sheets[0], (QSet<QString>{QStringLiteral("B11"), QStringLiteral("B12"), QStringLiteral("B13"),
                                        QStringLiteral("B19"), QStringLiteral("B20")}));
    EXPECT_EQ(sheets[1], QSet<QString>{QStringLiteral("D7")});
    EXPECT_TRUE(sheets[2].isEmpty());
    // A CSV file is not something formulaCells reads, and it raises Failure.
    EXPECT_THROW(formulaCells(test::fixture(QStringLiteral("simple.csv"))), Failure);
}

} // namespace
} // namespace duolex::corpus
