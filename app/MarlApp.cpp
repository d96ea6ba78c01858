#include "app/MarlApp.h"

#include <QGuiApplication>
#include <QScreen>

#include "ui/Modal.h"
#include "ui/Notices.h"
#include "app/Startup.h"
#include "app/TAboutMain.h"
#include "core/IndexFiles.h"
#include "core/RunMarker.h"
#include "dbadmin/TDeleteDBMain.h"
#include "dbadmin/TEditDBMain.h"
#include "dbadmin/TExportDBMain.h"
#include "dbadmin/TImporDBMain.h"
#include "dbadmin/TNewDBMain.h"
#include "settings/TSetupMain.h"
#include "settings/TVersionMarlMain.h"
#include "settings/UiText.h"
#include "views/ResultOpenActions.h"
#include "views/TChangePathMain.h"
#include "views/TOpen10Main.h"

namespace marl {

namespace {

// Stored bounds larger than the screens, or off them, are brought onto the screens' free area.
void FitOnScreen(QWidget& window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->availableVirtualGeometry();
    const WindowBounds fit = ClampWindowBounds({window.x(), window.y(), window.width(), window.height()},
                                               {area.x(), area.y(), area.width(), area.height()});
    window.resize(fit.Width, fit.Height);
    window.move(fit.Left, fit.Top);
}

}  // namespace

void TMarlBOOT::FormCreate() {
    m_state.Options.ShowIcons = true;
    ResetLang();
    RunHandler(&m_main, [this] { m_main.readINI(); });
    FitOnScreen(m_main);
    RunHandler(&m_main, [this] {
        m_main.ReadDataBases();
        m_main.readINICheckDB();
    });
    // A marker left by a program that ended during an index run goes; the marker of a run that
    // is still going (the companion's) stays.
    CheckMarker(m_state.Folders.Databases);
    // What runs killed between their renames left is put right before anything reads it.
    RunHandler(&m_main, [this] { RecoverIndexFolder(m_state.Folders.Databases); });
    RunHandler(&m_main, [this] { m_main.DatabasesFolderCheck(); });
}

MarlApp::MarlApp(const std::string& programFolder)
    : MarlApp(ChooseProgramFolders(programFolder, ProcessFolderEnvironment())) {}

MarlApp::MarlApp(ProgramFolders folders) : m_state(std::move(folders)) {
    m_main = std::make_unique<TMarlMain>(m_state);
    // The dialogs belong to the main window (centred on it, gone with it), in creation order.
    TMarlMain* owner = m_main.get();
    m_windows.Setup = new TSetupMain(m_state, owner);
    m_windows.NewDB = new TNewDBMain(m_state, owner);
    m_windows.EditDB = new TEditDBMain(m_state, owner);
    m_windows.About = new TAboutMain(owner);
    m_windows.DeleteDB = new TDeleteDBMain(m_state, owner);
    m_windows.ExportDB = new TExportDBMain(m_state, owner);
    m_windows.StopIndex = MakeStopIndexNotice(owner);
    m_windows.ImportDB = new TImporDBMain(m_state, owner);
    m_windows.StopSearch = MakeStopSearchNotice(owner);
    m_windows.Open10 = new TOpen10Main(owner);
    m_windows.Successful = MakeSuccessfulNotice(owner);
    m_windows.Version = new TVersionMarlMain(owner);
    m_windows.DBPathError = new TDBPathErrorMain([this] { return m_state.Folders.Databases; }, owner);
    m_windows.ChangePath = new TChangePathMain(owner);
    m_main->ResultActions->SetDialogs(m_windows.Open10, m_windows.ChangePath);
    m_windows.Setup->SetVersionDialog(m_windows.Version);
    m_main->ConnectSetup(*m_windows.Setup);
    m_main->SetWindows(&m_windows);
    TMarlBOOT(*m_main, m_state).FormCreate();
}

MarlApp::~MarlApp() = default;

}  // namespace marl
