// Index and search runs driven through the real main window: the buttons, the progress and
// schedule timers, stops from inside the runs' event processing, the busy notices and closing
// the window during a run, over real folder trees in a temporary program folder.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <memory>

#include "GuiTestSupport.h"
#include "app/HelpBar.h"
#include "app/IndexRunController.h"
#include "app/IndexTab.h"
#include "ui/ListView.h"
#include "app/MarlApp.h"
#include "ui/Notices.h"
#include "app/PanelText.h"
#include "app/SearchDbListModel.h"
#include "app/SearchTab.h"
#include "app/TAboutMain.h"
#include "ui/Widgets.h"
#include "core/Catalogue.h"
#include "core/Format.h"
#include "dbadmin/DatabaseListModel.h"
#include "search/ResultRecord.h"
#include "views/ResultListModel.h"

namespace marl {
namespace {

namespace fs = std::filesystem;
using test::DialogRecorder;
using test::WriteText;

// Runs `step` once in every event pump while it lives: each delivery posts the next event,
// and a pump delivers only the events posted before it began.
class PumpWatcher : public QObject {
public:
    // The first event is posted here, so stepping begins in the first event pump after
    // construction, including the pumps a run makes once it starts.
    explicit PumpWatcher(std::function<void()> step) : m_step(std::move(step)) { Post(); }
    ~PumpWatcher() override {
        // Disarming and removing this object's pending events keeps an already queued event from
        // reaching a destroyed watcher, whose step may capture locals that are gone by then.
        m_armed = false;
        QCoreApplication::removePostedEvents(this);
    }
    PumpWatcher(const PumpWatcher&) = delete;
    PumpWatcher& operator=(const PumpWatcher&) = delete;

