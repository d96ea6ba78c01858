// The database dialogs driven through the Index tab buttons of the real program: New and Edit
// (folder pickers, title proposal, trimming, the ID rule, "Ok" twice), Delete (renumbering,
// the last database), Export and Import (a round trip between two program folders, closing
// refused while an export runs, errors that leave the dialogs closable) and the busy rule.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "GuiTestSupport.h"
#include "app/IndexTab.h"
#include "ui/ListView.h"
#include "app/MarlApp.h"
#include "app/SearchDbListModel.h"
#include "app/SearchTab.h"
#include "core/Catalogue.h"
#include "core/CatalogueStore.h"
#include "core/Text.h"
#include "dbadmin/DatabaseListModel.h"
#include "dbadmin/TDeleteDBMain.h"
#include "dbadmin/TEditDBMain.h"
#include "dbadmin/TExportDBMain.h"
#include "dbadmin/TImporDBMain.h"
#include "dbadmin/TNewDBMain.h"
#include "indexer/DiskIdentity.h"
#include "search/SearchRun.h"
#include "views/ResultListModel.h"

namespace marl {
namespace {

namespace fs = std::filesystem;
using test::ReadText;
using test::WriteText;

// Answers the program's dialogs by class name (unscripted ones are accepted as they are)
// and its file choosers from a queue, remembering what opened.
class Script {
public:
    using Answer = std::function<int(QDialog&)>;
    // Installs both hooks for as long as the object lives. Each modal dialog is logged by its
    // object name before any answer runs, so Opened also lists dialogs that a scripted answer
    // closes itself. A dialog named "ErrorDialog" is cast to QMessageBox so that its text can be
    // kept in Errors.
    Script() {
        SetModalAnswer([this](QDialog& dialog) {
            const std::string name = dialog.objectName().toStdString();
            Opened.push_back(name);
            if (name == "ErrorDialog") Errors.push_back(static_cast<QMessageBox&>(dialog).text().toStdString());
            // An unscripted dialog is answered Accepted without being touched. The New dialog in
            // the sync test relies on this: it comes back with empty fields and so adds no row.
            auto it = m_answers.find(name);
            return it == m_answers.end() ? int(QDialog::Accepted) : it->second(dialog);
        });
        // Each chooser call is logged with its kind and caption, then takes the next queued path.
        // An empty queue returns the same empty string as a queued "".
        SetChooserAnswer([this](ChooserKind kind, const QString& caption) {
            Choosers.emplace_back(kind, caption.toStdString());
            if (Paths.empty()) return QString();
            QString path = QString::fromStdString(Paths.front());
            Paths.pop_front();
            return path;
        });
    }
    // Both installed lambdas capture this, so they are replaced with empty functions before the
    // object goes away. Otherwise a dialog opened later in the same test would call into a
    // destroyed Script.
    ~Script() {
        SetModalAnswer({});
        SetChooserAnswer({});
    }
    // Copying is refused because the hooks hold this object's address. A copy's destructor would
    // clear hooks that the original still serves.
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    // Registers an answer under a dialog's object name. A later call with the same name replaces
    // the earlier one.
    template <class Dialog>
    void On(const std::string& name, std::function<int(Dialog&)> answer) {
        // The stored wrapper casts QDialog& to Dialog& with static_cast, unchecked, so the name
        // must belong to a dialog of that class.
        m_answers[name] = [answer](QDialog& d) { return answer(static_cast<Dialog&>(d)); };
    }

