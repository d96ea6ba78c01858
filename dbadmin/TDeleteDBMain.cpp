#include "dbadmin/TDeleteDBMain.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/AppState.h"
#include "app/IndexTab.h"
#include "app/ListView.h"
#include "app/Modal.h"
#include "app/SearchDbListModel.h"
#include "app/SearchTab.h"
#include "app/TMarlMain.h"
#include "core/RunState.h"
#include "dbadmin/DatabaseListModel.h"
#include "dbadmin/DeleteDatabase.h"
#include "dbadmin/DialogParts.h"
#include "settings/UiText.h"
#include "views/IconSets.h"
#include "views/ResultListModel.h"

namespace marl {

TDeleteDBMain::TDeleteDBMain(TMarlMain& main) : QDialog(&main), m_main(main) {
    setObjectName("TDeleteDBMain");
    setWindowTitle("Delete Database");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    PanelDelete = new QLabel(this);
    PanelDelete->setObjectName("PanelDelete");
    PanelDelete->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    PanelDelete->setAlignment(Qt::AlignCenter);
    PanelDelete->setTextFormat(Qt::PlainText);
    PanelDelete->setMinimumHeight(56);
    QFont bold = PanelDelete->font();
    bold.setBold(true);
    PanelDelete->setFont(bold);
    layout->addWidget(PanelDelete, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    BitBtnCancel = new QPushButton(this);
    BitBtnCancel->setObjectName("BitBtnCancel");
    SetButtonIcon(BitBtnCancel, ButtonImage::Cancel);
    BitBtnOk = new QPushButton(this);
    BitBtnOk->setObjectName("BitBtnOk");
    SetButtonIcon(BitBtnOk, ButtonImage::Ok);
    for (QPushButton* b : {BitBtnCancel, BitBtnOk}) {
        b->setMinimumSize(75, 30);
        b->setAutoDefault(false);
    }
    buttons->addStretch(1);
    buttons->addWidget(BitBtnCancel);
    buttons->addWidget(BitBtnOk);
    layout->addLayout(buttons);
    setFixedSize(319, 114);

    connect(BitBtnCancel, &QPushButton::clicked, this, &TDeleteDBMain::BitBtnCancelClick);
    connect(BitBtnOk, &QPushButton::clicked, this, [this] { RunHandler(this, [this] { BitBtnOkClick(); }); });
    ApplyLanguage();
    setWindowTitle("Delete Database");
}

void TDeleteDBMain::ApplyLanguage() {
    setWindowTitle(QString::fromStdString(HelpText("vHlp1020")));
    BitBtnCancel->setText(QString::fromStdString(UiText("vCap4130")));
    BitBtnOk->setText(QString::fromStdString(UiText("vCap4140")));
}

void TDeleteDBMain::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) FormShow();
    QDialog::showEvent(event);
}

void TDeleteDBMain::FormShow() {
    m_row = ChosenDatabaseRow(*m_main.Index);
    if (m_row < 0) return;
    PanelDelete->setText(
        QString::fromStdString(m_main.Index->IndexModel->Rows()[static_cast<size_t>(m_row)].NameDatabase));
}

void TDeleteDBMain::BitBtnCancelClick() {
    reject();
}

void TDeleteDBMain::BitBtnOkClick() {
    AppRunState().CatalogueDirty = false;
    IndexTab& tab = *m_main.Index;
    DatabaseListModel* list = tab.IndexModel;
    if (m_row < 0 || static_cast<size_t>(m_row) >= list->Rows().size()) return;
    CatalogueStore& store = m_main.State().Catalogue;
    if (store.Folder() != m_main.State().Folders.Databases) store.SetFolder(m_main.State().Folders.Databases);
    const std::string realName = list->Rows()[static_cast<size_t>(m_row)].RealName;
    const DeleteOutcome outcome = DeleteDatabase(store, realName);
    list->RemoveRow(m_row);
    m_row = -1;
    std::vector<DatabaseEntry>& rows = list->Rows();
    for (size_t i = 0; i < rows.size(); ++i) rows[i].Number = std::to_string(i + 1);

    tab.TreeFilesModel->Clear();
    tab.TreeViewDB->clear();
    if (outcome.RowsLeft) {
        AppRunState().CatalogueDirty = true;
    } else {
        SearchDbListModel* search = m_main.Search->SearchDbModel;
        search->BeginReset();
        search->Rows().clear();
        search->EndReset();
        m_main.Search->ResultModel->Clear();
    }
    list->RowsChanged();
    accept();
}

}  // namespace marl