    // Later steps stop. An event already posted is still delivered but consumed without a step,
    // and no new one follows. A step may call this on its own watcher, because event checks
    // m_armed again before re-posting.
    void Disarm() { m_armed = false; }

protected:
    // Other event types go to QObject as usual. The watcher's own event is always reported as
    // handled, armed or not.
    bool event(QEvent* e) override {
        if (e->type() != kType) return QObject::event(e);
        if (m_armed) {
            m_step();
            // Posting after the step, not before, means a step that disarms leaves nothing queued,
            // and the new event waits for the next pump.
            if (m_armed) Post();
        }
        return true;
    }

private:
    static constexpr QEvent::Type kType = QEvent::User;
    void Post() { QCoreApplication::postEvent(this, new QEvent(kType)); }
    std::function<void()> m_step;
    bool m_armed = true;
};

// A catalogue row over real folders, never indexed.
DatabaseEntry Database(const std::string& name, const std::string& realName, const std::vector<std::string>& include,
                       bool checked) {
    DatabaseEntry row;
    row.Active = checked;
    row.NameDatabase = name;
    row.RealName = realName;
    // Every folder is followed by the [///] separator, so {"/a/", "/b/"} becomes
    // "/a/[///]/b/[///]".
    for (const std::string& folder : include) row.Include += folder + "[///]";
    // Counters and dates start as "0" and TimeIndex as "-", so tests can check that a skipped or
    // failed row kept its values.
    row.TotalItems = "0";
    row.SizeDatabase = "0";
    row.TimeIndex = "-";
    row.LastUpdate = "0";
    row.TypeSheduled = "0";
    row.Every = "1";
    row.TimeEvery = "0";
    row.StartDate = "0";
    row.StartTime = "0";
    return row;
}

// Entries below `root` as the index counts them (files, folders and links, not the root).
std::int64_t CountEntries(const fs::path& root) {
    std::int64_t n = 0;
    // The iterator yields each entry once, never the root itself, and does not follow folder
    // links. A missing root throws filesystem_error.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) ++n;
    return n;
}

// `folders` subfolders of `root`, each with `files` small files named f<i>.txt / g<i>.jpg.
void MakeTree(const fs::path& root, int folders, int files) {
    for (int d = 0; d < folders; ++d) {
        const fs::path dir = root / ("dir" + std::to_string(d));
        // An even f gives f<f>.txt and an odd one g<f>.jpg: three files make f0.txt, g1.jpg and
        // f2.txt.
        for (int f = 0; f < files; ++f)
            WriteText(dir / ((f % 2 ? "g" : "f") + std::to_string(f) + (f % 2 ? ".jpg" : ".txt")), "data");
        // This runs after the files so that the folder exists even when files is 0; when the files
        // already made it, the call does nothing.
        fs::create_directories(dir);
    }
}

std::string Str(const QString& text) {
    return text.toStdString();
}

class RunsTest : public test::ProgramFolderTest {
protected:
    // Writes the catalogue, starts the program and shows its window (the status panels then
    // have their real widths).
    void Start(std::vector<DatabaseEntry> rows) {
        std::vector<SearchDbRow> searchRows;
        // The catalogue is written with an empty search list and before MarlApp is built, so the
        // window starts from exactly the rows given.
        WriteDataBases(Databases(), rows, searchRows);
        m_app = std::make_unique<MarlApp>(Folder);
        Main().show();
    }
    TMarlMain& Main() { return m_app->Main(); }
    std::string Databases() const { return Folder + "databases/"; }
    std::string Tree(const std::string& name) const { return Folder + "trees/" + name + "/"; }
    // These return the live model rows by reference. Tests read them right after a run, and some
    // read them while it runs.
    std::vector<DatabaseEntry>& Rows() { return Main().Index->IndexModel->Rows(); }
    std::vector<SearchDbRow>& SearchRows() { return Main().Search->SearchDbModel->Rows(); }
    // The marker file semaphore in the databases folder exists while a run of this window writes
    // and is gone at rest. One left by another program makes both runs refuse.
    bool MarkerExists() const { return fs::exists(Databases() + "semaphore"); }
    // The rows as the catalogue file holds them now.
    std::vector<DatabaseEntry> OnDisk() const {
        std::vector<DatabaseEntry> rows;
        std::vector<SearchDbRow> searchRows;
        // Reading the file again shows what the window saved, not what its model holds.
        ReadDataBases(Databases(), rows, searchRows);
        return rows;
    }
    // The whole run happens inside this click: results are checked right after it returns, and
    // PumpWatcher steps fire from the run's own event processing meanwhile.
    void ClickIndex() { Main().Index->BitBtnIndexDB->click(); }
    void Search(const std::string& query) {
        // Return in the query box presses Search exactly once, so this starts a search the way a
        // user does.
        Main().Search->ComboTypeYourSearch->setEditText(QString::fromStdString(query));
        QTest::keyClick(Main().Search->ComboTypeYourSearch, Qt::Key_Return);
    }
    // What a person does to enter text: click into the box, select what it holds, type.
    void TypeInto(QComboBox* box, const QString& text) {
        QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
        // Ctrl+A selects the box's whole text, so the typed keys replace it rather than append to
        // it.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
    }
    void ClickTab(int tab) {
        QTabBar* bar = Main().PageControl1->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
    }
    void ClickHeaderOf(QTableView* list, int column) {
        QHeaderView* header = list->horizontalHeader();
        // sectionViewportPosition gives the section's left edge as shown, with moved sections and
        // scrolling taken into account, so the click lands in the logical column asked for.
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    // A check box is clicked on its box, at its left end.
    void ClickCheck(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }
    std::vector<std::string> SortedNames() {
        // Sorting lets names be compared whatever order the list holds them in.
        std::vector<std::string> names = ResultColumn(ResultField::Name);
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> SearchStatuses() {
        std::vector<std::string> texts;
        for (const SearchDbRow& row : SearchRows()) texts.push_back(row.Status);
        return texts;
    }
    std::vector<std::string> ResultColumn(int column) {
        std::vector<std::string> texts;
        // ResultText renders one column of a row as the list shows it; column is a ResultField
        // value.
        for (const ResultRecord& row : Main().Search->ResultModel->Rows()) texts.push_back(ResultText(row, column));
        return texts;
    }
    // The window at rest after an index run.
    void ExpectIndexAtRest() {
        IndexTab& tab = *Main().Index;
        EXPECT_FALSE(AppRunState().IndexingActive);
        EXPECT_FALSE(AppRunState().ScheduledRun);
        EXPECT_TRUE(AppRunState().WriterIdle);
        EXPECT_EQ(AppRunState().CurrentRealName, "");
        EXPECT_FALSE(MarkerExists());
        // At rest the button reads &Index again, the progress timer is stopped and the schedule
        // timer runs again, the reverse of what the run-time checks expect. Both panels are back
        // to their bare labels.
        EXPECT_EQ(Str(tab.BitBtnIndexDB->text()), "&Index");
        EXPECT_FALSE(Main().TimerIndex->isActive());
        EXPECT_TRUE(Main().TimerScheduled->isActive());
        EXPECT_FALSE(Main().StatusHelp->ProgressBarIndex->IsActive());
        EXPECT_EQ(Str(tab.PanelDatabaseDB->text()), " Database: ");
        EXPECT_EQ(Str(tab.PanelFileDB->text()), " Item: ");
    }
    void ExpectSearchAtRest() {
        SearchTab& tab = *Main().Search;
        EXPECT_FALSE(AppRunState().SearchingActive);
        // The search button is back to &Search, and the progress panel shows only its label.
        EXPECT_EQ(Str(tab.BitBtnSearch->text()), "&Search");
        EXPECT_FALSE(Main().StatusHelp->ProgressBarSearch->IsActive());
        EXPECT_EQ(Str(tab.PanelProgressFiles->text()), " Progress: ");
    }

    // Owning the app through a pointer lets one test reset it and start another inside the same
    // test.
    std::unique_ptr<MarlApp> m_app;
};

TEST_F(RunsTest, MissingFolderKeepsOldCountsAndTheNextDatabaseIsIndexed) {
    MakeTree(Tree("docs"), 3, 4);
    DatabaseEntry gone = Database("Gone", "aaaaaaaaaaaaa", {Tree("gone")}, true);
    // The row that will fail carries old counts, so the test can see they survive.
    gone.TotalItems = "42";
    gone.SizeDatabase = "900";
    gone.LastUpdate = "1000";
    Start({gone, Database("Docs", "bbbbbbbbbbbbb", {Tree("docs")}, true),
           Database("Later", "ccccccccccccc", {Tree("docs")}, false)});
    DialogRecorder dialogs;
    // The search list holds the database indexed before; its cleared mark must survive.
    ASSERT_EQ(SearchRows().size(), 1u);
    Main().Search->SearchDbModel->SetChecked(0, false);

    ClickIndex();

    EXPECT_TRUE(dialogs.Opened.empty());
    // The missing folder sets the error status and TypeStatus 06 but leaves 42, 900 and 1000 as
    // they were and writes no .dbt file. No dialog reports it, and the next checked row is still
    // indexed.
    EXPECT_EQ(Rows()[0].Status, "Error: Path not Found");
    EXPECT_EQ(Rows()[0].TypeStatus, "06");
    EXPECT_EQ(Rows()[0].TotalItems, "42");
    EXPECT_EQ(Rows()[0].ItemsText, "42");
    EXPECT_EQ(Rows()[0].LastUpdate, "1000");
    EXPECT_FALSE(fs::exists(Databases() + "aaaaaaaaaaaaa.dbt"));
    EXPECT_EQ(Rows()[1].Status, "Completed");
    // The count equals CountEntries of the tree, so folders and files both count as items.
    EXPECT_EQ(Rows()[1].TotalItems, std::to_string(CountEntries(Tree("docs"))));
    EXPECT_TRUE(fs::exists(Databases() + "bbbbbbbbbbbbb.dbt"));
    EXPECT_EQ(Rows()[2].TotalItems, "0");  // not checked, not indexed
    ExpectIndexAtRest();

    // The file on disk agrees with the model: the failed row still has 42, and the indexed one has
    // its new count and size.
    const std::vector<DatabaseEntry> disk = OnDisk();
    ASSERT_EQ(disk.size(), 3u);
    EXPECT_EQ(disk[0].TotalItems, "42");
    EXPECT_EQ(disk[1].TotalItems, Rows()[1].TotalItems);
    EXPECT_EQ(disk[1].SizeDatabase, Rows()[1].SizeDatabase);
    // The newly indexed database joins the search list checked; the other keeps its mark.
    ASSERT_EQ(SearchRows().size(), 2u);
    EXPECT_EQ(SearchRows()[0].Name, "Gone");
    EXPECT_FALSE(SearchRows()[0].Checked);
    EXPECT_EQ(SearchRows()[1].Name, "Docs");
    EXPECT_TRUE(SearchRows()[1].Checked);
}

TEST_F(RunsTest, StopDuringTheSecondOfThreeDatabases) {
    for (const char* name : {"one", "two", "three"}) MakeTree(Tree(name), 6, 3);
    Start({Database("One", "aaaaaaaaaaaaa", {Tree("one")}, true), Database("Two", "bbbbbbbbbbbbb", {Tree("two")}, true),
           Database("Three", "ccccccccccccc", {Tree("three")}, true)});
    const DatabaseEntry thirdBefore = Rows()[2];
    const std::int64_t full = CountEntries(Tree("two"));
    DialogRecorder dialogs;

    // The step waits until the second database is being written and then for its third pump there,
    // so some but not all of its entries are in.
    int pumpsInTwo = 0;
    bool sawRunning = false;
    PumpWatcher watcher([&] {
        if (AppRunState().CurrentRealName != "bbbbbbbbbbbbb" || ++pumpsInTwo < 3) return;
        // While the run writes: the button stops, the marker exists, only the progress timer runs.
        sawRunning = Str(Main().Index->BitBtnIndexDB->text()) == "Stop Index" && MarkerExists() &&
                     Main().TimerIndex->isActive() && !Main().TimerScheduled->isActive() &&
                     Main().StatusHelp->ProgressBarIndex->IsActive() &&
                     Str(Main().Index->PanelDatabaseDB->text()) == " Database: Two";
        // This click stops the run from inside its own event processing. Disarming keeps later
        // pumps from clicking again, which would start a new run.
        ClickIndex();
        watcher.Disarm();
    });
    ClickIndex();

    EXPECT_TRUE(sawRunning);
    EXPECT_TRUE(dialogs.Opened.empty());
    // A stopped database still ends Completed, with the entries walked so far: more than 0 and
    // fewer than the tree holds. The third keeps every field it had and gets no .dbt file.
    EXPECT_EQ(Rows()[0].Status, "Completed");
    EXPECT_EQ(Rows()[0].TotalItems, std::to_string(CountEntries(Tree("one"))));
    EXPECT_EQ(Rows()[1].Status, "Completed");
    const std::int64_t partial = std::stoll(Rows()[1].TotalItems);
    EXPECT_GT(partial, 0);
    EXPECT_LT(partial, full);
    EXPECT_EQ(Rows()[2].Status, thirdBefore.Status);
    EXPECT_EQ(Rows()[2].TotalItems, thirdBefore.TotalItems);
    EXPECT_EQ(Rows()[2].LastUpdate, thirdBefore.LastUpdate);
    EXPECT_FALSE(fs::exists(Databases() + "ccccccccccccc.dbt"));
    ExpectIndexAtRest();
    // The partial count is also what was saved.
    EXPECT_EQ(OnDisk()[1].TotalItems, Rows()[1].TotalItems);
}

TEST_F(RunsTest, StartPressedRightAfterAStopCarriesTheStoppedRunOn) {
    for (const char* name : {"one", "two"}) MakeTree(Tree(name), 5, 2);
    Start(
        {Database("One", "aaaaaaaaaaaaa", {Tree("one")}, true), Database("Two", "bbbbbbbbbbbbb", {Tree("two")}, true)});
    DialogRecorder dialogs;

    bool restarted = false;
    int pumpsInOne = 0;
    PumpWatcher watcher([&] {
        // Two pumps into the first database, the step stops and restarts at once, before the walk
        // below has returned.
        if (AppRunState().CurrentRealName != "aaaaaaaaaaaaa" || ++pumpsInOne < 2) return;
        watcher.Disarm();
        ClickIndex();  // stop: the walker below still has the files open
        ClickIndex();  // start again before the walker returned
        // Right after the second click the run is active again: the writer is busy, the marker is
        // present and the button reads Stop Index.
        restarted = AppRunState().IndexingActive && !AppRunState().WriterIdle && MarkerExists() &&
                    Str(Main().Index->BitBtnIndexDB->text()) == "Stop Index";
    });
    ClickIndex();

    EXPECT_TRUE(restarted);
    EXPECT_TRUE(dialogs.Opened.empty());
    // The interrupted walk went on as the active run, through both databases.
    EXPECT_EQ(Rows()[0].TotalItems, std::to_string(CountEntries(Tree("one"))));
    EXPECT_EQ(Rows()[1].TotalItems, std::to_string(CountEntries(Tree("two"))));
    EXPECT_EQ(Rows()[1].Status, "Completed");
    ExpectIndexAtRest();
}

TEST_F(RunsTest, ProgressTicksKeepTheLampLitAndShowCountTimeStatusAndTheLastItemShortened) {
    // Every item path is far wider than the Item panel.
    const std::string longName(60, 'n');
    // Two 60-character folders between the tree root and its files make every item path far longer
    // than the Item panel.
    const std::string deep = Tree("deep") + longName + "/" + longName + "/";
    MakeTree(deep, 4, 2);
    Start({Database("Deep", "aaaaaaaaaaaaa", {deep}, true)});
    // Tab 1 is the index page, so the panels read here are laid out at their shown widths.
    Main().PageControl1->setCurrentIndex(1);
    QCoreApplication::processEvents();

    // The real progress timer, made quick; each of its ticks is watched right after the window's.
    Main().TimerIndex->setInterval(1);
    std::vector<std::string> statuses;
    std::vector<bool> lamp;
    QMetaObject::Connection tickWatch = QObject::connect(Main().TimerIndex, &QTimer::timeout, [&] {
        statuses.push_back(Rows()[0].Status);
        lamp.push_back(Main().StatusHelp->ProgressBarIndex->IsActive());
    });
    QString item;
    int pumps = 0;
    PumpWatcher watcher([&] {
        // The step acts once, at the fifth pump of the run.
        if (!AppRunState().IndexingActive || ++pumps < 5) return;
        watcher.Disarm();
        // A slow moment of the walk: the timer ticks many times meanwhile.
        QTest::qWait(40);
        item = Main().Index->PanelFileDB->text();
        const std::string indexed = Str(Main().Index->PanelIndexedDB->text());
        // The Indexed panel shows exactly the run's current item count, in FormatCount's form.
        EXPECT_EQ(indexed, " Indexed: " + FormatCount(Main().IndexRuns->Progress().ItemCount));
        // rfind at position 0 is a starts-with test: only the label is fixed, while the elapsed
        // time varies.
        EXPECT_EQ(Str(Main().Index->PanelTimeDB->text()).rfind(" Time: ", 0), 0u);
    });
    ClickIndex();
    // Disconnecting ends the recording, so the vectors hold only the run's ticks.
    QObject::disconnect(tickWatch);

    // The lamp stays filled for the whole run, at every tick; the row shows its working status.
    ASSERT_GE(lamp.size(), 4u);
    // Not one recorded tick found the lamp out.
    EXPECT_EQ(std::count(lamp.begin(), lamp.end(), false), 0) << "of " << lamp.size() << " ticks";
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Working ..."), statuses.end());
    EXPECT_FALSE(Main().StatusHelp->ProgressBarIndex->IsActive());  // at rest after the run
    const StatusPanel& panel = *Main().Index->PanelFileDB;
    ASSERT_TRUE(item.startsWith(" Item: "));
    // The shown item holds "..." and fits the panel with 40 pixels to spare. It also keeps the
    // path's start: the first 12 characters of " Item: " followed by the program folder.
    EXPECT_TRUE(item.contains("..."));
    EXPECT_LE(panel.fontMetrics().horizontalAdvance(item), panel.width() - 40);
    EXPECT_TRUE(item.startsWith(QString::fromStdString(" Item: " + Folder).left(12)));
    EXPECT_EQ(Rows()[0].Status, "Completed");
}

TEST(PanelTextTest, AStatusCaptionThatCannotFitEndsInAnEllipsisAndANewLabelKeepsTheValue) {
    // TestApp provides the QApplication the widget needs.
    test::TestApp();
    QWidget strip;
    StatusPanel panel("PanelSelectedFiles", " Selected:", &strip);
    // The caption is label plus value: " Selected: " and "200" give " Selected: 200".
    panel.SetCaption(" Selected: ", "200");
    const int whole = panel.NeededWidth(panel.text());
    // At its needed width or wider, the panel shows the text whole.
    for (int width : {whole, whole + 30}) {
        panel.resize(width, 22);
        EXPECT_EQ(panel.ShownText(), panel.text()) << width;
    }
    // Narrower, even by 2 pixels and down to 30, it shows a prefix of the text followed by U+2026,
    // the one-character ellipsis.
    for (int width : {whole - 2, whole - 20, 30}) {
        panel.resize(width, 22);
        const QString shown = panel.ShownText();
        ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << width << " " << Str(shown);
        EXPECT_TRUE(panel.text().startsWith(shown.chopped(1))) << Str(shown);
    }
    // SetLabel swaps the label and keeps the value 200.
    panel.SetLabel(" Markiert: ");
    EXPECT_EQ(Str(panel.text()), " Markiert: 200");
    EXPECT_EQ(panel.Label(), " Markiert: ");
}

TEST(PanelTextTest, ShortenMiddleKeepsBothEndsWithinTheWidth) {
    test::TestApp();
    const QFontMetrics metrics(QApplication::font());
    const QString path = "/home/someone/a/very/long/folder/path/with/many/levels/and/a/file-name.txt";
    const int full = metrics.horizontalAdvance(path);
    struct Case {
        int Width;
        bool Shortened;
    } cases[] = {{full, false}, {full - 1, true}, {full / 2, true}, {metrics.horizontalAdvance("...") + 2, true}};
    for (const Case& c : cases) {
        const QString text = ShortenMiddle(metrics, path, c.Width);
        EXPECT_LE(metrics.horizontalAdvance(text), c.Width) << c.Width;
        EXPECT_EQ(text.contains("..."), c.Shortened) << Str(text);
        // ShortenMiddle inserts three dots, unlike the panel's one-character ellipsis. What comes
        // before them must start the path and what comes after must end it.
        if (c.Shortened) {
            const qsizetype cut = text.indexOf("...");
            EXPECT_TRUE(path.startsWith(text.left(cut))) << Str(text);
            EXPECT_TRUE(path.endsWith(text.mid(cut + 3))) << Str(text);
        }
    }
    // A character outside the Basic Multilingual Plane is never cut in half.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80");
    // Every width from 0 to one short of the whole is tried, including widths too small for the
    // dots. At each, a high surrogate must be followed by a low one, and a low one preceded by a
    // high one.
    for (int width = 0; width < metrics.horizontalAdvance(emoji); ++width) {
        const QString text = ShortenMiddle(metrics, emoji, width);
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i).isHighSurrogate()) {
                ASSERT_LT(i + 1, text.size());
                EXPECT_TRUE(text.at(i + 1).isLowSurrogate());
            }
            if (text.at(i).isLowSurrogate()) {
                EXPECT_TRUE(i > 0 && text.at(i - 1).isHighSurrogate());
            }
        }
    }
}

TEST_F(RunsTest, DueScheduledDatabaseIsIndexedAlthoughUnchecked) {
    MakeTree(Tree("docs"), 2, 2);
    DatabaseEntry due = Database("Due", "aaaaaaaaaaaaa", {Tree("docs")}, false);
    // Due since almost three days: the next start falls an hour ahead, well clear of the clock's
    // second boundaries between the run and the checks below.
    const std::int64_t past = NowLocalUnixSeconds() - 3 * 86400 + 3600;
    // Three days after past lands at now + 3600 s, the first start not behind the clock, which
    // StartDate must reach after the run.
    due.TypeSheduled = "1";
    due.TimeEvery = "2";  // days
    due.StartDate = due.StartTime = std::to_string(past);
    // Plain has the same old start but TypeSheduled 0, so it is never due.
    DatabaseEntry notScheduled = Database("Plain", "bbbbbbbbbbbbb", {Tree("docs")}, false);
    notScheduled.StartDate = notScheduled.StartTime = std::to_string(past);
    Start({notScheduled, due});
    DialogRecorder dialogs;

    // While a catalogue dialog is open the tick does nothing.
    AppRunState().DialogOpen = true;
    // The timer's slot is called directly while DialogOpen is set: row 1 stays unindexed and
    // unmarked, and no scheduled run begins.
    Main().TimerScheduledTimer();
    EXPECT_EQ(Rows()[1].TotalItems, "0");
    EXPECT_NE(Rows()[1].SheduledRun, "True");
    EXPECT_FALSE(AppRunState().ScheduledRun);
    AppRunState().DialogOpen = false;

    // The real timer, made quick.
    Main().TimerScheduled->setInterval(10);
    // With a 10 ms interval, the next tick finds Due overdue and indexes it although its box is
    // unchecked; the wait allows 5 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Rows()[1].Status == "Scheduled Completed"; }, 5000));
    EXPECT_TRUE(dialogs.Opened.empty());
    // A scheduled run ends with its own status and TypeStatus 07, moves StartDate to now or later,
    // and sets StartTime equal to it.
    EXPECT_EQ(Rows()[1].TypeStatus, "07");
    EXPECT_EQ(Rows()[1].TotalItems, std::to_string(CountEntries(Tree("docs"))));
    EXPECT_GE(std::stoll(Rows()[1].StartDate), NowLocalUnixSeconds());
    EXPECT_EQ(Rows()[1].StartDate, Rows()[1].StartTime);
    EXPECT_EQ(Rows()[0].TotalItems, "0");  // "No" is never due
    EXPECT_EQ(Rows()[0].SheduledRun, "False");
    ExpectIndexAtRest();
    EXPECT_EQ(OnDisk()[1].StartDate, Rows()[1].StartDate);
}

TEST_F(RunsTest, SearchFillsTheResultListSortedByExtension) {
    MakeTree(Tree("docs"), 2, 3);  // dir0, dir1 with f0.txt g1.jpg f2.txt
    WriteText(Tree("docs") + "README", "x");
    WriteText(Tree("music") + "song.mp3", "x");
    WriteText(Tree("music") + "notes.txt", "x");
    Start({Database("Docs", "aaaaaaaaaaaaa", {Tree("docs")}, true),
           Database("Music", "bbbbbbbbbbbbb", {Tree("music")}, true)});
    ClickIndex();
    DialogRecorder dialogs;

    Search("*");  // Enter in the query box
    EXPECT_TRUE(dialogs.Opened.empty());
    const std::vector<std::string> extensions = ResultColumn(ResultField::Extension);
    // Rows come in the order of the hidden extension key. " Folder", with its leading space, sorts
    // before the dotted extensions, and README's empty extension sorts last, its hidden key being
    // ".~~~".
    EXPECT_EQ(extensions, (std::vector<std::string>{" Folder", " Folder", ".jpg", ".jpg", ".mp3", ".txt", ".txt",
                                                    ".txt", ".txt", ".txt", ""}));
    EXPECT_EQ(Str(Main().Search->PanelFoundFiles->text()), " Found: 11");
    EXPECT_GT(Main().Search->PanelTimeFiles->text().size(), QString(" Time: ").size());
    // Eleven rows: the two dir folders, their four .txt and two .jpg files, README, song.mp3 and
    // notes.txt. The tree roots are not rows.
    EXPECT_EQ(Main().Search->ResultModel->rowCount(), 11);
    EXPECT_EQ(SearchStatuses(), (std::vector<std::string>{"Finish", "Finish"}));
    ExpectSearchAtRest();

    // A second search replaces the rows; the mode comes from the mode list.
    Main().Search->ComboBoxTypeSearch->setCurrentIndex(1);  // Classic
    // In the mode at index 1 only Music's notes.txt comes back, although five .txt files are
    // indexed.
    Search("*.txt <music>");
    EXPECT_EQ(ResultColumn(ResultField::Name), (std::vector<std::string>{"notes.txt"}));
    EXPECT_EQ(ResultColumn(ResultField::Database), (std::vector<std::string>{"Music"}));
    EXPECT_EQ(Str(Main().Search->PanelFoundFiles->text()), " Found: 1");
}

TEST_F(RunsTest, EnterInTheQueryAndContentBoxesPressesSearchOnce) {
    Start({});
    SearchTab& tab = *Main().Search;
    // Checking CheckText enables the content box, so Enter there is handled too.
    tab.CheckText->setChecked(true);
    // The key reaches the combo box, which holds the focus, or its line edit directly.
    QWidget* const targets[] = {tab.ComboTypeYourSearch, tab.ComboTypeYourSearch->lineEdit(), tab.ComboTypeYourContent,
                                tab.ComboTypeYourContent->lineEdit()};
    for (QWidget* target : targets) {
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            int clicks = 0;
            // A new connection per key counts only that key's clicks and is dropped right after,
            // so each pair must give exactly one.
            QMetaObject::Connection counter =
                QObject::connect(tab.BitBtnSearch, &QPushButton::clicked, [&] { ++clicks; });
            QTest::keyClick(target, key);
            QObject::disconnect(counter);
            EXPECT_EQ(clicks, 1) << Str(target->objectName()) << " " << Str(target->metaObject()->className());
        }
    }
    // Other keys type as usual.
    tab.ComboTypeYourSearch->setEditText("");
    QTest::keyClicks(tab.ComboTypeYourSearch, "ab");
    EXPECT_EQ(Str(tab.ComboTypeYourSearch->currentText()), "ab");
}

