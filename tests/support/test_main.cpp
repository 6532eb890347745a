#include <QCoreApplication>
#include <QLocale>
#include <gtest/gtest.h>

// Every test runs in the en_US locale (Qt's default locale, which comparisons
// read their requests in) unless it installs another, so that the expected
// texts do not depend on the machine.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
