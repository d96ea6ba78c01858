// The controls of the main window as a user meets them: the help bar texts on hover and on
// tab changes, the filter switches, the size fields' key filter and the resize rules.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "GuiTestSupport.h"
#include "app/HelpBar.h"
#include "app/IndexTab.h"
#include "ui/ListView.h"
#include "app/MarlApp.h"
#include "app/SearchTab.h"
#include "ui/Widgets.h"

namespace marl {
namespace {

// Fixture for the main-window control tests: each test gets a fresh MarlApp built over the program
// folder the base fixture prepares, and only the resize test shows the window.
class WindowControlsTest : public test::ProgramFolderTest {
protected:
    void SetUp() override {
        // The base SetUp must run first because it prepares Folder, which the MarlApp constructor
        // on the next line reads.
        test::ProgramFolderTest::SetUp();
        m_app = std::make_unique<MarlApp>(Folder);
    }
    TMarlMain& Main() { return m_app->Main(); }
    // Delivers a bare event through QApplication::sendEvent, which calls the handler
    // synchronously, so the help bar is already updated when Send returns; no real mouse movement
    // is needed to produce Enter or Leave.
    void Send(QObject* target, QEvent::Type type) {
        QEvent event(type);
        QApplication::sendEvent(target, &event);
    }
    QString HelpShown() { return Main().StatusHelp->Text(); }

