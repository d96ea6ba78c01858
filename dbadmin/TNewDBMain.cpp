#include "dbadmin/TNewDBMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShowEvent>

#include "app/IndexTab.h"
#include "app/TMarlMain.h"
#include "core/Format.h"
#include "core/RunState.h"
#include "dbadmin/DatabaseListModel.h"

namespace marl {

TNewDBMain::TNewDBMain(TMarlMain& main) : DatabaseDialog(main, "TNewDBMain", "New Database", "vHlp1000") {}

void TNewDBMain::showEvent(QShowEvent* event) {
    // A window manager re-showing the dialog (after a minimize) keeps what was typed.
    if (!event->spontaneous()) FormShow();
    DatabaseDialog::showEvent(event);
}

void TNewDBMain::FormShow() {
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
    DatabaseListModel* list = m_main.Index->IndexModel;
    // The whole row is built (disk identity included) before the list sees it.
    std::optional<DatabaseEntry> row = BuildNewDatabase(Input(), list->Rows().size());
    if (!row) return;
    m_confirmed = true;
    list->AppendRow(std::move(*row));
    AppRunState().CatalogueDirty = true;
    accept();
}

}  // namespace marl
