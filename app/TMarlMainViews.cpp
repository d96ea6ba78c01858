// The main window's result views: icons on the buttons and in the lists, the result list's
// open actions and the Index tab's tree browser.

#include <QPushButton>

#include "app/AppState.h"
#include "app/IndexTab.h"
#include "app/ListView.h"
#include "app/SearchTab.h"
#include "app/TMarlMain.h"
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
    for (const auto& [button, image] : buttons) SetButtonIcon(button, image);
    for (ListView* list : {Search->VSTSelectFilesINFO, Index->VSTreeView}) list->setIconSize(QSize(16, 16));

    ResultActions = new ResultOpenActions(Search->VSTSelectFilesINFO, Search->ResultModel, this);
    TreeBrowse = new TreeBrowser(
        *Index, [this] { return m_state.Folders.Databases; }, this);
    SetShowIcons(m_state.Options.ShowIcons);
}

void TMarlMain::SetShowIcons(bool on) {
    m_state.Options.ShowIcons = on;
    Search->ResultModel->SetIconSet(on);
    Search->ResultModel->SetIconHeader(on);
}

}  // namespace marl
