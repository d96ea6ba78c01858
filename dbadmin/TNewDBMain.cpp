#include "dbadmin/TNewDBMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShowEvent>

#include "core/Format.h"
#include "core/RunState.h"
#include "indexer/DiskRecords.h"
#include "ui/AppState.h"

namespace marl {

TNewDBMain::TNewDBMain(AppState& state, QWidget* parent)
    : DatabaseDialog(state, parent, "TNewDBMain", "New Database", "vHlp1000") {}

void TNewDBMain::showEvent(QShowEvent* event) {
    // A window manager re-showing the dialog (after a minimize) keeps what was typed.
    if (!event->spontaneous()) FormShow();
    DatabaseDialog::showEvent(event);
}

void TNewDBMain::FormShow() {
    m_createdRealName.clear();
    EditDBTitle->clear();
    MemoInclFolder->clear();
    MemoExclFolder->clear();
    CheckBoxScheduledUpdates->setChecked(false);
    EditTimeEvery->setText("12");
    ComboBoxTimeEvery->setCurrentIndex(1);
    const std::int64_t now = NowLocalUnixSeconds();
    SetPickers(now, now);
    FinishShow();
}

void TNewDBMain::BitBtnOkClick() {
    if (m_confirmed) return;
    AppRunState().CatalogueDirty = false;
    // The whole row is built (disk identity included) before the catalogue is locked.
    std::optional<DatabaseEntry> row = BuildNewDatabase(Input(), 0);
    if (!row) return;
    m_state.Catalogue.Transact([&](std::vector<DatabaseEntry>& rows) {
        row->Number = std::to_string(rows.size() + 1);
        rows.push_back(*row);
    });
    m_confirmed = true;
    m_createdRealName = row->RealName;
    AppRunState().CatalogueDirty = true;
    accept();
    // The disks the folders lie on, so that the database is found again wherever they are mounted.
    RecordDatabaseDisks(m_state.Catalogue, {*row}, ReadDiskSnapshot(), true);
}

}  // namespace marl
