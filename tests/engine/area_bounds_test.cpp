// How the narrowed modes read what the user typed: lists, spans, bounds, and
// the checks made before a run.
#include "common/failure.h"
#include "engine/area_bounds.h"
#include "engine/area_list.h"
#include "engine/comparison_plan.h"
#include "workbook/cell_reference.h"

#include <gtest/gtest.h>

namespace duolex {
namespace {

// Parses as columns; the label is the field name that error messages quote, as the messages test
// shows.
AreaList columns(const char* text)
{
    return AreaList::parse(QString::fromUtf8(text), AreaList::Kind::Columns, QStringLiteral("Identifying columns"));
}
AreaList rows(const char* text)
{
    return AreaList::parse(QString::fromUtf8(text), AreaList::Kind::Rows, QStringLiteral("Ignore rows"));
}

TEST(AreaList, ItemsAreWholeColumnsOrRowsInAnySeparatorAndCase)
{
    // "AB" is one column, 28, not A and B.
    const AreaList ab = columns("AB");
    EXPECT_TRUE(ab.contains(28));
    EXPECT_FALSE(ab.contains(1)); // A
    EXPECT_FALSE(ab.contains(2)); // B

    // Items may be split by ';', ',' or blanks, letters in any case, and a run such as d-F
    // includes both ends; xfd is the last column, 16384.
    const AreaList mixed = columns(" a;C  d-F,  xfd ");
    for (std::uint32_t c : {1u, 3u, 4u, 5u, 6u, 16384u})
        EXPECT_TRUE(mixed.contains(c)) << c;
    for (std::uint32_t c : {2u, 7u, 27u})
        EXPECT_FALSE(mixed.contains(c)) << c;
    // A run written backwards covers the same columns as written forwards.
    EXPECT_TRUE(columns("D-B").contains(3)); // a run read either way

    // "1" is row 1 alone; 10 and 11 are checked so that a prefix match would show.
    const AreaList one = rows("1");
    EXPECT_TRUE(one.contains(1));
    EXPECT_FALSE(one.contains(10));
    EXPECT_FALSE(one.contains(11));
    const AreaList runs = rows("2, 5-7;12");
    for (std::uint32_t r : {2u, 5u, 6u, 7u, 12u})
        EXPECT_TRUE(runs.contains(r)) << r;
    for (std::uint32_t r : {1u, 4u, 8u, 20u, 22u})
        EXPECT_FALSE(runs.contains(r)) << r;
    // An empty list, or one of separators only, parses to an empty list instead of failing.
    EXPECT_TRUE(rows("").isEmpty());
    EXPECT_TRUE(rows(" , ").isEmpty());
}

TEST(AreaList, TheFirstMemberNotLeftOutIsFoundRunByRun)
{
    // Overlapping, touching and unordered items are one list all the same.
    const AreaList keys = rows("20-30, 3, 25-40 41;1-2 1048576");
    for (std::uint32_t r : {1u, 2u, 3u, 20u, 30u, 40u, 41u, 1048576u})
        EXPECT_TRUE(keys.contains(r)) << r;
    for (std::uint32_t r : {4u, 19u, 42u, 1048575u})
        EXPECT_FALSE(keys.contains(r)) << r;

    const AreaList none = rows("");
    // firstFrom gives the first member at or after its first argument, not past its second and not
    // in the left-out list, or nullopt; from 4 that is 20, and with the bound at 19 nothing is
    // left.
    EXPECT_EQ(keys.firstFrom(1, 1048576, none), 1u);
    EXPECT_EQ(keys.firstFrom(4, 1048576, none), 20u);
    EXPECT_EQ(keys.firstFrom(4, 19, none), std::nullopt);
    // Members left out are passed over a run at a time, up to the bound.
    EXPECT_EQ(keys.firstFrom(1, 1048576, rows("1-3, 20-35")), 36u);
    EXPECT_EQ(keys.firstFrom(1, 35, rows("1-3, 20-35")), std::nullopt);
    // Leaving out every row but the last finds the lone member 1048576; leaving out all of them
    // finds nothing.
    EXPECT_EQ(keys.firstFrom(1, 1048576, rows("1-1048575")), 1048576u);
    EXPECT_EQ(keys.firstFrom(1, 1048576, rows("1-1048576")), std::nullopt);
    EXPECT_EQ(none.firstFrom(1, 1048576, none), std::nullopt);
}

TEST(AreaList, AnItemThatIsNeitherIsNamed)
{
    // Runs the parse and returns the Failure's description, or an empty string when nothing was
    // thrown.
    const auto message = [](const std::function<void()>& parse) {
        try {
            parse();
        } catch (const Failure& failure) {
            return failure.description();
        }
        return QString();
    };
    // The message quotes the field label and the whole input, then the item at fault and what a
    // column looks like.
    EXPECT_EQ(message([] { columns("A, 1"); }),
              QStringLiteral("Identifying columns \"A, 1\": \"1\" is not a column (column letters such as A or AB, or a run "
                             "such as B-D)"));
    // XFE lies past the last column and "B-" is a run with no end; both are refused as not a
    // column.
    EXPECT_TRUE(message([] { columns("XFE"); }).contains(QStringLiteral("\"XFE\" is not a column")));
    EXPECT_TRUE(message([] { columns("B-"); }).contains(QStringLiteral("\"B-\" is not a column")));
    EXPECT_TRUE(message([] { rows("A"); }).contains(QStringLiteral("Ignore rows \"A\": \"A\" is not a row")));
    // Rows start at 1, so 0 is refused, and so is a number too large for any row.
    EXPECT_TRUE(message([] { rows("0"); }).contains(QStringLiteral("\"0\" is not a row")));
    EXPECT_TRUE(message([] { rows("99999999999"); }).contains(QStringLiteral("is not a row")));
}

TEST(AreaBounds, SpansAndBounds)
{
    const auto span = [](AreaSpan s) { return std::pair(s.first, s.last); };
    // columnSpanOf takes the columns of a $-anchored range from whole columns or cell corners, in
    // any case and either order: $F:$A gives 1 to 6, and a lone $C gives 3 to 3.
    EXPECT_EQ(span(columnSpanOf(QStringLiteral("$A:$F"))), std::pair(1u, 6u));
    EXPECT_EQ(span(columnSpanOf(QStringLiteral("$B$2:$D$9"))), std::pair(2u, 4u));
    EXPECT_EQ(span(columnSpanOf(QStringLiteral("$c:$aa"))), std::pair(3u, 27u));
    EXPECT_EQ(span(columnSpanOf(QStringLiteral("$C"))), std::pair(3u, 3u));
    EXPECT_EQ(span(columnSpanOf(QStringLiteral("$F:$A"))), std::pair(1u, 6u));
    EXPECT_EQ(span(rowSpanOf(QStringLiteral("$1:$20"))), std::pair(1u, 20u));
    EXPECT_EQ(span(rowSpanOf(QStringLiteral("$40000:$65536"))), std::pair(40000u, 65536u));
    // The $ signs are required, a row in a column span is refused, and so is empty text; rowSpanOf
    // refuses cell corners and rows past 1048576.
    EXPECT_THROW(columnSpanOf(QStringLiteral("A:F")), Failure);
    EXPECT_THROW(columnSpanOf(QStringLiteral("$A:$1")), Failure);
    EXPECT_THROW(columnSpanOf(QString()), Failure);
    EXPECT_THROW(rowSpanOf(QStringLiteral("$A$1:$F$20")), Failure);
    EXPECT_THROW(rowSpanOf(QStringLiteral("$1:$1048577")), Failure);

    // A typed bound may have blanks around it; zero or trailing letters raise Failure, and a
    // column bound must be letters alone.
    EXPECT_EQ(rowBoundOf(QStringLiteral(" 40000 "), QStringLiteral("Start row")), 40000u);
    EXPECT_THROW(rowBoundOf(QStringLiteral("0"), QStringLiteral("Start row")), Failure);
    EXPECT_THROW(rowBoundOf(QStringLiteral("5x"), QStringLiteral("Start row")), Failure);
    EXPECT_EQ(columnBoundOf(QStringLiteral("ab"), QStringLiteral("Start column")), 28u);
    EXPECT_THROW(columnBoundOf(QStringLiteral("A1"), QStringLiteral("Start column")), Failure);
}

TEST(RequestChecks, BoundsAndTheStartField)
{
    // Every number a user types is read alike: blanks around a whole number.
    EXPECT_EQ(parseWholeNumber(u" 7 ", 10), 7u);
    EXPECT_EQ(parseWholeNumber(u"007", 10), 7u);
    for (const char16_t* notOne : {u"1.5", u"1e3", u"+7", u"-1", u"0", u"11", u"", u"7 rows"})
        EXPECT_EQ(parseWholeNumber(notOne, 10), 0u) << QString::fromUtf16(notOne).toStdString();

    // An empty start field is a problem in Rows mode; blanks around a number are not.
    EXPECT_TRUE(startFieldProblem(CompareMode::Rows, QString()));
    EXPECT_FALSE(startFieldProblem(CompareMode::Rows, QStringLiteral(" 7 ")));
    // What the start field takes is what the comparison reads as a row.
    EXPECT_TRUE(startFieldProblem(CompareMode::Rows, QStringLiteral("1.5")));
    EXPECT_TRUE(startFieldProblem(CompareMode::Rows, QStringLiteral("1e3")));
    // In Columns mode the start field takes letters, so "A" passes there, but in Rows mode it
    // gives the numeric-value problem with both strings as shown.
    EXPECT_FALSE(startFieldProblem(CompareMode::Columns, QStringLiteral("A")));
    EXPECT_EQ(startFieldProblem(CompareMode::Rows, QStringLiteral("A")),
              (RequestProblem{QStringLiteral("Please input numeric value"), QStringLiteral("Non Numeric Value")}));

    // In Rows mode StartColumn and EndColumn hold row numbers: 5 to 3 is refused, while 5 to 5
    // passes.
    ComparisonRequest request;
    request.Mode = CompareMode::Rows;
    request.StartColumn = QStringLiteral("5");
    request.EndColumn = QStringLiteral("3");
    EXPECT_EQ(boundsProblem(request), (RequestProblem{QStringLiteral("Start row must not be greater than end row."),
                                                      QStringLiteral("Invalid Range")}));
    request.EndColumn = QStringLiteral("5");
    EXPECT_FALSE(boundsProblem(request));
    request.EndColumn.clear(); // no end: no check
    EXPECT_FALSE(boundsProblem(request));

    request.Mode = CompareMode::Columns;
    request.StartColumn = QStringLiteral("C");
    request.EndColumn = QStringLiteral("A");
    EXPECT_EQ(boundsProblem(request)->text, QStringLiteral("Start column must not be greater than end column."));
    request.StartColumn = QStringLiteral("Z");
    // Columns compare by position, not as text: Z (26) comes before AA (27), though "Z" sorts
    // after "AA".
    request.EndColumn = QStringLiteral("AA");
    EXPECT_FALSE(boundsProblem(request));
    // Range mode makes no start-before-end check, so Z to A passes.
    request.Mode = CompareMode::Range;
    request.EndColumn = QStringLiteral("A");
    EXPECT_FALSE(boundsProblem(request));
}

} // namespace
} // namespace duolex
