#include "dbadmin/TEditDBMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShowEvent>

#include "app/IndexTab.h"
#include "app/TMarlMain.h"
#include "core/Catalogue.h"
#include "core/RunState.h"
#include "core/Text.h"
#include "dbadmin/DatabaseListModel.h"
#include "dbadmin/DialogParts.h"
#include "dbadmin/EditDatabase.h"
#include "settings/UiText.h"

namespace marl {

namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A stored folder list in the memo: one folder per line, a line break after the last one.
QString MemoText(const std::string& folders) {
    return FromUtf8(ReplaceAll(folders, kFieldSeparator, "\n"));
}

}  // namespace

TEditDBMain::TEditDBMain(TMarlMain& main) : DatabaseDialog(main, "TEditDBMain", "Edit Database", "vHlp1010") {}

void TEditDBMain::showEvent(QShowEvent* event) {
    // A window manager re-showing the dialog (after a minimize) keeps what was typed.
    if (!event->spontaneous()) FormShow();
    DatabaseDialog::showEvent(event);
}

void TEditDBMain::FormShow() {
    m_row = ChosenDatabaseRow(*m_main.Index);
    if (m_row < 0) return;
    const DatabaseEntry& row = m_main.Index->IndexModel->Rows()[static_cast<size_t>(m_row)];
    EditDBTitle->setText(FromUtf8(row.NameDatabase));
    m_oldInclude = row.Include;
    m_oldExclude = row.Exclude;
    MemoInclFolder->setPlainText(MemoText(row.Include));
    MemoExclFolder->setPlainText(MemoText(row.Exclude));
    CheckBoxScheduledUpdates->setChecked(row.ScheduledText == UiText("vCap4120"));
    EditTimeEvery->setText(FromUtf8(row.Every));
    const std::int64_t unit = ParseInt64(row.TimeEvery).value_or(-1);
    ComboBoxTimeEvery->setCurrentIndex(unit >= 0 && unit < ComboBoxTimeEvery->count() ? static_cast<int>(unit) : -1);
    SetPickers(ParseInt64(row.StartDate).value_or(0), ParseInt64(row.StartTime).value_or(0));
    FinishShow();
}

void TEditDBMain::BitBtnOkClick() {
    if (m_confirmed) return;
    AppRunState().CatalogueDirty = false;
    DatabaseListModel* list = m_main.Index->IndexModel;
    if (m_row < 0 || static_cast<size_t>(m_row) >= list->Rows().size()) return;
    DatabaseEntry& row = list->Rows()[static_cast<size_t>(m_row)];
    const DiskIdFn diskId = [](const std::vector<std::string>& lines) { return BuildDiskID(lines); };
    if (!ApplyDatabaseEdit(row, Input(), m_oldInclude, m_oldExclude, diskId)) return;
    m_confirmed = true;
    list->RowsChanged();
    AppRunState().CatalogueDirty = true;
    accept();
}

}  // namespace marl