TEST_F(RunsTest, SearchFiltersComeFromTheWidgets) {
    const std::string docs = Tree("docs");
    struct File {
        const char* Name;
        std::int64_t Size;
        LocalDateTime Modified;
    };
    const File files[] = {{"empty.dat", 0, {2020, 3, 1, 0, 0, 0}},
                          {"small.dat", 2000, {2020, 3, 10, 23, 59, 0}},
                          {"mid.dat", 5000, {2020, 3, 11, 0, 0, 0}},
                          {"big.dat", 3 * 1024 * 1024, {2021, 1, 1, 12, 0, 0}}};
    fs::create_directories(docs);
    for (const File& f : files) {
        const std::string path = docs + f.Name;
        WriteText(path, "");
        // resize_file gives each file its size without content, and utimensat sets access and
        // modification time to the same local moment.
        fs::resize_file(path, static_cast<std::uintmax_t>(f.Size));
        const timespec times[2] = {{ToLocalUnixSeconds(f.Modified), 0}, {ToLocalUnixSeconds(f.Modified), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    Start({Database("Docs", "aaaaaaaaaaaaa", {docs}, true)});
    ClickIndex();
    SearchTab& tab = *Main().Search;

    // The fields are the size check with minimum text and unit index, maximum text and unit index,
    // then the date check and its two days. The pickers get 15:30 and 01:00, but only the days
    // count.
    struct Case {
        bool Size;
        const char* Min;
        int MinUnit;
        const char* Max;
        int MaxUnit;
        bool Date;
        QDate Begin, End;
        std::vector<std::string> Names;  // sorted by name
    } cases[] = {
        // Sizes with their units, minimum above maximum swapped.
        {true, "4", 1, "1", 1, false, {}, {}, {"small.dat"}},
        {true, "0", 1, "0", 1, false, {}, {}, {"empty.dat"}},
        {true, "2", 2, "", 0, false, {}, {}, {"empty.dat", "mid.dat", "small.dat"}},  // "" reads 0, swapped
        // Dates as whole days, begin after end swapped; 23:59 on the end day counts.
        {false, "", 0, "", 0, true, QDate(2020, 3, 10), QDate(2020, 3, 2), {"small.dat"}},
        {false, "", 0, "", 0, true, QDate(2020, 3, 1), QDate(2020, 3, 11), {"empty.dat", "mid.dat", "small.dat"}},
        {true, "1", 0, "1", 3, true, QDate(2020, 1, 1), QDate(2020, 12, 31), {"mid.dat", "small.dat"}},
    };
    // In the first date case the days swap to 2..10 March: small.dat at 23:59 on the 10th is in,
    // while empty.dat on the 1st and mid.dat at midnight on the 11th are out. In the last case
    // big.dat, from 2021, fails the dates, and empty.dat, of 0 bytes, fails the minimum of 1.
    for (const Case& c : cases) {
        tab.CheckSize->setChecked(c.Size);
        tab.EditSize01->setText(c.Min);
        tab.ComboSize01->setCurrentIndex(c.MinUnit);
        tab.EditSize02->setText(c.Max);
        tab.ComboSize02->setCurrentIndex(c.MaxUnit);
        tab.CheckDate->setChecked(c.Date);
        tab.DateTimePicker01->setDateTime(QDateTime(c.Begin, QTime(15, 30)));
        tab.DateTimePicker02->setDateTime(QDateTime(c.End, QTime(1, 0)));
        Search("*.dat");
        std::vector<std::string> names = ResultColumn(ResultField::Name);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.Names) << "min " << c.Min << " max " << c.Max << " date " << c.Date;
        // An empty maximum is read as 0 and written back, so the box then shows "0".
        if (c.Size && std::string(c.Max).empty()) {
            EXPECT_EQ(Str(tab.EditSize02->text()), "0");
        }
    }
}

TEST_F(RunsTest, SearchStopDuringTheSecondOfThreeDatabases) {
    const std::string longName(70, 'q');
    for (const char* name : {"one", "two", "three"})
        for (int f = 0; f < 6; ++f) WriteText(Tree(name) + longName + "/hit" + std::to_string(f) + ".txt", "needle");
    Start({Database("One", "aaaaaaaaaaaaa", {Tree("one")}, true), Database("Two", "bbbbbbbbbbbbb", {Tree("two")}, true),
           Database("Three", "ccccccccccccc", {Tree("three")}, true)});
    ClickIndex();
    SearchTab& tab = *Main().Search;
    tab.CheckText->setChecked(true);  // content search: one event pump per file read
    tab.ComboTypeYourContent->setEditText("needle");
    DialogRecorder dialogs;

    int pumpsInTwo = 0;
    QString progress;
    bool sawRunning = false;
    PumpWatcher watcher([&] {
        // The step acts at the third pump after the second search row's TypeStatus reads "02".
        if (SearchRows()[1].TypeStatus != "02" || ++pumpsInTwo < 3) return;
        watcher.Disarm();
        progress = tab.PanelProgressFiles->text();
        // The list stays empty while the search runs; hits appear only when it ends.
        sawRunning = AppRunState().SearchingActive && Str(tab.BitBtnSearch->text()) == "Stop Search" &&
                     Main().StatusHelp->ProgressBarSearch->IsActive() && tab.ResultModel->rowCount() == 0;
        // Enter in the content box presses the button too, which stops the run.
        QTest::keyClick(tab.ComboTypeYourContent, Qt::Key_Return);
    });
    Search("hit*");

    EXPECT_TRUE(sawRunning);
    EXPECT_TRUE(dialogs.Opened.empty());
    // The stop leaves the first database Finish, the second Stopped and the third Queued.
    EXPECT_EQ(SearchStatuses(), (std::vector<std::string>{"Finish", "Stopped", "Queued"}));
    // The path being read, shortened in the middle to fit the panel.
    EXPECT_TRUE(progress.contains("...")) << Str(progress);
    EXPECT_TRUE(progress.endsWith(".txt")) << Str(progress);
    EXPECT_LE(tab.PanelProgressFiles->fontMetrics().horizontalAdvance(progress), tab.PanelProgressFiles->width() - 40);
    // The first database's six hits and part of the second's, sorted.
    const std::vector<std::string> databases = ResultColumn(ResultField::Database);
    // All six hits of the first database reached the list, but only some of the second's.
    const auto fromOne = std::count(databases.begin(), databases.end(), "One");
    const auto fromTwo = std::count(databases.begin(), databases.end(), "Two");
    EXPECT_EQ(fromOne, 6);
    EXPECT_GE(fromTwo, 1);
    EXPECT_LT(fromTwo, 6);
    EXPECT_EQ(Str(tab.PanelFoundFiles->text()), " Found: " + std::to_string(fromOne + fromTwo));
    const std::vector<std::string> extensions = ResultColumn(ResultField::ExtensionHide);
    // ExtensionHide is the sort key, so hits from both databases still come out in extension
    // order.
    EXPECT_TRUE(std::is_sorted(extensions.begin(), extensions.end()));
    ExpectSearchAtRest();
}

TEST_F(RunsTest, ABrokenDatabaseIsMarkedItsErrorShownOnceAndTheOthersAreSearched) {
    WriteText(Tree("one") + "a.txt", "x");
    WriteText(Tree("two") + "b.txt", "x");
    Start(
        {Database("One", "aaaaaaaaaaaaa", {Tree("one")}, true), Database("Two", "bbbbbbbbbbbbb", {Tree("two")}, true)});
    ClickIndex();
    // Removing the first database's index file after indexing leaves a catalogue row pointing at
    // nothing.
    fs::remove(Databases() + "aaaaaaaaaaaaa.dbt");
    std::vector<std::string> messages;
    // Every modal dialog is answered at once with Accepted, and message boxes record their text.
    // SetModalAnswer({}) afterwards removes the answer.
    SetModalAnswer([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) messages.push_back(Str(box->text()));
        return int(QDialog::Accepted);
    });

    Search("*.txt");
    SetModalAnswer({});

    // One message names the database in quotes and the missing file. Its row is marked Error:
    // Index Again, and the second database is still searched.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("\"One\": "), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("aaaaaaaaaaaaa.dbt"), std::string::npos) << messages[0];
    EXPECT_EQ(SearchStatuses(), (std::vector<std::string>{"Error: Index Again", "Finish"}));
    EXPECT_EQ(ResultColumn(ResultField::Name), (std::vector<std::string>{"b.txt"}));
    EXPECT_EQ(Str(Main().Search->PanelFoundFiles->text()), " Found: 1");
    ExpectSearchAtRest();
}

TEST_F(RunsTest, RefusedStartsChangeNothing) {
    WriteText(Tree("one") + "a.txt", "x");
    WriteText(Tree("one") + "b.jpg", "x");
    Start({Database("One", "aaaaaaaaaaaaa", {Tree("one")}, true)});
    ClickIndex();
    Search("*");
    ASSERT_EQ(Main().Search->ResultModel->rowCount(), 2);
    DialogRecorder dialogs;

    // An empty query: the button only resets. No checked database: a notice says why nothing
    // was searched.
    Search("  ");
    Main().Search->BitBtnNoneDBClick();
    Search("*");
    // The two earlier rows survive both refused searches.
    EXPECT_EQ(Main().Search->ResultModel->rowCount(), 2);
    EXPECT_EQ(dialogs.Opened, (std::vector<std::string>{"TNothingSearchedMain"}));
    Main().Search->BitBtnAllDBClick();
    // A marker of another program: both runs refuse with the stop-index notice.
    WriteText(Databases() + "semaphore", "\n");
    Search("*");
    ClickIndex();
    EXPECT_EQ(dialogs.Opened, (std::vector<std::string>{"TNothingSearchedMain", "TStopIndexMain", "TStopIndexMain"}));
    EXPECT_EQ(Main().Search->ResultModel->rowCount(), 2);
    EXPECT_TRUE(MarkerExists());  // not ours to remove
    fs::remove(Databases() + "semaphore");
    // Nothing checked: "Index" does nothing.
    Main().Index->IndexModel->SetChecked(0, false);
    const std::string lastUpdate = Rows()[0].LastUpdate;
    ClickIndex();
    // With the only row unchecked, the click changes no date and opens no dialog, so the count
    // stays 3.
    EXPECT_EQ(Rows()[0].LastUpdate, lastUpdate);
    EXPECT_EQ(dialogs.Opened.size(), 3u);
    ExpectIndexAtRest();
    ExpectSearchAtRest();
}

TEST_F(RunsTest, GuardedOperationsDuringRunsShowTheNotices) {
    MakeTree(Tree("one"), 4, 2);
    WriteText(Tree("one") + "needle.txt", "needle");
    Start({Database("One", "aaaaaaaaaaaaa", {Tree("one")}, true)});
    ClickIndex();
    DialogRecorder dialogs;

    int pumps = 0;
    // Two pumps into the index run, the step tries four guarded actions: New, the Setup link, a
    // click on header 3 of the database list, and a search. Each is refused with the stop-index
    // notice.
    PumpWatcher duringIndex([&] {
        if (!AppRunState().IndexingActive || ++pumps < 2) return;
        duringIndex.Disarm();
        Main().Index->BitBtnNewDB->click();
        QTest::mouseClick(Main().StaticTextSetup, Qt::LeftButton);
        Main().Index->VSTIndexDB->ClickHeader(3);
        Search("*");
    });
    ClickIndex();
    EXPECT_EQ(dialogs.Opened, (std::vector<std::string>(4, "TStopIndexMain")));
    ExpectIndexAtRest();

    dialogs.Opened.clear();
    Main().Search->CheckText->setChecked(true);
    Main().Search->ComboTypeYourContent->setEditText("needle");
    // At the first pump of the content search, New, Setup and Index each open the stop-search
    // notice instead.
    PumpWatcher duringSearch([&] {
        if (!AppRunState().SearchingActive) return;
        duringSearch.Disarm();
        Main().Index->BitBtnNewDB->click();
        QTest::mouseClick(Main().StaticTextSetup, Qt::LeftButton);
        ClickIndex();
    });
    Search("*.txt");
    EXPECT_EQ(dialogs.Opened, (std::vector<std::string>(3, "TStopSearchMain")));
    ExpectSearchAtRest();
}

TEST_F(RunsTest, ClosingDuringAnIndexRunEndsItCleanly) {
    struct Case {
        const char* What;
        bool UncheckAll;
    } cases[] = {{"checked rows", false}, {"every row unchecked meanwhile", true}};
    // Each case starts its own app over the same tree. The end of the loop destroys the app and
    // removes the databases folder and marl.ini, so the second case starts as fresh as the first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        MakeTree(Tree("one"), 6, 3);
        Start({Database("One", "aaaaaaaaaaaaa", {Tree("one")}, true),
               Database("Two", "bbbbbbbbbbbbb", {Tree("one")}, true)});
        DialogRecorder dialogs;
        int pumps = 0;
        bool stopRefused = false;
        PumpWatcher watcher([&] {
            if (!AppRunState().IndexingActive || ++pumps < 3) return;
            watcher.Disarm();
            // In the second case both rows are unchecked before Index is clicked; the click leaves
            // the run active.
            if (c.UncheckAll) {
                for (int r = 0; r < 2; ++r) Main().Index->IndexModel->SetChecked(r, false);
                ClickIndex();  // with nothing checked the button does nothing
                stopRefused = AppRunState().IndexingActive;
            }
            // Closing from inside the run's event processing must end it: afterwards the window is
            // hidden, the run inactive, the marker gone and marl.ini written.
            Main().close();
        });
        ClickIndex();

        EXPECT_EQ(stopRefused, c.UncheckAll);
        EXPECT_TRUE(dialogs.Opened.empty());
        EXPECT_FALSE(Main().isVisible());
        EXPECT_FALSE(AppRunState().IndexingActive);
        EXPECT_FALSE(MarkerExists());
        EXPECT_TRUE(fs::exists(Folder + "marl.ini"));
        // The catalogue records what was indexed; the second database was not reached.
        const std::vector<DatabaseEntry> disk = OnDisk();
        ASSERT_EQ(disk.size(), 2u);
        // The first database has a LastUpdate and a count below the tree's, while the second still
        // has LastUpdate 0.
        EXPECT_LT(std::stoll(disk[0].TotalItems), CountEntries(Tree("one")));
        EXPECT_NE(disk[0].LastUpdate, "0");
        EXPECT_EQ(disk[1].LastUpdate, "0");
        m_app.reset();
        fs::remove_all(Folder + "databases");
        fs::remove(Folder + "marl.ini");
    }
}

