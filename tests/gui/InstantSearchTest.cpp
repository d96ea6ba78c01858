// Search as you type in the real window: keys typed into the query box one by one, the result
// list following them over the resident copy of a database, typing again stopping the search of
// the earlier text, Enter and the button still searching once, and the switch and the content
// filter holding typing back.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "app/InstantSearch.h"
#include "app/MarlApp.h"
#include "app/PanelText.h"
#include "ui/Widgets.h"
#include "core/Format.h"
#include "app/ResidentCopies.h"
#include "app/SearchDbListModel.h"
#include "app/SearchRunController.h"
#include "app/SearchTab.h"
#include "app/TMarlMain.h"
#include "core/RunState.h"
#include "search/ResultRecord.h"
#include "settings/SettingsFile.h"
#include "views/ResultListModel.h"

namespace marl {
namespace {

using test::CatalogueText;
using test::TestDb;
using test::WriteText;

// More entries than the window searches on its own thread, so that the search runs on a thread
// of its own as it does for real databases.
constexpr int kEntries = 70000;
const char* kBig = "bigbigbigbigb";
const char* kDamaged = "damageddamage";

std::string EntryName(int i) {
    return i % 7 == 0 ? "Report" + std::to_string(i) + ".pdf" : "file" + std::to_string(i) + ".txt";
}

class InstantSearchTest : public test::ProgramFolderTest {
protected:
    // A big database and, when asked, a second one whose copy cannot be made (one line has four
    // fields; no query below finds it), so that it is always searched from its files.
    void Start(bool withDamaged = false) {
        const std::string db = Folder + "databases/";
        std::vector<TestDb> dbs = {{.Name = "Big", .TotalItems = std::to_string(kEntries), .Active = true,
                                      .RealName = kBig}};
        std::string prt, dbt = ";Databases - NOT EDIT - v.2020\n";
        for (int f = 0; f < 10; ++f) prt += std::to_string(f) + "[///]/data/d" + std::to_string(f) + "/\n";
        for (int i = 0; i < kEntries; ++i) {
            dbt += std::to_string(i % 10) + "[///]" + EntryName(i) + "[///]a[///]" + std::to_string(i) +
                   "[///]1600000000\n";
        }
        WriteText(db + kBig + ".prt", prt);
        WriteText(db + kBig + ".dbt", dbt);
        if (withDamaged) {
            dbs.push_back({.Name = "Damaged", .TotalItems = "3", .Active = true, .RealName = kDamaged});
            WriteText(db + kDamaged + ".prt", "0[///]/old/\n");
            WriteText(db + kDamaged + ".dbt", ";Databases - NOT EDIT - v.2020\n0[///]Report9.doc[///]a[///]1[///]5\n"
                                              "0[///]zzz[///]a[///]1\n0[///]file7.txt[///]a[///]1[///]5\n");
        }
        WriteText(db + "Databases.ini", CatalogueText(dbs));
        WriteText(Folder + "marl.ini", "00000700:tt\n");  // both ticked in the search list
        m_app = std::make_unique<MarlApp>(Folder);
        Main().show();
        QObject::connect(Main().SearchRuns, &SearchRunController::Started, [this] { ++m_started; });
        // The copy of the big database is read in the background after start-up.
        ASSERT_TRUE(QTest::qWaitFor([this] { return Main().SearchRuns->Copies->Current(kBig) != nullptr; }, 20000));
        EXPECT_EQ(Main().SearchRuns->Copies->Current(kDamaged), nullptr);
    }
    TMarlMain& Main() { return m_app->Main(); }
    SearchTab& Tab() { return *Main().Search; }
    QComboBox* Box() { return Tab().ComboTypeYourSearch; }

    // What a person does before typing: click into the box and select what it holds.
    void ClearBox() {
        QTest::mouseClick(Box()->lineEdit(), Qt::LeftButton);
        QTest::keyClick(Box(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Box(), Qt::Key_Backspace);
    }
    // One key event per character.
    void TypeKeys(const std::string& text) {
        for (char c : text) QTest::keyClick(Box(), c);
    }
    // The names the search of `text` (Full mode) must list from the big database, sorted.
    static std::vector<std::string> Expected(const std::string& text) {
        std::vector<std::string> names;
        auto lower = [](std::string s) {
            for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return s;
        };
        for (int i = 0; i < kEntries; ++i) {
            if (lower(EntryName(i)).find(lower(text)) != std::string::npos) names.push_back(EntryName(i));
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> ShownNames() {
        std::vector<std::string> names;
        for (const ResultRecord& row : Tab().ResultModel->Rows()) names.push_back(row.Name);
        std::sort(names.begin(), names.end());
        return names;
    }
    // Waits for the list to show `names` (sorted).
    void ExpectShown(const std::vector<std::string>& names) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return ShownNames() == names; }, 5000));
        EXPECT_EQ(ShownNames().size(), names.size());
    }
    // Waits until no search runs and no pause is pending, then a little more.
    void Settle() {
        EXPECT_TRUE(QTest::qWaitFor([] { return !AppRunState().SearchingActive; }, 10000));
        QTest::qWait(InstantSearch::kPauseMs * 3);
        EXPECT_TRUE(QTest::qWaitFor([] { return !AppRunState().SearchingActive; }, 10000));
    }

