// The window side of the settings file: applying marl.ini to the widgets at start-up and
// collecting the widgets' state when it is written.

#include <QCheckBox>
#include <QTreeWidget>

#include "ui/AppState.h"
#include "app/IndexTab.h"
#include "ui/ListView.h"
#include "ui/Modal.h"
#include "app/SearchDbListModel.h"
#include "app/SearchTab.h"
#include "app/TMarlMain.h"
#include "core/Text.h"
#include "dbadmin/DatabaseListModel.h"
#include "settings/Language.h"
#include "settings/SettingsFile.h"
#include "settings/TSetupMain.h"
#include "views/ResultListModel.h"

namespace marl {

namespace {

// The list columns whose widths and positions the settings keep, in key order.
constexpr int kResultColumns[kResultColumnCount] = {1, 2, 3, 4, 5, 6};
constexpr int kSearchDbColumns[kSearchDbColumnCount] = {1, 2, 3};
constexpr int kIndexDbColumns[kIndexDbColumnCount] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 20};

template <size_t N>
void ApplyColumns(ListView* view, const int (&columns)[N], const std::array<std::optional<int>, N>& widths,
                  const std::array<std::optional<int>, N>& positions) {
    std::vector<std::pair<int, int>> wanted;
    for (size_t k = 0; k < N; ++k) {
        if (widths[k]) view->SetColumnWidth(columns[k], *widths[k]);
        if (positions[k]) wanted.emplace_back(columns[k], *positions[k]);
    }
    if (!wanted.empty()) view->SetColumnPositions(wanted);
}

template <size_t N>
void CollectColumns(const ListView* view, const int (&columns)[N], std::array<std::optional<int>, N>& widths,
                    std::array<std::optional<int>, N>& positions) {
    for (size_t k = 0; k < N; ++k) {
        widths[k] = view->ColumnWidth(columns[k]);
        positions[k] = view->ColumnPosition(columns[k]);
    }
}

}  // namespace

void TMarlMain::readINI() {
    // Every line acts in file order, so a key that occurs twice acts twice and the later line
    // wins: two language lines load both languages in turn. Column widths and positions are
    // placed together after the last line, because the positions are arranged as one set.
    IniSettings whole;  // all lines, the later ones winning
    for (const IniLine& line : ReadIniLines(m_state.SettingsPath())) {
        ApplyIniLine(line, whole);
        IniSettings one;
        ApplyIniLine(line, one);
        ApplyIniSettings(one);
    }
    ApplyIniColumns(whole);
    if (m_windows && m_windows->Setup) m_windows->Setup->ShowSettings();
}

void TMarlMain::ApplyIniSettings(const IniSettings& ini) {
    AppOptions& options = m_state.Options;
    if (ini.FontName) options.FontName = *ini.FontName;
    // Loads the texts when the named language file exists; otherwise nothing changes. An
    // unreadable language file is reported without costing the rest of the settings.
    if (ini.LanguageName)
        RunHandler(this, [&] {
            if (ChangeLanguage(m_state.Folders.Lang, *ini.LanguageName, options.LanguageName)) ApplyLanguageToAll();
        });
    if (ini.FontSizeText) options.FontSizeText = *ini.FontSizeText;
    if (ini.FontName || ini.FontSizeText) ApplyFontSettings();
    ApplyIniWindow(ini);
    // The lists are still empty at start-up; the letters matter when rows already exist.
    if (ini.SearchDbTicks) {
        ApplyTickLetters(*ini.SearchDbTicks, Search->SearchDbModel->Rows());
        Search->SearchDbModel->RowsChanged();
    }
    if (ini.IndexDbTicks) {
        ApplyTickLetters(*ini.IndexDbTicks, Index->IndexModel->Rows());
        Index->IndexModel->RowsChanged();
    }
    ApplyIniSwitches(ini);
}

void TMarlMain::ApplyIniWindow(const IniSettings& ini) {
    if (ini.WindowState) m_startState = *ini.WindowState;
    if (ini.Width) {
        m_autoPlace = false;
        resize(*ini.Width, height());
    }
    if (ini.Height) resize(width(), *ini.Height);
    if (ini.Top) move(x(), *ini.Top);
    if (ini.Left) move(*ini.Left, y());
}

