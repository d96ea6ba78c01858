#pragma once
// The main window: three tabs ("Search", "Index Menu", "Help"), the "Setup" and "About"
// links, the help bar with its activity lamps, and the tray icon. It owns the three lists'
// rows (through the tabs' models), runs the start-up steps that prepare the folders, reads
// and writes the settings, and shuts down cleanly.

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QDialog;
class QMenu;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;

namespace marl {

struct AppState;
struct DatabaseEntry;
struct IniSettings;
class ClickLabel;
class FirstStartHint;
class DiskStates;
class HelpBar;
class HelpTab;
class IndexRunController;
class IndexTab;
class NoticeDialog;
class ResultOpenActions;
class SearchRunController;
class SearchTab;
class TAboutMain;
class TChangePathMain;
class TDBPathErrorMain;
class TDeleteDBMain;
class TEditDBMain;
class TExportDBMain;
class TImporDBMain;
class TNewDBMain;
class TOpen10Main;
class TreeBrowser;
class TSetupMain;
class TVersionMarlMain;

// The program's other windows, created after the main window in a fixed order.
struct AppWindows {
    TNewDBMain* NewDB = nullptr;
    TEditDBMain* EditDB = nullptr;
    TSetupMain* Setup = nullptr;
    TAboutMain* About = nullptr;
    TDeleteDBMain* DeleteDB = nullptr;
    TExportDBMain* ExportDB = nullptr;
    NoticeDialog* StopIndex = nullptr;
    TImporDBMain* ImportDB = nullptr;
    NoticeDialog* StopSearch = nullptr;
    TOpen10Main* Open10 = nullptr;
    NoticeDialog* Successful = nullptr;
    TVersionMarlMain* Version = nullptr;
    TDBPathErrorMain* DBPathError = nullptr;
    TChangePathMain* ChangePath = nullptr;

    // The windows whose font follows the font settings.
    std::vector<QWidget*> FontWindows() const;
    // The windows whose font the setup dialog's font and size boxes change: those above but
    // the About box and the success notice (the size box also changes the version dialog).
    std::vector<QWidget*> ChosenFontWindows() const;
};

class TMarlMain : public QWidget {
    Q_OBJECT
public:
    // Creating the window runs FormCreate: caption, folders, tmp emptied, flags, defaults.
    explicit TMarlMain(AppState& state);
    ~TMarlMain() override;

    void SetWindows(AppWindows* windows) { m_windows = windows; }
    AppState& State() { return m_state; }
    AppWindows* Windows() const { return m_windows; }

    // Catalogue: both database lists are loaded from / written to Databases.ini.
    // Writing is a locked transaction that keeps what other programs changed meanwhile; the
    // lists then show the catalogue as the file holds it.
    void ReadDataBases();
    void WriteDataBases();
    // Re-reads the catalogue when another program changed it, keeping this window's unsaved
    // changes, check marks, statuses and selection. Does nothing while a run or dialog is busy.
    void RefreshCatalogue();
    // Settings: readINI applies marl.ini to the windows; readINICheckDB only the tick
    // letters of the two database lists; WriteIni collects everything from the widgets.
    void readINI();
    void readINICheckDB();
    void WriteIni();
    // Resets a missing databases folder to the default one, with the notice.
    void DatabasesFolderCheck();
    // The busy rule of the catalogue operations: true when the operation may proceed,
    // otherwise the "Please, Stop Index" or "Please, Stop Search" notice was shown.
    bool BusyGuard();

    // Answers the setup dialog's announcements: languages, fonts, list options and the
    // databases folder chosen there.
    void ConnectSetup(TSetupMain& setup);

    // Shows the window as the settings left it: centred unless a place was stored, in the
    // stored state.
    void ShowFromSettings();

    // Handlers.
    void PageControl1Change(int tab);
    void StaticTextSetupClick();
    void StaticTextAboutClick();
    void TrayIconClick();
    // A second start of the program asks for the window: out of the tray as the tray icon
    // brings it, or out of the minimized state, and to the front.
    void BringToFront();
    // Whether the desktop has a system tray to minimize into. Without one the window minimizes
    // as usual and stays on the task bar. Tests replace it (the offscreen platform has no tray).
    std::function<bool()> SystemTrayAvailable;
    // The database buttons of the Index tab. Each passes the BusyGuard, then opens its dialog
    // with the schedule timer off and DialogOpen set; New, Edit and Delete write the catalogue
    // afterwards when the dialog changed rows. Edit and Delete need a selected row, Export a
    // database to export.
    void BitBtnNewDBClick();
    void BitBtnEditDBClick();
    void BitBtnDeleteDBClick();
    void BitBtnExportDBClick();
    void BitBtnImportDBClick();
    // The index run: "Index" / "Stop Index", its 250 ms progress tick and the 5 s schedule tick.
    void BitBtnIndexDBClick();
    void TimerIndexTimer();
    void TimerScheduledTimer();
    // The search run: "Search" / "Stop Search", also pressed by Enter in the query and content boxes.
    void BitBtnSearchClick();
    void FormCloseQuery();
    void FormClose();
    void SetGridLines(bool on);
    void ApplyFontSettings();
    // The setup dialog's font name and font size applied to ChosenFontWindows().
    void ApplyChosenFontName();
    void ApplyChosenFontSize();
    // ApplyLanguage re-reads this window's own texts (tabs, links, help bar, tray menu);
    // ApplyLanguageToAll re-reads every window's texts, then re-translates the status cells
    // of both database lists from their codes and repaints them.
    void ApplyLanguage();
    void ApplyLanguageToAll();
    // The show-icons option: the result list's file-type icons and its first header image
    // (the tree browser always shows its icons).
    void SetShowIcons(bool on);

    QTabWidget* PageControl1;
    SearchTab* Search;
    IndexTab* Index;
    HelpTab* Help;
    ClickLabel* StaticTextSetup;
    ClickLabel* StaticTextAbout;
    HelpBar* StatusHelp;
    QSystemTrayIcon* TrayIcon;
    QMenu* PopupTh;
    QAction* ShowMarl;
    QTimer* TimerIndex;
    QTimer* TimerScheduled;
    IndexRunController* IndexRuns = nullptr;
    SearchRunController* SearchRuns = nullptr;
    // The result list's open actions and the Index tab's tree browser.
    ResultOpenActions* ResultActions = nullptr;
    TreeBrowser* TreeBrowse = nullptr;
    // Over the empty result list while no database has been indexed: how to begin.
    FirstStartHint* SearchHint = nullptr;
    // The disks of the databases: states, watcher, opening where a disk is now.
    DiskStates* Disks = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormCreate();
    QWidget* BuildLinks();
    void BindHelpTexts();
    void InstallRuns();
    void InstallViews();
    void InstallDatabaseButtons();
    void InstallShortcuts();
    // Opens a catalogue dialog in its frame; true when it changed the catalogue (then written).
    bool RunCatalogueDialog(QDialog& dialog, bool writeWhenDirty);
    void AdoptCatalogue(std::vector<DatabaseEntry> merged);
    // The settings of one line of marl.ini (the column keys excepted, see readINI).
    void ApplyIniSettings(const IniSettings& ini);
    void ApplyIniWindow(const IniSettings& ini);
    void ApplyIniColumns(const IniSettings& ini);
    void ApplyIniSwitches(const IniSettings& ini);

    AppState& m_state;
    AppWindows* m_windows = nullptr;
    bool m_autoPlace = true;   // centred on the screen until the settings store a place
    std::string m_startState;  // window state stored in the settings
};

}  // namespace marl