    // Object names in the order the dialogs opened, scripted or not.
    std::vector<std::string> Opened;
    std::vector<std::string> Errors;
    // Popped from the front, one entry per chooser call, so the order must match the order of the
    // dialog's button clicks.
    std::deque<std::string> Paths;  // what the next file choosers return ("" cancels)
    std::vector<std::pair<ChooserKind, std::string>> Choosers;

private:
    // Keyed by the dialog's object name, the same key the modal hook looks up.
    std::map<std::string, Answer> m_answers;
};

// A catalogue row as a test needs it; the rest gets plausible values.
DatabaseEntry Row(const std::string& title, const std::string& realName, const std::string& id,
                  const std::string& totalItems = "1") {
    DatabaseEntry row;
    row.NameDatabase = title;
    // One included folder followed by the "[///]" field separator. For Row("data", ...) the Edit
    // dialog shows it as the single line "/srv/data/".
    row.Include = "/srv/" + title + "/[///]";
    row.TotalItems = totalItems;
    row.SizeDatabase = "120";
    row.TimeIndex = "02s";
    row.LastUpdate = "1700000000";
    row.TypeSheduled = "0";
    row.Every = "1";
    row.TimeEvery = "0";
    row.StartDate = "1699990000";
    row.StartTime = "1699990000";
    row.RealName = realName;
    row.ID = id;
    // Called after every stored field is set, so whatever it derives sees the final values.
    RefreshDisplayFields(row);
    return row;
}

// One folder line, number 0, holding the title's folder.
std::string FolderFile(const std::string& title) {
    return "0[///]/srv/" + title + "/\n";
}
// The header, then one entry in folder 0 named "<title>-file.txt". The search at the end of the
// import test finds exactly one hit per database through it.
std::string EntryFile(const std::string& title) {
    return std::string(kFileHeader) + "\n0[///]" + title + "-file.txt[///]a[///]12[///]1700000000\n";
}

// Writes a databases folder holding `rows` and, for each, its two index files.
void MakeDatabases(const std::string& dbFolder, const std::vector<DatabaseEntry>& rows) {
    std::vector<SearchDbRow> unused;
    WriteDataBases(dbFolder, rows, unused);
    for (const DatabaseEntry& row : rows) {
        WriteText(dbFolder + row.RealName + ".prt", FolderFile(row.NameDatabase));
        WriteText(dbFolder + row.RealName + ".dbt", EntryFile(row.NameDatabase));
    }
}

// Reads the file back, apart from the window's in-memory rows, so a test can tell what was
// actually written.
std::vector<DatabaseEntry> CatalogueOnDisk(const std::string& dbFolder) {
    std::vector<DatabaseEntry> rows;
    std::vector<SearchDbRow> searchRows;
    ReadDataBases(dbFolder, rows, searchRows);
    return rows;
}

// The member pointer picks the field, e.g. Column(rows, &DatabaseEntry::Number) gives {"1", "2"}
// after a delete renumbers.
std::vector<std::string> Column(const std::vector<DatabaseEntry>& rows, std::string DatabaseEntry::*field) {
    std::vector<std::string> out;
    for (const DatabaseEntry& row : rows) out.push_back(row.*field);
    return out;
}

class DatabaseDialogsTest : public test::ProgramFolderTest {
protected:
    // Files are written before MarlApp is built, so the program reads them at startup. A test may
    // call Start again once m_app has been reset, as the edit loop and the import test do.
    void Start(const std::vector<DatabaseEntry>& rows) {
        MakeDatabases(Db(), rows);
        m_app = std::make_unique<MarlApp>(Folder);
    }
    std::string Db() const { return Folder + "databases/"; }
    TMarlMain& Main() { return m_app->Main(); }
    // A live reference into the Index tab's model: it reflects every change the dialogs make, and
    // it is invalid once m_app is reset.
    std::vector<DatabaseEntry>& Rows() { return Main().Index->IndexModel->Rows(); }
    // The catalogue dialog's frame holds while the dialog is open.
    void ExpectDialogFrame() {
        EXPECT_TRUE(AppRunState().DialogOpen);
        EXPECT_FALSE(Main().TimerScheduled->isActive());
    }
    void ExpectFrameGone() {
        EXPECT_FALSE(AppRunState().DialogOpen);
        EXPECT_TRUE(Main().TimerScheduled->isActive());
    }