    std::unique_ptr<MarlApp> m_app;
    int m_started = 0;
};

TEST_F(InstantSearchTest, TheListFollowsTheQueryBoxKeyByKey) {
    Start();
    EXPECT_TRUE(Tab().CheckInstant->isChecked());  // on by default
    ClearBox();
    Settle();
    const int before = m_started;
    TypeKeys("rep");
    EXPECT_EQ(m_started, before);  // nothing before the pause
    ExpectShown(Expected("rep"));
    Settle();
    EXPECT_EQ(m_started, before + 1);
    EXPECT_EQ(Tab().PanelFoundFiles->text().toStdString(), " Found: " + FormatCount(static_cast<std::int64_t>(Expected("rep").size())));

    // Keys typed faster than the pause make one search, of the text as it ends.
    TypeKeys("ort12");
    ExpectShown(Expected("report12"));
    Settle();
    EXPECT_EQ(m_started, before + 2);
    EXPECT_LT(Expected("report12").size(), Expected("rep").size());

    // Backspace is an edit too: the list widens again.
    QTest::keyClick(Box(), Qt::Key_Backspace);
    ExpectShown(Expected("report1"));
    Settle();
    EXPECT_EQ(m_started, before + 3);
    EXPECT_EQ(Tab().SearchDbModel->Rows()[0].Status, "Finish");
}

// A key typed while a search runs stops it; the search of the new text follows the pause. The
// second database has no resident copy, so the search reads the files on the window's thread and
// processes events as it starts: the key arrives there.
TEST_F(InstantSearchTest, TypingAgainStopsTheRunningSearch) {
    Start(true);
    ClearBox();
    Settle();
    bool typed = false;
    QMetaObject::Connection once = QObject::connect(Main().SearchRuns, &SearchRunController::Started, [&] {
        QTimer::singleShot(0, [&] {
            if (typed || !AppRunState().SearchingActive) return;
            typed = true;
            QTest::keyClick(Box(), '9');  // the search of "file" is still running
            EXPECT_FALSE(AppRunState().SearchingActive);
        });
    });
    TypeKeys("file");
    ASSERT_TRUE(QTest::qWaitFor([&] { return typed; }, 5000));
    QObject::disconnect(once);
    Settle();
    std::vector<std::string> expected = Expected("file9");
    EXPECT_EQ(ShownNames(), expected);  // only the big database has such names
    EXPECT_EQ(Box()->currentText().toStdString(), "file9");
}

TEST_F(InstantSearchTest, EnterAndTheButtonStillSearchOnce) {
    Start();
    ClearBox();
    Settle();
    int started = m_started;
    // Enter before the pause is over: one search, now.
    TypeKeys("file12");
    QTest::keyClick(Box(), Qt::Key_Return);
    ExpectShown(Expected("file12"));
    Settle();
    EXPECT_EQ(m_started, started + 1);

    // Enter once more searches again instead of stopping anything.
    QTest::keyClick(Box(), Qt::Key_Return);
    Settle();
    EXPECT_EQ(m_started, started + 2);
    EXPECT_EQ(ShownNames(), Expected("file12"));

    // The button as well.
    QTest::mouseClick(Tab().BitBtnSearch, Qt::LeftButton);
    Settle();
    EXPECT_EQ(m_started, started + 3);
    EXPECT_EQ(ShownNames(), Expected("file12"));
}

TEST_F(InstantSearchTest, TheSwitchAndTheContentFilterHoldTypingBack) {
    Start();
    ClearBox();
    Settle();
    const int started = m_started;
    // The content filter reads files: it waits for Enter or the button.
    QTest::mouseClick(Tab().CheckText, Qt::LeftButton, {}, QPoint(6, Tab().CheckText->height() / 2));
    ASSERT_TRUE(Tab().CheckText->isChecked());
    TypeKeys("report");
    Settle();
    EXPECT_EQ(m_started, started);
    QTest::mouseClick(Tab().CheckText, Qt::LeftButton, {}, QPoint(6, Tab().CheckText->height() / 2));
    ASSERT_FALSE(Tab().CheckText->isChecked());

    // The switch off: typing searches nothing, Enter does.
    QTest::mouseClick(Tab().CheckInstant, Qt::LeftButton, {}, QPoint(6, Tab().CheckInstant->height() / 2));
    ASSERT_FALSE(Tab().CheckInstant->isChecked());
    TypeKeys("1");
    Settle();
    EXPECT_EQ(m_started, started);
    QTest::keyClick(Box(), Qt::Key_Return);
    ExpectShown(Expected("report1"));
    EXPECT_EQ(m_started, started + 1);

    // The switch is kept in marl.ini.
    Main().close();
    EXPECT_EQ(ReadIni(Folder + "marl.ini").SearchAsYouType, false);
}

}  // namespace
}  // namespace marl
