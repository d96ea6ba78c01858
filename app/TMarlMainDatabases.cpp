// The database buttons of the Index tab: "New", "Edit", "Delete", "Export" and "Import".

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "app/IndexRunController.h"
#include "app/IndexTab.h"
#include "views/ResultListModel.h"
#include "app/SearchTab.h"
#include "ui/ListView.h"
#include "ui/Modal.h"
#include "app/TMarlMain.h"
#include "core/RunState.h"
#include "dbadmin/DatabaseListModel.h"
#include "dbadmin/TDeleteDBMain.h"
#include "dbadmin/TEditDBMain.h"
#include "dbadmin/TExportDBMain.h"
#include "dbadmin/TImporDBMain.h"
#include "dbadmin/TNewDBMain.h"
#include "settings/QtText.h"

namespace marl {

namespace {

// While a catalogue dialog is open the schedule timer is off and DialogOpen set, so no
// scheduled index run starts under it; both come back on every way out.
class CatalogueDialogOpen {
public:
    explicit CatalogueDialogOpen(QTimer* timer) : m_timer(timer) {
        m_timer->stop();
        AppRunState().DialogOpen = true;
    }
    ~CatalogueDialogOpen() {
        m_timer->start();
        AppRunState().DialogOpen = false;
    }
    CatalogueDialogOpen(const CatalogueDialogOpen&) = delete;
    CatalogueDialogOpen& operator=(const CatalogueDialogOpen&) = delete;

private:
    QTimer* m_timer;
};

// "Index it now?" for a database just created; "Yes" is the default button, Escape answers "No".
bool AskToIndexNow(QWidget* parent) {
    QMessageBox box(QMessageBox::Question, TextOf("vCap9605"), TextOf("vCap9606"), QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setObjectName("TIndexNowMain");
    box.setFont(parent->font());
    box.setTextFormat(Qt::PlainText);
    QAbstractButton* yes = box.button(QMessageBox::Yes);
    yes->setText(TextOf("vCap4120"));
    box.button(QMessageBox::No)->setText(TextOf("vCap4110"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    ShowModal(box);
    return box.clickedButton() == yes;
}

}  // namespace

void TMarlMain::InstallDatabaseButtons() {
    const std::pair<QPushButton*, void (TMarlMain::*)()> buttons[] = {
        {Index->BitBtnNewDB, &TMarlMain::BitBtnNewDBClick},
        {Index->BitBtnEditDB, &TMarlMain::BitBtnEditDBClick},
        {Index->BitBtnDeleteDB, &TMarlMain::BitBtnDeleteDBClick},
        {Index->BitBtnExportDB, &TMarlMain::BitBtnExportDBClick},
        {Index->BitBtnImportDB, &TMarlMain::BitBtnImportDBClick},
    };
    for (const auto& [button, handler] : buttons)
        connect(button, &QPushButton::clicked, this,
                [this, handler] { RunHandler(this, [&] { (this->*handler)(); }); });
}

bool TMarlMain::RunCatalogueDialog(QDialog& dialog, bool writeWhenDirty) {
    CatalogueDialogOpen open(TimerScheduled);
    AppRunState().CatalogueDirty = false;
    ShowModal(dialog);
    if (!writeWhenDirty || !AppRunState().CatalogueDirty) return false;
    // The dialog changed the catalogue through the store; writing the list merges it with the
    // file, so the lists show the change together with anything other programs did.
    AppRunState().CatalogueDirty = false;
    WriteDataBases();
    return true;
}

void TMarlMain::BitBtnNewDBClick() {
    if (!BusyGuard() || !m_windows || !m_windows->NewDB) return;
    RefreshCatalogue();
    if (!RunCatalogueDialog(*m_windows->NewDB, true)) return;
    // A new database finds nothing until it is indexed: offer that at once.
    const std::string created = m_windows->NewDB->CreatedRealName();
    if (!created.empty() && AskToIndexNow(this)) IndexRuns->IndexDatabaseNow(created);
}

void TMarlMain::BitBtnEditDBClick() {
    if (!BusyGuard() || !m_windows || !m_windows->EditDB) return;
    RefreshCatalogue();
    if (Index->VSTIndexDB->SelectedRowCount() == 0) return;
    const int row = Index->ChosenRow();
    if (row < 0) return;
    m_windows->EditDB->SetRow(Index->IndexModel->Rows()[static_cast<size_t>(row)]);
    RunCatalogueDialog(*m_windows->EditDB, true);
}

void TMarlMain::BitBtnDeleteDBClick() {
    if (!BusyGuard() || !m_windows || !m_windows->DeleteDB) return;
    RefreshCatalogue();
    if (Index->VSTIndexDB->SelectedRowCount() == 0) return;
    const int row = Index->ChosenRow();
    if (row < 0) return;
    m_windows->DeleteDB->SetRow(Index->IndexModel->Rows()[static_cast<size_t>(row)]);
    if (!RunCatalogueDialog(*m_windows->DeleteDB, true)) return;
    // The rows left are numbered 1, 2, 3 … again, in the order shown.
    std::vector<DatabaseEntry>& rows = Index->IndexModel->Rows();
    for (size_t i = 0; i < rows.size(); ++i) rows[i].Number = std::to_string(i + 1);
    Index->IndexModel->RowsChanged();
    Index->TreeFilesModel->Clear();
    Index->TreeViewDB->clear();
    if (Index->IndexModel->Rows().empty()) Search->ResultModel->Clear();
}

void TMarlMain::BitBtnExportDBClick() {
    if (!BusyGuard() || !m_windows || !m_windows->ExportDB) return;
    RefreshCatalogue();
    if (Index->IndexModel->Rows().empty()) return;
    m_windows->ExportDB->FillFrom(Index->IndexModel->Rows());
    RunCatalogueDialog(*m_windows->ExportDB, false);
}

void TMarlMain::BitBtnImportDBClick() {
    if (!BusyGuard() || !m_windows || !m_windows->ImportDB) return;
    RefreshCatalogue();
    // The import writes its rows itself; the list is then merged with the file.
    RunCatalogueDialog(*m_windows->ImportDB, true);
}

}  // namespace marl
