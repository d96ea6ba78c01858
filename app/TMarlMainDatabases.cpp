// The database buttons of the Index tab: "New", "Edit", "Delete", "Export" and "Import".

#include <QPushButton>
#include <QTimer>

#include "app/IndexTab.h"
#include "app/ListView.h"
#include "app/Modal.h"
#include "app/TMarlMain.h"
#include "core/RunState.h"
#include "dbadmin/DatabaseListModel.h"
#include "dbadmin/TDeleteDBMain.h"
#include "dbadmin/TEditDBMain.h"
#include "dbadmin/TExportDBMain.h"
#include "dbadmin/TImporDBMain.h"
#include "dbadmin/TNewDBMain.h"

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

void TMarlMain::RunCatalogueDialog(QDialog& dialog, bool writeWhenDirty) {
    CatalogueDialogOpen open(TimerScheduled);
    AppRunState().CatalogueDirty = false;
    ShowModal(dialog);
    if (writeWhenDirty && AppRunState().CatalogueDirty) {
        AppRunState().CatalogueDirty = false;
        WriteDataBases();
    }
}

void TMarlMain::BitBtnNewDBClick() {
    if (!BusyGuard() || !m_windows || !m_windows->NewDB) return;
    RefreshCatalogue();
    RunCatalogueDialog(*m_windows->NewDB, true);
}

void TMarlMain::BitBtnEditDBClick() {
    if (!BusyGuard() || !m_windows || !m_windows->EditDB) return;
    RefreshCatalogue();
    if (Index->VSTIndexDB->SelectedRowCount() == 0) return;
    RunCatalogueDialog(*m_windows->EditDB, true);
}

void TMarlMain::BitBtnDeleteDBClick() {
    if (!BusyGuard() || !m_windows || !m_windows->DeleteDB) return;
    RefreshCatalogue();
    if (Index->VSTIndexDB->SelectedRowCount() == 0) return;
    RunCatalogueDialog(*m_windows->DeleteDB, true);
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