    std::unique_ptr<MarlApp> m_app;
};

TEST_F(DatabaseDialogsTest, NewDatabaseFollowsTheFieldRulesAndAppendsOneRow) {
    Start({Row("one", "aaaaaaaaaaaaa", "<disk>")});
    Script script;
    // Three paths for the three folder-button clicks below: two on the include button, one on the
    // exclude button. The count of three choosers checked afterwards confirms that each click
    // asked.
    script.Paths = {"/data/music", "/data/music", "/data/music"};
    script.On<TNewDBMain>("TNewDBMain", [&](TNewDBMain& d) {
        ExpectDialogFrame();
        EXPECT_TRUE(d.EditDBTitle->text().isEmpty());
        EXPECT_EQ(d.EditTimeEvery->text(), "12");
        EXPECT_EQ(d.ComboBoxTimeEvery->currentText(), "Hour");
        EXPECT_FALSE(d.EditTimeEvery->isEnabled());
        EXPECT_FALSE(d.DateTimePickerStartDate->isEnabled());
        EXPECT_TRUE(d.EditDBTitle->hasFocus());

        d.EditDBTitle->setText("Title");
        // With no included folder the OK press neither closes the dialog nor adds a row.
        d.BitBtnOk->click();  // no included folder: nothing happens
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(Rows().size(), 1u);

        d.EditDBTitle->clear();
        // The folder picked twice is listed once. With the title empty, the title is proposed from
        // the folder followed by ";".
        d.SpeedButtonIncFolder->click();
        d.SpeedButtonIncFolder->click();  // the same folder again
        EXPECT_EQ(d.MemoInclFolder->toPlainText(), "/data/music");
        EXPECT_EQ(d.EditDBTitle->text(), "/data/music;");
        d.EditDBTitle->setText("Music");
        // Once a title has been typed, picking a folder no longer replaces it.
        d.SpeedButtonExcFolder->click();  // the same folder in the other list; the title stays
        EXPECT_EQ(d.MemoExclFolder->toPlainText(), "/data/music");
        EXPECT_EQ(d.EditDBTitle->text(), "Music");

        // Spaces, tabs and blank lines here must disappear from the stored row, giving IncludeText
        // "/data/music;/srv/x;" and one excluded folder.
        d.MemoInclFolder->setPlainText("  /data/music \n\n\t/srv/x\n\n");
        d.MemoExclFolder->setPlainText("\n /data/music/tmp\n");
        d.CheckBoxScheduledUpdates->setChecked(true);
        EXPECT_TRUE(d.EditTimeEvery->isEnabled());
        EXPECT_TRUE(d.DateTimePickerStartTime->isEnabled());
        d.EditTimeEvery->clear();
        // Only digits are taken from the typed keys, so "3x-5" leaves "35", which becomes Every.
        QTest::keyClicks(d.EditTimeEvery, "3x-5");
        EXPECT_EQ(d.EditTimeEvery->text(), "35");
        // Combo index 2 is stored as TimeEvery "2".
        d.ComboBoxTimeEvery->setCurrentIndex(2);
        // The row's expected seconds take these same calendar fields read as local time through
        // ToLocalUnixSeconds.
        d.DateTimePickerStartDate->setDateTime(QDateTime(QDate(2024, 3, 31), QTime(2, 30, 0), Qt::UTC));
        d.DateTimePickerStartTime->setDateTime(QDateTime(QDate(2024, 1, 2), QTime(23, 59, 58), Qt::UTC));
        d.BitBtnOk->click();
        // The dialog already closed on the first press, so the row count must stay at two.
        d.BitBtnOk->click();  // a second press appends nothing more
        return int(QDialog::Accepted);
    });
    Main().Index->BitBtnNewDB->click();
    ExpectFrameGone();
    // The offer to index the new database follows (accepted without a choice: not indexed).
    EXPECT_EQ(script.Opened, (std::vector<std::string>{"TNewDBMain", "TIndexNowMain"}));
    EXPECT_EQ(script.Choosers.size(), 3u);

    ASSERT_EQ(Rows().size(), 2u);
    const DatabaseEntry& row = Rows()[1];
    EXPECT_TRUE(row.Active);
    // Appended after the existing row, so it is numbered "2".
    EXPECT_EQ(row.Number, "2");
    EXPECT_EQ(row.Status, "Queued");
    EXPECT_EQ(row.TypeStatus, "01");
    EXPECT_EQ(row.NameDatabase, "Music");
    EXPECT_EQ(row.IncludeText, "/data/music;/srv/x;");
    EXPECT_EQ(row.Include, "/data/music[///]/srv/x[///]");
    EXPECT_EQ(row.ExcludeText, "/data/music/tmp;");
    EXPECT_EQ(row.ID, BuildDiskID({"/data/music", "/srv/x"}));
    EXPECT_EQ(row.TimeIndex, "-");
    // Four fields each expected to be "0", checked in one comparison.
    EXPECT_EQ(row.TotalItems + row.ItemsText + row.SizeDatabase + row.SizeText, "0000");
    EXPECT_EQ(row.ScheduledText, "Yes");
    EXPECT_EQ(row.TypeSheduled, "1");
    EXPECT_EQ(row.Every, "35");
    EXPECT_EQ(row.TimeEvery, "2");
    EXPECT_EQ(row.StartDate, std::to_string(ToLocalUnixSeconds({2024, 3, 31, 2, 30, 0})));
    EXPECT_EQ(row.StartTime, std::to_string(ToLocalUnixSeconds({2024, 1, 2, 23, 59, 58})));
    // Thirteen letters, each from a to y.
    ASSERT_EQ(row.RealName.size(), 13u);
    EXPECT_EQ(row.RealName.find_first_not_of("abcdefghijklmnopqrstuvwxy"), std::string::npos);
    // The button wrote the catalogue once the dialog had closed.
    EXPECT_EQ(Column(CatalogueOnDisk(Db()), &DatabaseEntry::NameDatabase), (std::vector<std::string>{"one", "Music"}));
}

TEST_F(DatabaseDialogsTest, CancelChangesNothingAndWritesNothing) {
    Start({Row("one", "aaaaaaaaaaaaa", "<disk>")});
    // A write replaces the file, so an unchanged stamp proves nothing was written.
    const FileStamp before = StampOf(Db() + "Databases.ini");  // any write replaces the file
    Script script;
    script.On<TNewDBMain>("TNewDBMain", [](TNewDBMain& d) {
        d.EditDBTitle->setText("T");
        d.MemoInclFolder->setPlainText("/x");
        d.BitBtnCancel->click();
        // The returned value is ignored because Cancel has already closed the dialog.
        return int(QDialog::Accepted);  // ignored: the dialog is already closed
    });
    script.On<TDeleteDBMain>("TDeleteDBMain", [](TDeleteDBMain& d) {
        d.BitBtnCancel->click();
        return int(QDialog::Accepted);
    });
    Main().Index->BitBtnNewDB->click();
    // Delete acts on the selected row; without a selection no dialog opens, as the delete test
    // shows.
    Main().Index->VSTIndexDB->selectRow(0);
    Main().Index->BitBtnDeleteDB->click();
    EXPECT_EQ(script.Opened, (std::vector<std::string>{"TNewDBMain", "TDeleteDBMain"}));
    EXPECT_EQ(Column(Rows(), &DatabaseEntry::NameDatabase), std::vector<std::string>{"one"});
    EXPECT_TRUE(StampOf(Db() + "Databases.ini") == before);
    EXPECT_TRUE(fs::exists(Db() + "aaaaaaaaaaaaa.dbt"));
}

TEST_F(DatabaseDialogsTest, EditRecomputesTheIdOnlyWhenTheFolderListsChange) {
    struct Case {
        const char* What;
        std::function<void(TEditDBMain&)> Change;
        bool IdKept;
    };
    // IdKept is true where only letter case, surrounding spaces or blank lines differ, e.g.
    // "/SRV/Data/" against "/srv/data/". It is false once a folder is added to either list.
    const Case cases[] = {
        {"title only", [](TEditDBMain& d) { d.EditDBTitle->setText("  renamed "); }, true},
        {"schedule only", [](TEditDBMain& d) { d.CheckBoxScheduledUpdates->setChecked(true); }, true},
        {"letter case only", [](TEditDBMain& d) { d.MemoInclFolder->setPlainText("/SRV/Data/\n"); }, true},
        {"blank lines only", [](TEditDBMain& d) { d.MemoInclFolder->setPlainText("\n /srv/data/ \n\n"); }, true},
        {"included folder", [](TEditDBMain& d) { d.MemoInclFolder->appendPlainText("/srv/more"); }, false},
        {"excluded folder", [](TEditDBMain& d) { d.MemoExclFolder->setPlainText("/srv/data/tmp"); }, false},
    };
    // Each case starts a fresh program on freshly written files. The reset at the loop's end drops
    // the previous program before Start rewrites them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        DatabaseEntry row = Row("data", "ddddddddddddd", "<old-disk>", "7");
        row.Active = true;
        Start({row});
        // Set in memory only, after startup, to check that an edit keeps the status that an index
        // run left.
        Rows()[0].Status = "Completed";  // as an index run leaves it
        Rows()[0].TypeStatus = "08";
        Script script;
        script.On<TEditDBMain>("TEditDBMain", [&](TEditDBMain& d) {
            ExpectDialogFrame();
            EXPECT_EQ(d.EditDBTitle->text(), "data");
            EXPECT_EQ(d.MemoInclFolder->toPlainText(), "/srv/data/\n");
            EXPECT_FALSE(d.CheckBoxScheduledUpdates->isChecked());
            EXPECT_EQ(d.ComboBoxTimeEvery->currentIndex(), 0);
            // The picker shows the row's StartDate seconds as this UTC date-time.
            EXPECT_EQ(d.DateTimePickerStartDate->dateTime(),
                      QDateTime(QDate(2023, 11, 14), QTime(19, 26, 40), Qt::UTC));
            c.Change(d);
            d.BitBtnOk->click();
            return int(QDialog::Accepted);
        });
        // With no row selected the Edit button opens nothing.
        Main().Index->BitBtnEditDB->click();  // nothing selected: no dialog
        EXPECT_TRUE(script.Opened.empty());
        Main().Index->VSTIndexDB->selectRow(0);
        Main().Index->BitBtnEditDB->click();
        ExpectFrameGone();

        const DatabaseEntry& edited = Rows()[0];
        EXPECT_EQ(edited.ID == "<old-disk>", c.IdKept) << edited.ID;
        EXPECT_EQ(edited.ID.empty(), false);
        // Status "Completed", TypeStatus "08", TotalItems "7" and the RealName joined: an edit
        // must keep every one of them.
        EXPECT_EQ(edited.Status + edited.TypeStatus + edited.TotalItems + edited.RealName, "Completed087ddddddddddddd");
        EXPECT_TRUE(edited.Active);
        // The catalogue on disk already holds the new ID when the button returns.
        EXPECT_EQ(CatalogueOnDisk(Db())[0].ID, edited.ID);
        m_app.reset();
    }
}

TEST_F(DatabaseDialogsTest, EditedFieldsAreTrimmedAndTheStartValuesRoundTrip) {
    DatabaseEntry row = Row("data", "ddddddddddddd", "<disk>");
    row.ScheduledText = "Yes";
    row.TypeSheduled = "1";
    // TimeEvery "3" shows as "Month" in the combo.
    row.TimeEvery = "3";
    row.StartDate = std::to_string(ToLocalUnixSeconds({2030, 12, 31, 0, 0, 1}));
    Start({row});
    Script script;
    script.On<TEditDBMain>("TEditDBMain", [&](TEditDBMain& d) {
        EXPECT_TRUE(d.CheckBoxScheduledUpdates->isChecked());
        EXPECT_TRUE(d.LabelEvery->isEnabled());
        EXPECT_EQ(d.ComboBoxTimeEvery->currentText(), "Month");
        // Leading tab and spaces and trailing spaces are stripped, giving "new title".
        d.EditDBTitle->setText("\t new title  ");
        d.MemoExclFolder->setPlainText("\n\n  /srv/data/cache\t\n\n");
        d.BitBtnOk->click();
        return int(QDialog::Accepted);
    });
    Main().Index->VSTIndexDB->selectRow(0);
    Main().Index->BitBtnEditDB->click();
    const DatabaseEntry& edited = Rows()[0];
    EXPECT_EQ(edited.NameDatabase, "new title");
    EXPECT_EQ(edited.ExcludeText, "/srv/data/cache;");
    EXPECT_EQ(edited.Exclude, "/srv/data/cache[///]");
    // The included folder is kept as it was because the edit left that list alone.
    EXPECT_EQ(edited.IncludeText, "/srv/data/;");
    // The start values go into the pickers and come back unchanged when not edited.
    EXPECT_EQ(edited.StartDate, row.StartDate);
    EXPECT_EQ(edited.StartTime, row.StartTime);
    EXPECT_EQ(edited.TimeEvery, "3");
    EXPECT_EQ(edited.TypeSheduled, "1");
}

TEST_F(DatabaseDialogsTest, DeletingTheSecondOfThreeRenumbersAndRewritesTheCatalogue) {
    Start({Row("a", "aaaaaaaaaaaaa", "<1>"), Row("b", "bbbbbbbbbbbbb", "<2>"), Row("c", "ccccccccccccc", "<3>")});
    // A file with the database's name and another extension is deleted along with the index files.
    WriteText(Db() + "bbbbbbbbbbbbb.dbp", "left by other software");
    Script script;
    script.On<TDeleteDBMain>("TDeleteDBMain", [&](TDeleteDBMain& d) {
        ExpectDialogFrame();
        EXPECT_EQ(d.PanelDelete->text(), "b");
        d.BitBtnOk->click();
        return int(QDialog::Accepted);
    });
    Main().Index->BitBtnDeleteDB->click();  // nothing selected: no dialog
    EXPECT_TRUE(script.Opened.empty());
    Main().Index->VSTIndexDB->selectRow(1);
    Main().Index->BitBtnDeleteDB->click();
    ExpectFrameGone();

    EXPECT_EQ(Column(Rows(), &DatabaseEntry::NameDatabase), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(Column(Rows(), &DatabaseEntry::Number), (std::vector<std::string>{"1", "2"}));
    for (const char* ext : {".prt", ".dbt", ".dbp"}) EXPECT_FALSE(fs::exists(Db() + "bbbbbbbbbbbbb" + ext)) << ext;
    EXPECT_TRUE(fs::exists(Db() + "aaaaaaaaaaaaa.dbt"));
    EXPECT_TRUE(fs::exists(Db() + "ccccccccccccc.prt"));
    const std::vector<std::string> lines = SplitLines(ReadText(Db() + "Databases.ini"));
    ASSERT_GT(lines.size(), 2u);
    // The second line of the catalogue holds the count, which must now be 2.
    EXPECT_EQ(lines[1], "NumberDatabases:2");
    // The remaining rows keep their IDs and order; only Number is renumbered.
    EXPECT_EQ(Column(CatalogueOnDisk(Db()), &DatabaseEntry::ID), (std::vector<std::string>{"<1>", "<3>"}));
    // The Search tab's database list is updated by the same delete.
    EXPECT_EQ(Main().Search->SearchDbModel->Rows().size(), 2u);
}

TEST_F(DatabaseDialogsTest, DeletingTheOnlyDatabaseRemovesItsFilesAndEmptiesTheLists) {
    Start({Row("only", "ooooooooooooo", "<1>")});
    // Extra state to prove that deleting the last database clears it all: a tree file, a shown
    // result and a tree item.
    WriteText(Db() + "tree.txt", "only\n");
    ResultRecord hit;
    hit.Name = "x.txt";
    hit.Folder = std::make_shared<const std::string>("/srv/only/");
    hit.Database = std::make_shared<const std::string>("only");
    Main().Search->ResultModel->Append(hit);
    Main().Search->ResultModel->Flush();
    Main().Index->TreeViewDB->addTopLevelItem(new QTreeWidgetItem(QStringList{"/srv/only/"}));
    ASSERT_EQ(Main().Search->SearchDbModel->Rows().size(), 1u);

    Script script;
    script.On<TDeleteDBMain>("TDeleteDBMain", [](TDeleteDBMain& d) {
        d.BitBtnOk->click();
        return int(QDialog::Accepted);
    });
    Main().Index->VSTIndexDB->selectRow(0);
    Main().Index->BitBtnDeleteDB->click();

    EXPECT_TRUE(Rows().empty());
    // With no database left, the catalogue file itself is removed, not rewritten empty.
    for (const char* name : {"Databases.ini", "tree.txt", "ooooooooooooo.prt", "ooooooooooooo.dbt"})
        EXPECT_FALSE(fs::exists(Db() + name)) << name;
    EXPECT_TRUE(Main().Search->SearchDbModel->Rows().empty());
    EXPECT_EQ(Main().Search->ResultModel->rowCount(), 0);
    EXPECT_EQ(Main().Index->TreeViewDB->topLevelItemCount(), 0);
}

TEST_F(DatabaseDialogsTest, TheButtonsRefuseWhileARunIsActive) {
    Start({Row("a", "aaaaaaaaaaaaa", "<1>")});
    Main().Index->VSTIndexDB->selectRow(0);
    IndexTab& tab = *Main().Index;
    struct Busy {
        const char* What;
        std::function<void(bool on)> Set;
        const char* Notice;
    };
    // Three ways of being busy, each tried with all five buttons, fifteen clicks in all. Every
    // click must open only the matching notice.
    const Busy states[] = {
        {"index run", [](bool on) { AppRunState().IndexingActive = on; }, "TStopIndexMain"},
        {"marker file",
         [this](bool on) { on ? WriteText(Db() + "semaphore", "\n") : (void)fs::remove(Db() + "semaphore"); },
         "TStopIndexMain"},
        {"search run", [](bool on) { AppRunState().SearchingActive = on; }, "TStopSearchMain"},
    };
    for (const Busy& busy : states) {
        for (QPushButton* button :
             {tab.BitBtnNewDB, tab.BitBtnEditDB, tab.BitBtnDeleteDB, tab.BitBtnExportDB, tab.BitBtnImportDB}) {
            SCOPED_TRACE(std::string(busy.What) + " / " + button->objectName().toStdString());
            Script script;
            busy.Set(true);
            button->click();
            // Cleared before the checks, so a failed expectation never leaves the next iteration
            // busy. For the marker this removes the file again.
            busy.Set(false);
            EXPECT_EQ(script.Opened, std::vector<std::string>{busy.Notice});
            EXPECT_FALSE(AppRunState().DialogOpen);
        }
    }
    EXPECT_EQ(Rows().size(), 1u);
}

// Export two of three databases from one program folder and import them into another.
TEST_F(DatabaseDialogsTest, ExportThenImportBetweenTwoProgramFolders) {
    const std::string archive = Folder + "backup.exp";
    Start({Row("a", "aaaaaaaaaaaaa", "<disk-a>"), Row("b", "bbbbbbbbbbbbb", "<disk-b>"),
           Row("c", "ccccccccccccc", "<disk-c>")});
    // A check mark in the main list, which must not carry into the export list and must survive
    // the export.
    Main().Index->IndexModel->SetChecked(1, true);
    {
        Script script;
        // The first file choice is cancelled with "", the second returns the archive path.
        script.Paths = {"", archive};
        script.On<TExportDBMain>("TExportDBMain", [&](TExportDBMain& d) {
            ExpectDialogFrame();
            EXPECT_EQ(d.MemoLog->Lines(), QStringList{"Select the Databases to Export ..."});
            // Stops here instead of indexing rows that are not there.
            if (d.ExportModel->rowCount() != 3) {
                ADD_FAILURE() << "the export list holds " << d.ExportModel->rowCount() << " rows";
                return int(QDialog::Rejected);
            }
            EXPECT_EQ(d.ExportModel->CheckedCount(), 0);
            EXPECT_EQ(d.ExportModel->Rows()[1].Status, "Queued");  // copied with the row
            EXPECT_TRUE(d.ExportModel->Rows()[1].TypeStatus.empty());
            d.BitBtnOk->click();  // nothing checked: no file is asked for
            EXPECT_TRUE(script.Choosers.empty());
            // Rows 0 and 2, databases "a" and "c", are the ones exported.
            for (int r : {0, 2}) d.ExportModel->setData(d.ExportModel->index(r, 0), Qt::Checked, Qt::CheckStateRole);
            EXPECT_EQ(d.ExportModel->Rows()[2].Status, "Queued");
            d.BitBtnOk->click();  // the file choice is cancelled
            EXPECT_FALSE(fs::exists(archive));
            d.BitBtnOk->click();
            EXPECT_EQ(d.MemoLog->Lines(),
                      (QStringList{"Read Databases ...", "Compress Databases ...", "", "Successful!"}));
            d.BitBtnCancel->click();
            EXPECT_FALSE(d.isVisible());
            return int(QDialog::Rejected);
        });
        Main().Index->BitBtnExportDB->click();
        ExpectFrameGone();
        EXPECT_TRUE(script.Errors.empty());
        // The OK press with nothing checked asked for no file, so only the two later presses
        // asked.
        ASSERT_EQ(script.Choosers.size(), 2u);
        EXPECT_EQ(script.Choosers[0], std::make_pair(ChooserKind::SaveFile, std::string("Save File Export ..")));
    }
    EXPECT_TRUE(fs::exists(archive));
    EXPECT_FALSE(fs::exists(Folder + "tmp"));
    EXPECT_EQ(Rows()[1].Status, "Queued");  // the export changes nothing in the database list
    // The first program is shut down before Folder changes. Db() follows Folder, so the next Start
    // works in the second folder.
    m_app.reset();

    // The second program folder, with three databases of its own.
    const std::string first = Folder;
    Folder = first + "second/";
    fs::create_directories(Folder);
    Start({Row("x", "xxxxxxxxxxxxx", "<disk-x>"), Row("y", "yyyyyyyyyyyyy", "<disk-y>"),
           Row("z", "zzzzzzzzzzzzz", "<disk-z>")});
    Script script;
    script.Paths = {archive};
    script.On<TImporDBMain>("TImporDBMain", [&](TImporDBMain& d) {
        ExpectDialogFrame();
        EXPECT_EQ(d.MemoLog->Lines(), QStringList{"Select Database to Import (v5 or v2020) ..."});
        d.BitBtnSelectDB->click();
        EXPECT_EQ(d.ProgressBarImport->value(), 0);
        const QStringList log = d.MemoLog->Lines();
        EXPECT_EQ(log.first(), "Begin Decompress ...");
        EXPECT_TRUE(log.contains("Ending ...")) << log.join('|').toStdString();
        EXPECT_EQ(log.mid(log.size() - 4), (QStringList{"Update Databases ...", "", "Successful!", ""}));
        d.BitBtnClose->click();
        EXPECT_FALSE(d.isVisible());
        return int(QDialog::Rejected);
    });
    Main().Index->BitBtnImportDB->click();
    ExpectFrameGone();
    EXPECT_TRUE(script.Errors.empty());

    ASSERT_EQ(Rows().size(), 5u);
    EXPECT_EQ(Column(Rows(), &DatabaseEntry::Number), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    // Imported rows are appended after the existing ones in archive order and numbered on from 4.
    EXPECT_EQ(Column(Rows(), &DatabaseEntry::NameDatabase), (std::vector<std::string>{"x", "y", "z", "a", "c"}));
    for (size_t i : {3u, 4u}) {
        // Imported rows arrive unchecked and with an empty status, whatever they had when
        // exported.
        EXPECT_FALSE(Rows()[i].Active);
        EXPECT_TRUE(Rows()[i].Status.empty());
    }
    EXPECT_EQ(Rows()[3].ID, "<disk-a>");
    EXPECT_EQ(Rows()[4].ID, "<disk-c>");
    EXPECT_EQ(ReadText(Db() + "aaaaaaaaaaaaa.dbt"), EntryFile("a"));
    EXPECT_EQ(ReadText(Db() + "ccccccccccccc.prt"), FolderFile("c"));
    // Only the checked databases were in the archive.
    EXPECT_FALSE(fs::exists(Db() + "bbbbbbbbbbbbb.dbt"));
    EXPECT_FALSE(fs::exists(Folder + "tmp"));
    EXPECT_EQ(Column(CatalogueOnDisk(Db()), &DatabaseEntry::RealName),
              (std::vector<std::string>{"xxxxxxxxxxxxx", "yyyyyyyyyyyyy", "zzzzzzzzzzzzz", "aaaaaaaaaaaaa",
                                        "ccccccccccccc"}));

    // The imported databases are in the search list and a search finds their entries.
    std::vector<SearchTarget> targets;
    // Targets built from the search list prove the imported rows reached it with their real names.
    for (const SearchDbRow& row : Main().Search->SearchDbModel->Rows())
        targets.push_back({row.Name, row.NameRealHide, true});
    ASSERT_EQ(targets.size(), 5u);
    SearchRequest request;
    request.Query = "*-file.txt";
    ResultList found;
    SearchRun(Db(), targets, request, found);
    std::vector<std::string> databases;
    for (const ResultRecord& hit : found.Rows) databases.push_back(*hit.Database);
    // Sorted because only which databases were hit is checked, not in what order.
    std::sort(databases.begin(), databases.end());
    EXPECT_EQ(databases, (std::vector<std::string>{"a", "c", "x", "y", "z"}));
}

TEST_F(DatabaseDialogsTest, ExportCannotBeClosedWhileItRunsAndAFailureLeavesItClosable) {
    Start({Row("a", "aaaaaaaaaaaaa", "<1>")});
    Script script;
    // The first export succeeds; the second aims into a folder that does not exist, to make the
    // export fail.
    script.Paths = {Folder + "backup.exp", Folder + "no-such-folder/backup.exp"};
    std::vector<bool> visibleDuringRun;
    script.On<TExportDBMain>("TExportDBMain", [&](TExportDBMain& d) {
        d.ExportModel->setData(d.ExportModel->index(0, 0), Qt::Checked, Qt::CheckStateRole);
        // Runs at the export's first pump: every way of closing is tried while it runs.
        QTimer::singleShot(0, &d, [&] {
            EXPECT_FALSE(d.Idle());
            d.close();
            d.BitBtnCancel->click();
            QTest::keyClick(&d, Qt::Key_Escape);
            QTest::keyClick(&d, Qt::Key_F4, Qt::AltModifier);
            visibleDuringRun.push_back(d.isVisible());
        });
        d.BitBtnOk->click();
        EXPECT_TRUE(d.Idle());
        EXPECT_TRUE(d.isVisible());

        d.BitBtnOk->click();  // into a folder that does not exist
        EXPECT_TRUE(d.Idle());
        EXPECT_TRUE(d.MemoLog->Lines().last().contains("no-such-folder"));
        EXPECT_FALSE(fs::exists(Folder + "tmp"));
        d.BitBtnCancel->click();
        EXPECT_FALSE(d.isVisible());
        return int(QDialog::Rejected);
    });
    Main().Index->BitBtnExportDB->click();
    // One entry: the timer fired exactly once, and the dialog was still visible after every
    // attempt.
    EXPECT_EQ(visibleDuringRun, std::vector<bool>{true});
    // The failed export reports through an error dialog, whose text names the missing folder.
    EXPECT_EQ(script.Opened, (std::vector<std::string>{"TExportDBMain", "ErrorDialog"}));
    ASSERT_EQ(script.Errors.size(), 1u);
    EXPECT_NE(script.Errors[0].find("no-such-folder"), std::string::npos) << script.Errors[0];
    EXPECT_TRUE(fs::exists(Folder + "backup.exp"));
    EXPECT_FALSE(fs::exists(Folder + "no-such-folder"));
}

TEST_F(DatabaseDialogsTest, AnImportThatFailsAddsNoRowAndLeavesTheDialogClosable) {
    Start({Row("a", "aaaaaaaaaaaaa", "<1>")});
    // Kept so that the failed import can be shown to leave the catalogue byte for byte the same.
    const std::string catalogue = ReadText(Db() + "Databases.ini");
    WriteText(Folder + "broken.exp", "this is not a ZIP archive");
    Script script;
    script.Paths = {Folder + "broken.exp"};
    script.On<TImporDBMain>("TImporDBMain", [&](TImporDBMain& d) {
        d.BitBtnSelectDB->click();
        EXPECT_TRUE(d.Idle());
        EXPECT_EQ(d.ProgressBarImport->value(), 0);
        EXPECT_TRUE(d.MemoLog->Lines().last().contains("broken.exp")) << d.MemoLog->Lines().join('|').toStdString();
        d.BitBtnClose->click();
        EXPECT_FALSE(d.isVisible());
        return int(QDialog::Rejected);
    });
    Main().Index->BitBtnImportDB->click();
    EXPECT_EQ(script.Opened, (std::vector<std::string>{"TImporDBMain", "ErrorDialog"}));
    EXPECT_EQ(Rows().size(), 1u);
    EXPECT_EQ(ReadText(Db() + "Databases.ini"), catalogue);
    EXPECT_FALSE(fs::exists(Folder + "tmp"));
    // The single chooser call, an open-file chooser with this caption.
    EXPECT_EQ(script.Choosers.at(0), std::make_pair(ChooserKind::OpenFile, std::string("Import File Marl ( *.exp )")));
}

TEST_F(DatabaseDialogsTest, CaptionsFollowTheLanguage) {
    // No databases are needed; the dialogs' captions exist without any.
    Start({});
    AppWindows& w = m_app->Windows();
    EXPECT_EQ(w.NewDB->windowTitle(), "New Database");
    EXPECT_EQ(w.ExportDB->windowTitle(), "Export Database");
    SetText("vHlp1000", "Neue Datenbank");
    SetText("vHlp1040", "Exportieren");
    SetText("vCap3000", "Titel:");
    SetText("vCap4140", "Gut");
    SetText("vCap4490", "Los");
    SetText("vCap4470", "Archiv");
    // The new texts reach a dialog only when its ApplyLanguage runs, so each of the five is
    // applied.
    for (auto apply : std::initializer_list<std::function<void()>>{
             [&] { w.NewDB->ApplyLanguage(); }, [&] { w.EditDB->ApplyLanguage(); },
             [&] { w.DeleteDB->ApplyLanguage(); }, [&] { w.ExportDB->ApplyLanguage(); },
             [&] { w.ImportDB->ApplyLanguage(); }})
        apply();
    EXPECT_EQ(w.NewDB->windowTitle(), "Neue Datenbank");
    // None of the six replaced texts is the Edit dialog's title, so it stays in English.
    EXPECT_EQ(w.EditDB->windowTitle(), "Edit Database");
    EXPECT_EQ(w.NewDB->LabelDBTitle->text(), "Titel:");
    EXPECT_EQ(w.EditDB->BitBtnOk->text(), "Gut");
    // The one replaced text appears on both the Edit and the Delete OK buttons.
    EXPECT_EQ(w.DeleteDB->BitBtnOk->text(), "Gut");
    EXPECT_EQ(w.ExportDB->windowTitle(), "Exportieren");
    EXPECT_EQ(w.ExportDB->BitBtnOk->text(), "Los");
    EXPECT_EQ(w.ImportDB->BitBtnSelectDB->text(), "Archiv");
}

}  // namespace
}  // namespace marl