TEST_F(RunsTest, ClosingDuringASearchEndsIt) {
    for (int f = 0; f < 5; ++f) WriteText(Tree("one") + "hit" + std::to_string(f) + ".txt", "needle");
    Start({Database("One", "aaaaaaaaaaaaa", {Tree("one")}, true)});
    ClickIndex();
    Main().Search->CheckText->setChecked(true);
    Main().Search->ComboTypeYourContent->setEditText("needle");
    int pumps = 0;
    PumpWatcher watcher([&] {
        // The window closes three pumps into the content search. The only database ends Stopped,
        // and fewer than all five hits reach the list.
        if (!AppRunState().SearchingActive || ++pumps < 3) return;
        watcher.Disarm();
        Main().close();
    });
    Search("hit*");
    EXPECT_FALSE(Main().isVisible());
    EXPECT_EQ(SearchStatuses(), (std::vector<std::string>{"Stopped"}));
    EXPECT_LT(Main().Search->ResultModel->rowCount(), 5);
    ExpectSearchAtRest();
}

TEST_F(RunsTest, TheQueryAndContentBoxesSearchExactlyWhatWasTyped) {
    // Names and contents that tell the typed texts apart from the presets they begin like
    // ("*.mp3", "*.txt", content "Database").
    for (const char* name : {"song.mp3", "notes.md", "plain.m", "old.tar"}) WriteText(Tree("docs") + name, "x");
    WriteText(Tree("docs") + "alpha.txt", "raw Data rows");
    WriteText(Tree("docs") + "beta.txt", "a Database file");
    Start({Database("Docs", "aaaaaaaaaaaaa", {Tree("docs")}, true)});
    ClickIndex();
    SearchTab& tab = *Main().Search;
    DialogRecorder dialogs;

    struct Case {
        const char* Typed;
        std::vector<std::string> Names;  // "Full" mode: names that contain the typed text
    } cases[] = {
        {"*.m", {"notes.md", "plain.m", "song.mp3"}},
        {"*.t", {"alpha.txt", "beta.txt", "old.tar"}},
        {"*", {"alpha.txt", "beta.txt", "notes.md", "old.tar", "plain.m", "song.mp3"}},
    };
    // Each typed text is the start of a preset. Names limited to that preset, such as song.mp3
    // alone for "*.m", would mean the preset was searched instead of what was typed.
    for (const Case& c : cases) {
        TypeInto(tab.ComboTypeYourSearch, c.Typed);
        QTest::keyClick(tab.ComboTypeYourSearch, Qt::Key_Return);
        // After the search, the box still holds exactly the typed text.
        EXPECT_EQ(Str(tab.ComboTypeYourSearch->currentText()), c.Typed);
        EXPECT_EQ(SortedNames(), c.Names) << c.Typed;
        EXPECT_EQ(Str(tab.PanelFoundFiles->text()), " Found: " + std::to_string(c.Names.size())) << c.Typed;
    }
    // The presets stay in the drop-down list.
    EXPECT_EQ(tab.ComboTypeYourSearch->count(), 12);
    EXPECT_EQ(Str(tab.ComboTypeYourSearch->itemText(3)), "*.mp3");

    // Content "Data" is in both text files; "Database" only in one.
    QTest::mouseClick(tab.JvRollOut2->HeaderButton(), Qt::LeftButton);
    ClickCheck(tab.CheckText);
    ASSERT_TRUE(tab.ComboTypeYourContent->isEnabled());
    TypeInto(tab.ComboTypeYourSearch, "*.txt");
    TypeInto(tab.ComboTypeYourContent, "Data");
    QTest::keyClick(tab.ComboTypeYourContent, Qt::Key_Return);
    EXPECT_EQ(Str(tab.ComboTypeYourContent->currentText()), "Data");
    EXPECT_EQ(SortedNames(), (std::vector<std::string>{"alpha.txt", "beta.txt"}));
    // The content box likewise keeps its 6 items.
    EXPECT_EQ(tab.ComboTypeYourContent->count(), 6);
    EXPECT_TRUE(dialogs.Opened.empty());
}