    std::unique_ptr<MarlApp> m_app;
};

TEST_F(WindowControlsTest, EnteringAControlShowsItsHelpText) {
    // Each pair is an objectName and the exact help text expected on entering that widget; the
    // comparison is exact, so every character of a text counts.
    const std::pair<const char*, const char*> cases[] = {
        {"StaticTextSetup", "Marl Setting / Customize Your Display"},
        {"StaticTextAbout", "Information on Marl"},
        {"PanelHelpInfo", "Show Info of Marl"},
        {"ComboTypeYourSearch", "Enter Search Terms - See Help menu for WildCard use"},
        {"ComboBoxTypeSearch", "Type of Search - See Help Menu"},
        {"BitBtnSearch", "Start / Stop Search"},
        {"CheckDate", "Check to Search by Date"},
        {"DateTimePicker01", "Select Begin Date"},
        {"DateTimePicker02", "Select End Date"},
        {"CheckSize", "Check to Search by Size"},
        {"EditSize01", "Enter the Minimum Size"},
        {"EditSize02", "Enter the Maximum Size"},
        {"ComboSize01", "Select Unit"},
        {"ComboSize02", "Select Unit"},
        {"CheckText", "Select to Search for Text within Files"},
        {"ComboTypeYourContent", "Enter the Text to Search within the Files"},
        {"CheckWhole", "Search for Whole Words Only"},
        {"CheckCase", "The Search is SeNsiTive"},
        {"PanelWinMacLinux", "Select One or More Databases to Search ( Windows / Linux / Mac )"},
        {"VSTSearchDB", "Select One or More Databases to Search ( Windows / Linux / Mac )"},
        {"BitBtnAllDB", "Select All Databases to Search"},
        {"BitBtnNoneDB", "Deselect All Databases to Searc"},
        {"BitBtnInverDB", "Inverts the Selection of Databases to Search"},
        {"PanelFoundFiles", "Total Files Found"},
        {"PanelSelectedFiles", "Total of Files Checked"},
        {"PanelSizeFiles", "Total Size of Files Checked"},
        {"PanelTimeFiles", "Time on Search"},
        {"PanelProgressFiles", "% Search Task Complete"},
        {"ProgressBarSearch", "State of Search"},
        {"ProgressBarIndex", "Indexing Status"},
        {"BitBtnNewDB", "Create Database"},
        {"BitBtnEditDB", "Edit Database"},
        {"BitBtnDeleteDB", "Delete Database"},
        {"BitBtnImportDB", "Import Database ( Windows / Linux / Mac )"},
        {"BitBtnExportDB", "Export Database ( Windows / Linux / Mac )"},
        {"BitBtnIndexDB", "Start / Stop Indexing of Databases Selected"},
        {"VSTIndexDB", "Database Information Panel / Control Indexing of Databases"},
        {"PanelIndexedDB", "Indexed Items"},
        {"PanelFileDB", "Name of Item Currently Indexed"},
        {"PanelTimeDB", "Time required to Create the Database"},
        {"PanelDatabaseDB", "Name of the Database Indexed"},
        {"CheckBoxTreeView", "Preview On or Off"},
        {"PanelDBTree", "Database Tree Preview"},
        {"ProgressBarTreeView", "Work Indicator Led"},
        {"TreeViewDB", "Database Tree"},
        {"VSTreeView", "Files Found"},
    };
    // The help bar is cleared before every Enter, so a text left by the previous control cannot
    // satisfy the check; ASSERT_NE stops the test with the name when findChild finds no widget of
    // that name.
    for (const auto& [name, text] : cases) {
        auto* widget = Main().findChild<QWidget*>(name);
        ASSERT_NE(widget, nullptr) << name;
        Main().StatusHelp->SetText("");
        Send(widget, QEvent::Enter);
        EXPECT_EQ(HelpShown().toStdString(), text) << name;
    }
    // The roll-out panels speak while the mouse moves over their header.
    Main().StatusHelp->SetText("");
    // A move with no buttons pressed at local point (5, 5); the first roll-out is tested with a
    // move over its header, while the second one below is tested with an Enter on its header.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Main().Search->JvRollOut1->HeaderButton(), &move);
    EXPECT_EQ(HelpShown(), "Expand - Collapse Menu for Search by Dates and/or Size");
    Send(Main().Search->JvRollOut2->HeaderButton(), QEvent::Enter);
    EXPECT_EQ(HelpShown(), "Expand - Contract Menu for Searching Text - Pictures - Music");
}

TEST_F(WindowControlsTest, BackgroundsClearTheHelpBarAndTabsNameThemselves) {
    QPushButton* button = Main().Index->BitBtnNewDB;
    // Entering the button fills the help bar, so the later empty text can only come from the
    // Leave.
    Send(button, QEvent::Enter);
    EXPECT_EQ(HelpShown(), "Create Database");
    // Back onto the button strip: the strip is a background.
    Send(button, QEvent::Leave);
    EXPECT_EQ(HelpShown(), "");
    Send(Main().Search->BitBtnAllDB, QEvent::Enter);
    // The all-databases button leaves a non-empty text and entering the search lamp cell then
    // clears it, so that cell acts as a background too.
    Send(Main().StatusHelp->SearchLampCell, QEvent::Enter);
    EXPECT_EQ(HelpShown(), "");

    // Changing the current page fires the tab change, which writes the page's own name into the
    // help bar; indexes 1, 2 and 0 cover all three pages, ending on the search page.
    Main().PageControl1->setCurrentIndex(1);
    EXPECT_EQ(HelpShown(), "Main Indexing Panel");
    Main().PageControl1->setCurrentIndex(2);
    EXPECT_EQ(HelpShown(), "Help of Marl");
    Main().PageControl1->setCurrentIndex(0);
    EXPECT_EQ(HelpShown(), "Main Search Panel");
}

TEST_F(WindowControlsTest, SwitchesEnableTheirControls) {
    SearchTab& tab = *Main().Search;
    const std::vector<QWidget*> dateControls{tab.DateTimePicker01, tab.DateTimePicker02};
    const std::vector<QWidget*> sizeControls{tab.EditSize01, tab.EditSize02, tab.ComboSize01, tab.ComboSize02};
    const std::vector<QWidget*> textControls{tab.ComboTypeYourContent, tab.CheckWhole, tab.CheckCase};
    // Each check box is paired with a pointer to the controls it switches; every pass checks
    // disabled, enabled, then disabled again, so both directions are covered and the box is left
    // unchecked.
    const std::pair<QCheckBox*, const std::vector<QWidget*>*> switches[] = {
        {tab.CheckDate, &dateControls}, {tab.CheckSize, &sizeControls}, {tab.CheckText, &textControls}};
    for (const auto& [box, controls] : switches) {
        for (QWidget* w : *controls) EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        box->setChecked(true);
        for (QWidget* w : *controls) EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
        box->setChecked(false);
        for (QWidget* w : *controls) EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    }
    // Defaults right after construction: the size unit, the search type, twelve history entries in
    // the search combo with an empty current text, and both roll-outs collapsed.
    EXPECT_EQ(tab.ComboSize01->currentText(), "KB");
    EXPECT_EQ(tab.ComboBoxTypeSearch->currentText(), "Full");
    EXPECT_EQ(tab.ComboTypeYourSearch->count(), 12);
    EXPECT_EQ(tab.ComboTypeYourSearch->currentText(), "");
    EXPECT_EQ(tab.ComboTypeYourSearch->lineEdit()->placeholderText(), "Type Your Search");
    EXPECT_TRUE(tab.JvRollOut1->IsCollapsed());
    EXPECT_TRUE(tab.JvRollOut2->IsCollapsed());
}

TEST_F(WindowControlsTest, SizeFieldsTakeDigitsAndBackspaceOnly) {
    SearchTab& tab = *Main().Search;
    // The size edits are disabled while CheckSize is off, as the previous test shows, so the box
    // is checked before typing.
    tab.CheckSize->setChecked(true);
    QLineEdit* edit = tab.EditSize01;
    edit->clear();
    // Of "1a2-3 x." only the digits reach the edit, giving "123"; letters, minus, space and dot
    // are all dropped.
    QTest::keyClicks(edit, "1a2-3 x.");
    EXPECT_EQ(edit->text(), "123");
    // Backspace still edits: "123" becomes "12".
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "12");
}

TEST_F(WindowControlsTest, ResizeRulesKeepTheirProportions) {
    TMarlMain& main = Main();
    // Showing the window and processing events lets the layout and the resize rules run before any
    // width is measured.
    main.resize(1100, 600);
    main.show();
    QApplication::processEvents();
    SearchTab& search = *main.Search;
    // The search combo takes the whole panel width minus 100 and 18 pixels.
    EXPECT_EQ(search.ComboTypeYourSearch->width(), search.PanelMainSearch->width() - 100 - 18);
    // The expected spans come from the same layout function the window uses for the button strip
    // width; span 2 is compared with the invert button.
    const std::vector<Span> buttons = AllNoneInvertLayout(search.PanelSelectSButtonDB->width());
    EXPECT_EQ(search.BitBtnInverDB->x(), buttons[2].Left);
    EXPECT_EQ(search.BitBtnInverDB->width(), buttons[2].Width);

    // Dragging the splitter cannot widen the options pane past 450 pixels.
    search.SplitterSearch->setSizes({700, 300});
    // The splitter applies the requested sizes and the resize rule caps the pane, so the measured
    // width ends at exactly 450.
    QApplication::processEvents();
    EXPECT_EQ(search.SearchPaneWidth(), 450);

    main.PageControl1->setCurrentIndex(1);
    QApplication::processEvents();
    IndexTab& index = *main.Index;
    const int height = index.PanelDivideIndex->height();
    // The first pane of the horizontal index splitter gets half the divide panel height, rounded
    // down by integer division.
    EXPECT_EQ(index.SplitterIndexHor->sizes().value(0), height / 2);
    // The status strip spans are computed from the strip width; span 1 is compared with the file
    // panel's width and span 3 with the database panel's left edge.
    const std::vector<Span> strip = IndexStatusLayout(index.PanelStatusIndex->width());
    EXPECT_EQ(index.PanelFileDB->width(), strip[1].Width);
    EXPECT_EQ(index.PanelDatabaseDB->x(), strip[3].Left);
    // The shown window is closed before the fixture destroys the application.
    main.close();
}

}  // namespace
}  // namespace marl
