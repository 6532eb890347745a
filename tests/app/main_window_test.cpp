// The main window driven through its controls, headless.
#include "app/main_window.h"
#include "app/settings_store.h"
#include "support/test_support.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace duolex {
namespace {

TEST(MainWindow, PathsAreStoredAndCheckedBeforeAComparison)
{
    test::RecordingNotifier notices;
    SaveSetting(setting::kShowAgain, QStringLiteral("1"));
    SaveSetting(setting::kExcelFile, QString()); // an empty text is a stored value
    {
        MainWindow window;
        window.Form_Load(0);
        EXPECT_EQ(window.Text1->text(), QString());
        EXPECT_TRUE(window.Text2->text().endsWith(QStringLiteral("Book2.xls")));
        window.PushButton5->click();
        ASSERT_EQ(notices.notices.size(), 1u);
        EXPECT_EQ(notices.notices[0].text, QStringLiteral("File does not exist."));
        window.chkNext->click();
        EXPECT_EQ(notices.notices.back().text, QStringLiteral("Please select valid File #1."));

        window.PushButton3->click();
        EXPECT_TRUE(window.Text1->text().endsWith(QStringLiteral("Samples/sample1.xls")));
        EXPECT_EQ(GetSetting(setting::kCompareWith, {}), window.Text2->text());
        window.PushButton2->click();
        EXPECT_EQ(GetSetting(setting::kExcelFile, QStringLiteral("absent")), QString());
    }
}

} // namespace
} // namespace duolex