TEST_F(RunsTest, AfterASearchTheHeaderKeepsItsSortColumnAndAFirstExtensionClickSortsAscending) {
    // sub/x.txt also makes the folder sub a row, giving six rows.
    for (const char* name : {"b.txt", "a.jpg", "c.pdf", "README", "sub/x.txt"}) WriteText(Tree("docs") + name, "x");
    Start({Database("Docs", "aaaaaaaaaaaaa", {Tree("docs")}, true)});
    ClickIndex();
    SearchTab& tab = *Main().Search;
    QHeaderView* header = tab.VSTSelectFilesINFO->horizontalHeader();
    auto extensions = [&] { return ResultColumn(ResultField::ExtensionHide); };
    // README's empty extension sorts as ".~~~" in the hidden key, after ".txt".
    const std::vector<std::string> ascending{" Folder", ".jpg", ".pdf", ".txt", ".txt", ".~~~"};

    Search("*");
    // The hits stand in extension order; the header still shows its first sort column.
    EXPECT_EQ(extensions(), ascending);
    EXPECT_EQ(header->sortIndicatorSection(), ResultField::Name);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);

    // A first click on Extension sorts ascending, the order the search already gave; a second
    // click reverses it.
    ClickHeaderOf(tab.VSTSelectFilesINFO, ResultField::Extension);
    EXPECT_EQ(header->sortIndicatorSection(), ResultField::Extension);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(extensions(), ascending);
    ClickHeaderOf(tab.VSTSelectFilesINFO, ResultField::Extension);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(extensions(), std::vector<std::string>(ascending.rbegin(), ascending.rend()));

    // A column the user chose stays chosen through the next search.
    ClickHeaderOf(tab.VSTSelectFilesINFO, ResultField::Size);
    Search("*");
    EXPECT_EQ(header->sortIndicatorSection(), ResultField::Size);
    EXPECT_EQ(extensions(), ascending);
}

