// The main window's result views: icons on the buttons and in the lists, the result list's
// open actions and the Index tab's tree browser.

#include <QPushButton>

#include "ui/AppState.h"
#include "app/FirstStartHint.h"
#include "app/SearchDbListModel.h"
#include "app/IndexTab.h"
#include "ui/ListView.h"
#include "app/SearchTab.h"
#include "app/TMarlMain.h"
#include "ui/Modal.h"
#include "views/IconSets.h"
#include "views/ResultListModel.h"
#include "views/ResultOpenActions.h"
#include "views/TreeBrowser.h"

namespace marl {

void TMarlMain::InstallViews() {
    const std::pair<QPushButton*, int> buttons[] = {
        {Search->BitBtnSearch, ButtonImage::Search},          {Search->BitBtnAllDB, ButtonImage::SelectAll},
        {Search->BitBtnNoneDB, ButtonImage::SelectNone},      {Search->BitBtnInverDB, ButtonImage::InvertSelection},
        {Index->BitBtnNewDB, ButtonImage::NewDatabase},       {Index->BitBtnEditDB, ButtonImage::EditDatabase},
        {Index->BitBtnDeleteDB, ButtonImage::DeleteDatabase}, {Index->BitBtnExportDB, ButtonImage::Export},
        {Index->BitBtnImportDB, ButtonImage::Import},         {Index->BitBtnIndexDB, ButtonImage::Index},
    };
    // Each button is paired with its image id in the table above, so a new button needs only a new
    // row.
    for (const auto& [button, image] : buttons) SetButtonIcon(button, image);
    for (ListView* list : {Search->VSTSelectFilesINFO, Index->VSTreeView}) list->setIconSize(QSize(16, 16));

    ResultActions = new ResultOpenActions(Search->VSTSelectFilesINFO, Search->ResultModel, this);
    TreeBrowserParts parts;
    parts.DatabaseList = Index->VSTIndexDB;
    parts.Databases = Index->IndexModel;
    // The focused row and the database folder are passed as functions, so the browser reads their
    // values only when it needs them; a database folder changed later by the settings is seen
    // without rebuilding the browser.
    parts.FocusedRow = [this] { return Index->FocusedRow(); };
    parts.PreviewSwitch = Index->CheckBoxTreeView;
    parts.TreeTitle = Index->PanelDBTree;
    parts.BusyLamp = Index->ProgressBarTreeView;
    parts.Tree = Index->TreeViewDB;
    parts.Files = Index->VSTreeView;
    parts.FilesModel = Index->TreeFilesModel;
    TreeBrowse = new TreeBrowser(parts, [this] { return m_state.Folders.Databases; }, this);
    // Both signals run their handler through RunHandler, as the buttons and timers do, so the tree
    // browser's handlers behave like the window's other handlers.
    connect(Index, &IndexTab::focusedDatabaseChanged, TreeBrowse,
            [this](int row) { RunHandler(this, [&] { TreeBrowse->ShowDatabaseTree(row); }); });
    connect(Index, &IndexTab::treePreviewSwitchedOn, TreeBrowse,
            [this] { RunHandler(this, [&] { TreeBrowse->PreviewSwitchedOn(); }); });
    // Applies the saved ShowIcons option to the result model now that the tab and its model exist.
    SetShowIcons(m_state.Options.ShowIcons);
    SearchHint = new FirstStartHint(Search->VSTSelectFilesINFO, Search->SearchDbModel);
}

// Keeps the option and the result model in step: WriteIni saves Options.ShowIcons, so changing
// only the model would be lost on the next save.
void TMarlMain::SetShowIcons(bool on) {
    m_state.Options.ShowIcons = on;
    Search->ResultModel->SetIconSet(on);
    Search->ResultModel->SetIconHeader(on);
}

}  // namespace marl