void TMarlMain::ApplyIniColumns(const IniSettings& ini) {
    ApplyColumns(Search->VSTSelectFilesINFO, kResultColumns, ini.ResultColumnWidths, ini.ResultColumnPositions);
    ApplyColumns(Search->VSTSearchDB, kSearchDbColumns, ini.SearchDbColumnWidths, ini.SearchDbColumnPositions);
    ApplyColumns(Index->VSTIndexDB, kIndexDbColumns, ini.IndexDbColumnWidths, ini.IndexDbColumnPositions);
}

void TMarlMain::ApplyIniSwitches(const IniSettings& ini) {
    // A switch set to the state it already has runs nothing; a change runs its handler.
    if (ini.TreeSwitch) Index->CheckBoxTreeView->setChecked(*ini.TreeSwitch);
    if (ini.SplitterWidth) Search->SetSearchPaneWidth(*ini.SplitterWidth);
    if (ini.SearchAsYouType) Search->CheckInstant->setChecked(*ini.SearchAsYouType);
    // The setup dialog's boxes hold these three options; a box set to a new state runs its handler.
    if (TSetupMain* setup = m_windows ? m_windows->Setup : nullptr) {
        if (ini.GridLines) setup->CheckBoxGrid->setChecked(*ini.GridLines);
        if (ini.OriginalIcons) setup->CheckBoxOriginalFiles->setChecked(*ini.OriginalIcons);
        if (ini.ShowIcons) setup->CheckBoxShowIcons->setChecked(*ini.ShowIcons);
    }
    if (ini.DatabaseFolder) m_state.Folders.Databases = *ini.DatabaseFolder;
}

void TMarlMain::readINICheckDB() {
    const IniSettings ini = ReadIni(m_state.SettingsPath());
    if (ini.SearchDbTicks) {
        ApplyTickLetters(*ini.SearchDbTicks, Search->SearchDbModel->Rows());
        Search->SearchDbModel->RowsChanged();
    }
    if (ini.IndexDbTicks) {
        ApplyTickLetters(*ini.IndexDbTicks, Index->IndexModel->Rows());
        Index->IndexModel->RowsChanged();
    }
}

void TMarlMain::WriteIni() {
    const AppOptions& options = m_state.Options;
    IniSettings ini;
    ini.FontName = options.FontName;
    ini.LanguageName = options.LanguageName;
    ini.FontSizeText = options.FontSizeText;
    const Qt::WindowStates state = windowState();
    if (!(state & Qt::WindowFullScreen)) {
        ini.WindowState = std::string(state & Qt::WindowMinimized   ? IniWindowState::Minimized
                                      : state & Qt::WindowMaximized ? IniWindowState::Maximized
                                                                    : IniWindowState::Normal);
    }
    ini.Width = width();
    ini.Height = height();
    ini.Top = y();
    ini.Left = x();
    CollectColumns(Search->VSTSelectFilesINFO, kResultColumns, ini.ResultColumnWidths, ini.ResultColumnPositions);
    CollectColumns(Search->VSTSearchDB, kSearchDbColumns, ini.SearchDbColumnWidths, ini.SearchDbColumnPositions);
    CollectColumns(Index->VSTIndexDB, kIndexDbColumns, ini.IndexDbColumnWidths, ini.IndexDbColumnPositions);
    ini.SearchDbTicks = TickLetters(Search->SearchDbModel->Rows());
    ini.IndexDbTicks = TickLetters(Index->IndexModel->Rows());
    ini.TreeSwitch = Index->CheckBoxTreeView->isChecked();
    ini.SplitterWidth = Search->SearchPaneWidth();
    ini.GridLines = options.GridLines;
    ini.OriginalIcons = options.OriginalIcons;
    m_state.Folders.Databases = DatabaseFolderToStore(m_state.Folders.Databases, m_state.Folders.DefaultDatabases());
    ini.DatabaseFolder = m_state.Folders.Databases;
    ini.ShowIcons = options.ShowIcons;
    ini.SearchAsYouType = Search->CheckInstant->isChecked();
    marl::WriteIni(m_state.SettingsPath(), ini);
}

}  // namespace marl