// A notice or dialog opened from inside a run's event processing must not hold the run up: the
// run goes on while it is open and may even end before the user closes it.
class NoticeDuringRunTest : public RunsTest {
protected:
    // Opens the dialog by `press` once the run is under way, then reports at every later event
    // pump whether the run's `progress` moved while the dialog was open. A dialog that nests an
    // event loop would hold the run still; a timer then closes it after two seconds, so that
    // the test ends either way.
    void WatchProgressBehindDialog(const std::function<bool()>& running, const std::function<std::string()>& progress,
                                   const std::function<void()>& press, QDialog& dialog, QAbstractButton* ok) {
        std::string atOpen;
        bool pressed = false;
        m_movedWhileOpen = false;
        QTimer rescue;
        rescue.setSingleShot(true);
        QObject::connect(&rescue, &QTimer::timeout, [&] {
            if (dialog.isVisible()) QTest::mouseClick(ok, Qt::LeftButton);
        });
        PumpWatcher watcher([&] {
            if (!running()) return;
            // The first pump of the run records the progress and opens the dialog by press; later
            // pumps only compare.
            if (!pressed) {
                pressed = true;
                atOpen = progress();
                rescue.start(2000);
                press();
                return;
            }
            // Progress differing from its value at opening while the dialog is visible proves the
            // run went on. The rescue is then no longer needed, and the watcher stops.
            if (dialog.isVisible() && progress() != atOpen) {
                m_movedWhileOpen = true;
                rescue.stop();
                watcher.Disarm();
            }
        });
        // The run happens inside m_startRun, so it has ended by the time this returns.
        m_startRun();
        rescue.stop();
    }

