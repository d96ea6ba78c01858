// The main window's side of the setup dialog: applying a language to every window and the
// chosen font to the windows that follow it.

#include <QAction>
#include <QTabWidget>

#include "ui/AppState.h"
#include "app/FirstStartHint.h"
#include "app/DiskStates.h"
#include "app/HelpBar.h"
#include "app/HelpTab.h"
#include "app/IndexTab.h"
#include "ui/ListView.h"
#include "ui/Notices.h"
#include "app/TAboutMain.h"
#include "app/SearchDbListModel.h"
#include "app/SearchTab.h"
#include "app/TMarlMain.h"
#include "ui/Widgets.h"
#include "core/Text.h"
#include "dbadmin/DatabaseListModel.h"
#include "dbadmin/TDeleteDBMain.h"
#include "dbadmin/TEditDBMain.h"
#include "dbadmin/TExportDBMain.h"
#include "dbadmin/TImporDBMain.h"
#include "dbadmin/TNewDBMain.h"
#include "settings/Language.h"
#include "settings/QtText.h"
#include "settings/TSetupMain.h"
#include "settings/TVersionMarlMain.h"
#include "views/ResultOpenActions.h"
#include "views/TChangePathMain.h"
#include "views/TreeBrowser.h"

namespace marl {

// Starts from the full FontWindows list and drops the About and Successful windows, so those two
// keep their own font when the chosen family or size is applied.
std::vector<QWidget*> AppWindows::ChosenFontWindows() const {
    std::vector<QWidget*> windows = FontWindows();
    std::erase_if(windows, [this](QWidget* w) { return w == About || w == Successful; });
    return windows;
}

// The main window comes first, then the other windows that follow the chosen font; each window's
// current font is copied and only its family is replaced, so a size set by ApplyChosenFontSize
// stays.
void TMarlMain::ApplyChosenFontName() {
    const QString family = QString::fromStdString(m_state.Options.FontName);
    std::vector<QWidget*> windows{this};
    if (m_windows) {
        const std::vector<QWidget*> others = m_windows->ChosenFontWindows();
        windows.insert(windows.end(), others.begin(), others.end());
    }
    // The roll-out header buttons are children of this window and follow its font.
    for (QWidget* window : windows) {
        QFont f = window->font();
        f.setFamily(family);
        window->setFont(f);
    }
}

void TMarlMain::ApplyChosenFontSize() {
    // FontSizeText is parsed as a whole number; text that does not parse gives 0, and 0 or a
    // negative value leaves every font as it is, e.g. "11" gives 11 points while "big" changes
    // nothing.
    const int points = static_cast<int>(ParseInt64(m_state.Options.FontSizeText).value_or(0));
    if (points <= 0) return;
    std::vector<QWidget*> windows{this};
    if (m_windows) {
        const std::vector<QWidget*> others = m_windows->ChosenFontWindows();
        windows.insert(windows.end(), others.begin(), others.end());
        // Unlike the family, the size also reaches the Version window.
        if (m_windows->Version) windows.push_back(m_windows->Version);
    }
    for (QWidget* window : windows) {
        QFont f = window->font();
        f.setPointSize(points);
        window->setFont(f);
    }
}

void TMarlMain::ApplyLanguage() {
    // Tab captions are set by position 0 to 2, so moving a tab in PageControl1 changes which
    // caption it receives.
    PageControl1->setTabText(0, TextOf("vCap0010"));
    PageControl1->setTabText(1, TextOf("vCap0020"));
    PageControl1->setTabText(2, TextOf("vCap0030"));
    StaticTextSetup->setText(TextOf("vCap0040"));
    StaticTextAbout->setText(TextOf("vCap0050"));
    StatusHelp->SetText(TextOf("vCap0900"));
    ShowMarl->setText(TextOf("vCap9000"));
}

// Texts are applied window by window; everything optional is null-checked because it may not exist
// yet when a language is applied, while Search, Index and Help are used directly.
void TMarlMain::ApplyLanguageToAll() {
    ApplyLanguage();
    Search->ApplyLanguage();
    if (ResultActions) ResultActions->ApplyLanguage();
    if (Disks) Disks->ApplyLanguage();
    // The tab writes the tree switch caption last: the "On" text whatever the switch's state.
    if (TreeBrowse) TreeBrowse->ApplyLanguage();
    Index->ApplyLanguage();
    Help->ApplyLanguage();
    if (SearchHint) SearchHint->ApplyLanguage();
    if (m_windows) {
        if (m_windows->Setup) m_windows->Setup->ApplyLanguage();
        if (m_windows->NewDB) m_windows->NewDB->ApplyLanguage();
        if (m_windows->EditDB) m_windows->EditDB->ApplyLanguage();
        if (m_windows->DeleteDB) m_windows->DeleteDB->ApplyLanguage();
        if (m_windows->ExportDB) m_windows->ExportDB->ApplyLanguage();
        if (m_windows->ImportDB) m_windows->ImportDB->ApplyLanguage();
        if (m_windows->Version) m_windows->Version->ApplyLanguage();
        for (NoticeDialog* notice : {m_windows->StopIndex, m_windows->StopSearch})
            if (notice) notice->ApplyLanguage();
        if (m_windows->ChangePath) m_windows->ChangePath->ApplyLanguage();
    }

    // Database rows carry texts in the current language, so they are rewritten, both models are
    // told their rows changed, and both list viewports are repainted to show the new texts at
    // once.
    RetranslateRows(Index->IndexModel->Rows(), Search->SearchDbModel->Rows());
    Index->IndexModel->RowsChanged();
    Search->SearchDbModel->RowsChanged();
    Index->VSTIndexDB->viewport()->update();
    Search->VSTSearchDB->viewport()->update();
}

}  // namespace marl
