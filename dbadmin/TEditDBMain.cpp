/*
 * Edits one database of the catalogue in a DatabaseDialog and adds a checkbox for that database's
 * index-on-connect setting. SetRow hands over the row. A non-spontaneous show then runs FormShow,
 * which fills the fields and remembers the stored folder lists. BitBtnOkClick passes those lists
 * to ApplyDatabaseEdit, copies the edited fields into the catalogue row with the same RealName in
 * one transaction, accepts, and records the database's disks with the checkbox state. Once
 * m_confirmed is set, later OK clicks return at once.
 */
#include "dbadmin/TEditDBMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShowEvent>

#include "core/Catalogue.h"
#include "core/RunState.h"
#include "core/Text.h"
#include "core/Error.h"
#include "dbadmin/EditDatabase.h"
#include "indexer/DiskRecords.h"
#include "settings/UiText.h"
#include "ui/AppState.h"

namespace marl {

namespace {

// The byte count is passed explicitly, so the whole std::string is decoded as UTF-8 whatever bytes
// it holds.
QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A stored folder list in the memo: one folder per line, a line break after the last one.
QString MemoText(const std::string& folders) {
    return FromUtf8(ReplaceAll(folders, kFieldSeparator, "\n"));
}

}  // namespace

TEditDBMain::TEditDBMain(AppState& state, QWidget* parent)
    : DatabaseDialog(state, parent, "TEditDBMain", "Edit Database", "vHlp1010") {
    CheckBoxIndexOnConnect = new QCheckBox(PanelSchedule);
    CheckBoxIndexOnConnect->setObjectName("CheckBoxIndexOnConnect");
    // Appends the checkbox as a new row spanning every column of the schedule grid; if that layout
    // is not a grid, the checkbox gets no place in it.
    if (auto* grid = qobject_cast<QGridLayout*>(PanelSchedule->layout()))
        grid->addWidget(CheckBoxIndexOnConnect, grid->rowCount(), 0, 1, -1);
    // Runs after the checkbox exists, so it gets its caption and tooltip; the qualified name picks
    // this class's version explicitly.
    TEditDBMain::ApplyLanguage();
}

void TEditDBMain::ApplyLanguage() {
    // The base texts come first, then the one widget this class adds.
    DatabaseDialog::ApplyLanguage();
    CheckBoxIndexOnConnect->setText(QString::fromStdString(UiText("vCap9830")));
    CheckBoxIndexOnConnect->setToolTip(QString::fromStdString(HelpText("vHlp9760")));
}

void TEditDBMain::showEvent(QShowEvent* event) {
    // A window manager re-showing the dialog (after a minimize) keeps what was typed.
    if (!event->spontaneous()) FormShow();
    DatabaseDialog::showEvent(event);
}

void TEditDBMain::FormShow() {
    // Returning here also skips FinishShow.
    if (!m_row) return;
    const DatabaseEntry& row = *m_row;
    EditDBTitle->setText(FromUtf8(row.NameDatabase));
    // The lists are kept exactly as stored, so OK can tell whether the user changed the folders.
    m_oldInclude = row.Include;
    m_oldExclude = row.Exclude;
    MemoInclFolder->setPlainText(MemoText(row.Include));
    MemoExclFolder->setPlainText(MemoText(row.Exclude));
    // The box is checked only when the stored text equals the caption vCap4120 in the current
    // language.
    CheckBoxScheduledUpdates->setChecked(row.ScheduledText == UiText("vCap4120"));
    EditTimeEvery->setText(FromUtf8(row.Every));
    const std::int64_t unit = ParseInt64(row.TimeEvery).value_or(-1);
    // TimeEvery is stored as a combo index. A missing, unparsable, negative or too large value
    // gives -1, meaning no selection: with three items, "2" selects the third and "5" selects
    // none.
    ComboBoxTimeEvery->setCurrentIndex(unit >= 0 && unit < ComboBoxTimeEvery->count() ? static_cast<int>(unit) : -1);
    // A missing or unparsable date or time becomes 0.
    SetPickers(ParseInt64(row.StartDate).value_or(0), ParseInt64(row.StartTime).value_or(0));
    const DatabaseSettingsMap settings = m_state.Catalogue.ReadSettings();
    const auto setting = settings.find(row.RealName);
    // The setting is keyed by RealName; a database with no entry shows unchecked.
    CheckBoxIndexOnConnect->setChecked(setting != settings.end() && setting->second.IndexOnConnect);
    FinishShow();
}

void TEditDBMain::BitBtnOkClick() {
    if (m_confirmed) return;
    // Lowered first, so any early return below leaves the flag false.
    AppRunState().CatalogueDirty = false;
    if (!m_row) return;
    // Edits go into a copy; m_row takes them only after the transaction has gone through.
    DatabaseEntry edited = *m_row;
    const DiskIdFn diskId = [](const std::vector<std::string>& lines) { return BuildDiskID(lines); };
    // A false result ends the click with the catalogue untouched and the dialog still open.
    if (!ApplyDatabaseEdit(edited, Input(), m_oldInclude, m_oldExclude, diskId)) return;
    m_state.Catalogue.Transact([&](std::vector<DatabaseEntry>& rows) {
        for (DatabaseEntry& row : rows) {
            // Rows are matched by RealName, not by position, so a row that moved in the meantime
            // is still found.
            if (row.RealName != edited.RealName) continue;
            // Only what the dialog edits; counts and times another program wrote meanwhile stay.
            row.NameDatabase = edited.NameDatabase;
            row.Include = edited.Include;
            row.Exclude = edited.Exclude;
            row.ID = edited.ID;
            row.TypeSheduled = edited.TypeSheduled;
            row.Every = edited.Every;
            row.TimeEvery = edited.TimeEvery;
            row.StartDate = edited.StartDate;
            row.StartTime = edited.StartTime;
            RefreshDisplayFields(row);
            return;
        }
        // Reached only when no row has that RealName. The Error ends the click before m_row,
        // m_confirmed or the dirty flag change.
        throw Error("The database \"" + edited.NameDatabase + "\" is no longer in the catalogue; nothing was changed");
    });
    // The disks are learnt afresh when the folders changed; the catalogue change stands even
    // when this setting cannot be written (the error is shown).
    const bool foldersChanged = edited.Include != m_oldInclude;
    // Later showings without a new SetRow display the saved values.
    m_row = edited;
    m_confirmed = true;
    AppRunState().CatalogueDirty = true;
    accept();
    // foldersChanged compares only Include, so a change to the excluded folders alone counts as
    // unchanged here. The dialog is already accepted when this runs.
    RecordDatabaseDisks(m_state.Catalogue, {edited}, ReadDiskSnapshot(), foldersChanged,
                        CheckBoxIndexOnConnect->isChecked());
}

}  // namespace marl
