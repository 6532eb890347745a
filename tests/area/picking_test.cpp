// What a picked address becomes in the area window's fields.
#include "area/area_addresses.h"
#include "area/picking.h"
#include "common/failure.h"

#include <gtest/gtest.h>

namespace duolex {
namespace {

std::string text(const QString& value) { return value.toStdString(); }

TEST(AreaAddresses, KeepTheRowsOrTheColumnsOfEachCorner)
{
    EXPECT_EQ(text(GetAddressRows(QStringLiteral("$A$1:$C$9"))), "$1:$9");
    EXPECT_EQ(text(GetAddressRows(QStringLiteral("$B$3"))), "$3");
    EXPECT_EQ(text(GetAddressRows(QStringLiteral("$2:$5"))), "$2:$5");
    EXPECT_EQ(text(GetAddressColumns(QStringLiteral("$A$1:$C$9"))), "$A:$C");
    EXPECT_EQ(text(GetAddressColumns(QStringLiteral("$B$3"))), "$B");
    EXPECT_EQ(text(GetAddressColumns(QStringLiteral("$AA:$AB"))), "$AA:$AB");
    // Read as addresses: relative ones alike; what is no address, or has
    // no rows (columns), fails, to the caller.
    EXPECT_EQ(text(GetAddressRows(QStringLiteral("a1"))), "$1");
    EXPECT_EQ(text(GetAddressColumns(QStringLiteral("A1:c9"))), "$A:$C");
    EXPECT_THROW(GetAddressRows(QString()), Failure);
    EXPECT_THROW(GetAddressRows(QStringLiteral("$A:$C")), Failure);
    EXPECT_THROW(GetAddressColumns(QStringLiteral("$2:$5")), Failure);
    EXPECT_THROW(GetAddressRows(QStringLiteral("$A$1:$B$2:$C$3")), Failure);
    EXPECT_THROW(GetAddressColumns(QStringLiteral("$A$1048577")), Failure);
}

TEST(Picking, RangeFieldAndBoundsByMode)
{
    const QString picked = QStringLiteral("$B$2:$D$10");
    EXPECT_EQ(text(pickedRangeText(AreaOption::Range, picked)), "$B$2:$D$10");
    EXPECT_EQ(text(pickedRangeText(AreaOption::Rows, picked)), "$B:$D");
    EXPECT_EQ(text(pickedRangeText(AreaOption::Columns, picked)), "$2:$10");

    // A span fills both fields, whichever button; a single row or column only
    // the button's own field.
    PickedBounds rows = pickedBounds(AreaOption::Rows, QStringLiteral("$A$4:$C$9"), false);
    EXPECT_EQ(rows.start, QStringLiteral("4"));
    EXPECT_EQ(rows.end, QStringLiteral("9"));
    rows = pickedBounds(AreaOption::Rows, QStringLiteral("$E$7"), false);
    EXPECT_FALSE(rows.start);
    EXPECT_EQ(rows.end, QStringLiteral("7"));
    rows = pickedBounds(AreaOption::Rows, QStringLiteral("$1048576:$1048576"), true);
    EXPECT_EQ(rows.start, QStringLiteral("1048576")); // a plain number, not 1.04858e+06

    PickedBounds columns = pickedBounds(AreaOption::Columns, QStringLiteral("$C$1:$E$1"), true);
    EXPECT_EQ(columns.start, QStringLiteral("C"));
    EXPECT_EQ(columns.end, QStringLiteral("E"));
    columns = pickedBounds(AreaOption::Columns, QStringLiteral("$AB$5"), true);
    EXPECT_EQ(columns.start, QStringLiteral("AB"));
    EXPECT_FALSE(columns.end);

    EXPECT_EQ(text(boundsDefault(QStringLiteral("1"), QString())), "$1:$1");
    EXPECT_EQ(text(boundsDefault(QStringLiteral("B"), QStringLiteral("F"))), "$B:$F");
}

TEST(Picking, ListsNameEveryColumnOrRowOfEveryArea)
{
    EXPECT_EQ(text(pickedList(AreaOption::Rows, QStringLiteral("$A$1:$C$1,$E$1"))), "A, B, C, E");
    EXPECT_EQ(text(pickedList(AreaOption::Rows, QStringLiteral("$B$2:$D$5,$F$7"))), "B, C, D, F");
    EXPECT_EQ(text(pickedList(AreaOption::Columns, QStringLiteral("$B$2:$D$5,$F$7"))), "2, 3, 4, 5, 7");
    EXPECT_EQ(text(pickedList(AreaOption::Rows, QStringLiteral("$Y:$AB"))), "Y, Z, AA, AB");
    // Neither sorted nor merged.
    EXPECT_EQ(text(pickedList(AreaOption::Columns, QStringLiteral("$A$3:$A$4,$B$2:$B$3"))), "3, 4, 2, 3");
    // Rows beyond 32767 are rows like any other.
    EXPECT_EQ(text(pickedList(AreaOption::Columns, QStringLiteral("$A$40000:$A$40001"))), "40000, 40001");
    // Nothing to list: a failure, which ends the picking silently.
    EXPECT_EQ(text(pickedList(AreaOption::Columns, QStringLiteral("a1"))), "1");
    EXPECT_THROW(pickedList(AreaOption::Columns, QString()), Failure);
    EXPECT_THROW(pickedList(AreaOption::Columns, QStringLiteral("$A:$B")), Failure); // whole columns have no rows
    EXPECT_THROW(pickedList(AreaOption::Columns, QStringLiteral("$A$5:$A$3")), Failure); // a run the wrong way round
    EXPECT_THROW(pickedList(AreaOption::Rows, QStringLiteral("$1:$3")), Failure); // whole rows have no column letters
}

} // namespace
} // namespace duolex