    std::function<void()> m_startRun;
    bool m_movedWhileOpen = false;
};

TEST_F(NoticeDuringRunTest, AnIndexRunGoesOnWhileANoticeOrTheAboutBoxIsOpen) {
    // 300 folders of 4 files make 1500 files and 300 folders, 1800 entries: a run long enough to
    // move while the dialog is open.
    MakeTree(Tree("big"), 300, 4);
    Start({Database("Big", "aaaaaaaaaaaaa", {Tree("big")}, true)});
    const std::string entries = std::to_string(CountEntries(Tree("big")));
    AppWindows& windows = *Main().Windows();
    IndexTab& tab = *Main().Index;
    ClickTab(1);
    // Each case starts the run by clicking Index, and its progress is the item count.
    m_startRun = [&] { QTest::mouseClick(tab.BitBtnIndexDB, Qt::LeftButton); };
    auto running = [] { return AppRunState().IndexingActive; };
    auto count = [this] { return std::to_string(Main().IndexRuns->Progress().ItemCount); };

    struct Case {
        const char* What;
        std::function<void()> Press;
        QDialog* Dialog;
        QAbstractButton* Ok;
    } cases[] = {
        {"New", [&] { QTest::mouseClick(tab.BitBtnNewDB, Qt::LeftButton); }, windows.StopIndex,
         windows.StopIndex->BitBtnOk},
        {"a header of the database list", [&] { ClickHeaderOf(tab.VSTIndexDB, 3); }, windows.StopIndex,
         windows.StopIndex->BitBtnOk},
        {"About", [&] { QTest::mouseClick(Main().StaticTextAbout, Qt::LeftButton); }, windows.About,
         windows.About->BitBtnOk},
        {"Search on the Search tab",
         [&] {
             ClickTab(0);
             QTest::mouseClick(Main().Search->BitBtnSearch, Qt::LeftButton);
         },
         windows.StopIndex, windows.StopIndex->BitBtnOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case first returns to the index tab, since the last case switches to the Search
        // tab.
        ClickTab(1);
        WatchProgressBehindDialog(running, count, c.Press, *c.Dialog, c.Ok);
        EXPECT_TRUE(m_movedWhileOpen);
        // The run ended on its own while the dialog stayed open; its time and counts are its own.
        EXPECT_TRUE(c.Dialog->isVisible());
        EXPECT_EQ(Rows()[0].Status, "Completed");
        EXPECT_EQ(Rows()[0].TotalItems, entries);
        // A run under 2 seconds ended before the rescue timer could have closed the dialog, so
        // nothing held it back.
        EXPECT_LT(ElapsedTextToSeconds(Rows()[0].TimeIndex), 2);
        ExpectIndexAtRest();
        // The dialog is closed only now, after the run ended with it still open.
        QTest::mouseClick(c.Ok, Qt::LeftButton);
        EXPECT_FALSE(c.Dialog->isVisible());
    }
}

TEST_F(NoticeDuringRunTest, ASearchGoesOnWhileTheStopSearchNoticeIsOpen) {
    // Sixty files give the content search enough file reads to move while the notice is open.
    for (int f = 0; f < 60; ++f) WriteText(Tree("one") + "hit" + std::to_string(f) + ".txt", "needle");
    Start({Database("One", "aaaaaaaaaaaaa", {Tree("one")}, true)});
    ClickIndex();
    SearchTab& tab = *Main().Search;
    // The header button is clicked first so that the content check box can be clicked.
    QTest::mouseClick(tab.JvRollOut2->HeaderButton(), Qt::LeftButton);
    ClickCheck(tab.CheckText);  // content search: one event pump per file read
    TypeInto(tab.ComboTypeYourContent, "needle");
    TypeInto(tab.ComboTypeYourSearch, "hit*");
    NoticeDialog& notice = *Main().Windows()->StopSearch;

    m_startRun = [&] { QTest::mouseClick(tab.BitBtnSearch, Qt::LeftButton); };
    // The Setup link during the search opens the stop-search notice; the progress tracked is the
    // path in the progress panel.
    WatchProgressBehindDialog(
        [] { return AppRunState().SearchingActive; }, [&] { return Str(tab.PanelProgressFiles->text()); },
        [&] { QTest::mouseClick(Main().StaticTextSetup, Qt::LeftButton); }, notice, notice.BitBtnOk);

    EXPECT_TRUE(m_movedWhileOpen);
    EXPECT_TRUE(notice.isVisible());
    // The search ran to Finish with all 60 hits while the notice stayed open.
    EXPECT_EQ(SearchStatuses(), (std::vector<std::string>{"Finish"}));
    EXPECT_EQ(Str(tab.PanelFoundFiles->text()), " Found: 60");
    ExpectSearchAtRest();
    QTest::mouseClick(notice.BitBtnOk, Qt::LeftButton);
    EXPECT_FALSE(notice.isVisible());
}

TEST_F(RunsTest, StatusStripShowsItsCountsWholeAtTheUsualWindowSizes) {
    // 199 files of 1,350 bytes and their folder: 200 rows, some 266 KB.
    for (int f = 0; f < 199; ++f) WriteText(Tree("docs") + "d/f" + std::to_string(f) + ".txt", std::string(1350, 'x'));
    Start({Database("Docs", "aaaaaaaaaaaaa", {Tree("docs")}, true)});
    ClickIndex();
    SearchTab& tab = *Main().Search;
    StatusPanel* const panels[] = {tab.PanelFoundFiles, tab.PanelSelectedFiles, tab.PanelSizeFiles, tab.PanelTimeFiles,
                                   tab.PanelProgressFiles};
    // Each window size gets its own search, so the panels are laid out at that width.
    for (const QSize size : {QSize(938, 400), QSize(1024, 600)}) {
        SCOPED_TRACE(size.width());
        Main().resize(size);
        QCoreApplication::processEvents();
        Search("*");
        QTest::mouseClick(tab.VSTSelectFilesINFO->viewport(), Qt::LeftButton, {},
                          tab.VSTSelectFilesINFO->visualRect(tab.ResultModel->index(0, 1)).center());
        // A click on row 0 gives the list focus, and Ctrl+A then selects all 200 rows, so Selected
        // and Size show their largest values.
        QTest::keyClick(tab.VSTSelectFilesINFO, Qt::Key_A, Qt::ControlModifier);
        ASSERT_EQ(Str(tab.PanelSelectedFiles->text()), " Selected: 200");
        ASSERT_EQ(Str(tab.PanelFoundFiles->text()), " Found: 200");
        std::int64_t bytes = 0;  // the files and their folder, as the index stored them
        for (const ResultRecord& row : tab.ResultModel->Rows()) bytes += row.Size;
        ASSERT_EQ(Str(tab.PanelSizeFiles->text()), " Size: " + FormatSize(bytes));
        // Every panel's text fits its contents rectangle, so ShownText has no reason to cut it.
        for (StatusPanel* panel : panels) {
            EXPECT_LE(panel->fontMetrics().horizontalAdvance(panel->text()), panel->contentsRect().width())
                << Str(panel->objectName()) << " is " << panel->width() << " wide for \"" << Str(panel->text()) << "\"";
            EXPECT_EQ(panel->ShownText(), panel->text());
        }
        // The strip still ends where it did, and the panels do not overlap.
        for (int i = 1; i < 5; ++i) EXPECT_GT(panels[i]->x(), panels[i - 1]->geometry().right()) << i;
        EXPECT_LE(tab.PanelProgressFiles->geometry().right(), tab.PanelStatusFiles->width());
    }
}

}  // namespace
}  // namespace marl
