/*
 * Shows a checkable copy of the database list and packs the checked databases into one .exp
 * archive. FillFrom copies the rows into the dialog's own DatabaseListModel, and a non-spontaneous
 * show sets the dialog idle and resets the log. OK first checks Idle() and that some row is
 * checked, asks for a file, then hands the Active rows to ExportDatabases in the model's current
 * order. It holds a Running object for the run, logs through MemoLog and pumps events. An error is
 * logged and rethrown to the RunHandler wrapping the click.
 */
#include "dbadmin/TExportDBMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "ui/AppState.h"
#include "ui/ListView.h"
#include "ui/Modal.h"
#include "dbadmin/DatabaseListModel.h"
#include "dbadmin/ExportArchive.h"
#include "settings/UiText.h"
#include "views/IconSets.h"

namespace marl {

namespace {

constexpr int kFieldsCopied = 22;  // fields 0..21; the status code and the schedule flag stay empty
constexpr int kRowHeight = 20;

std::vector<ColumnSpec> ExportColumns() {
    std::vector<ColumnSpec> columns(DatabaseListModel::kColumnCount, ColumnSpec{100, -1, -1, false, true, true});
    columns[0] = {25, -1, -1, true, true, true};
    columns[1] = {25, -1, 35, false, true, true};
    // Pairs of column index and width; these columns get the fourth flag set true, while the
    // others keep the default spec above with it false.
    const int shownWidths[][2] = {{2, 150}, {3, 150}, {4, 150}, {5, 150},  {6, 100},
                                  {7, 100}, {8, 150}, {9, 150}, {10, 100}, {20, 200}};
    for (const auto& [column, width] : shownWidths)
        columns[static_cast<size_t>(column)] = {width, -1, -1, true, true, true};
    return columns;
}

}  // namespace

TExportDBMain::TExportDBMain(AppState& state, QWidget* parent) : IdleGuardedDialog(parent), m_state(state) {
    setObjectName("TExportDBMain");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);

    VSTExportDB = new ListView("VSTExportDB", this);
    ExportModel = new DatabaseListModel(VSTExportDB);
    VSTExportDB->setModel(ExportModel);
    VSTExportDB->SetColumns(ExportColumns());
    // Starts sorted on column 1 ascending; FillFrom sets the same state again after each refill.
    VSTExportDB->SetSortState(1, true);
    // The sorter reorders the model's rows themselves, and OK walks Rows() in order, so the sort
    // the user picks is the order of the export.
    VSTExportDB->SetSorter([this](int column, bool ascending) { ExportModel->Sort(column, ascending); });
    VSTExportDB->verticalHeader()->setMinimumSectionSize(kRowHeight);
    VSTExportDB->verticalHeader()->setDefaultSectionSize(kRowHeight);
    layout->addWidget(VSTExportDB, 1);

    MemoLog = new LogMemo(this);
    MemoLog->setObjectName("MemoLog");
    MemoLog->setFixedHeight(90);
    layout->addWidget(MemoLog);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    BitBtnCancel = new QPushButton(this);
    BitBtnCancel->setObjectName("BitBtnCancel");
    SetButtonIcon(BitBtnCancel, ButtonImage::Cancel);
    BitBtnOk = new QPushButton(this);
    BitBtnOk->setObjectName("BitBtnOk");
    SetButtonIcon(BitBtnOk, ButtonImage::Export);
    for (QPushButton* b : {BitBtnCancel, BitBtnOk}) {
        b->setMinimumSize(90, 30);
        // With autoDefault off on both buttons, only OK is the default, so Enter starts the
        // export.
        b->setAutoDefault(false);
    }
    BitBtnOk->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(BitBtnCancel);
    buttons->addWidget(BitBtnOk);
    layout->addLayout(buttons);
    setFixedSize(632, 386);

    connect(BitBtnCancel, &QPushButton::clicked, this, &TExportDBMain::BitBtnCancelClick);
    // Wrapped in RunHandler, which receives whatever BitBtnOkClick rethrows.
    connect(BitBtnOk, &QPushButton::clicked, this, [this] { RunHandler(this, [this] { BitBtnOkClick(); }); });
    ApplyLanguage();
    setWindowTitle("Export Database");
}

void TExportDBMain::ApplyLanguage() {
    setWindowTitle(QString::fromStdString(HelpText("vHlp1040")));
    BitBtnCancel->setText(QString::fromStdString(UiText("vCap4480")));
    BitBtnOk->setText(QString::fromStdString(UiText("vCap4490")));
    // The header texts come from the model; signalling every column makes the view read them again
    // in the new language.
    emit ExportModel->headerDataChanged(Qt::Horizontal, 0, DatabaseListModel::kColumnCount - 1);
}

void TExportDBMain::FillFrom(const std::vector<DatabaseEntry>& rows) {
    // The rows are replaced between BeginReset and EndReset, so the view drops its old rows and
    // rereads them all.
    ExportModel->BeginReset();
    std::vector<DatabaseEntry>& copy = ExportModel->Rows();
    copy.clear();
    for (const DatabaseEntry& row : rows) {
        DatabaseEntry& entry = copy.emplace_back();
        // Only fields 0 to 21 are copied through Field(k); every other field of the new entry
        // keeps its default.
        for (int k = 0; k < kFieldsCopied; ++k) entry.Field(k) = row.Field(k);
    }
    ExportModel->EndReset();
    VSTExportDB->SetSortState(1, true);
}

void TExportDBMain::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) FormShow();
    IdleGuardedDialog::showEvent(event);
}

void TExportDBMain::FormShow() {
    // Each showing makes the dialog idle again, so OK works after an earlier run.
    SetIdle(true);
    MemoLog->clear();
    MemoLog->appendPlainText(QString::fromStdString(UiText("vCap4460")));
}

void TExportDBMain::BitBtnCancelClick() {
    reject();
}

void TExportDBMain::BitBtnOkClick() {
    // Nothing happens while busy or when no row is checked.
    if (!Idle() || ExportModel->CheckedCount() == 0) return;
    // Suggests MarlDB.exp in the home folder.
    const QString chosen = ChooseFile(this, ChooserKind::SaveFile, "Save File Export ..",
                                      QDir::homePath() + "/MarlDB.exp", "*.exp (*.exp)", "exp");
    if (chosen.isEmpty()) return;
    Running running(*this);
    std::vector<DatabaseEntry> checked;
    // Only rows with Active set are exported, in the list's current sorted order.
    for (const DatabaseEntry& row : ExportModel->Rows())
        if (row.Active) checked.push_back(row);

    // Cleared so that the log holds only this export.
    MemoLog->clear();
    ArchiveCallbacks callbacks;
    callbacks.Log = [this](const std::string& line) { MemoLog->AddLine(line); };
    // Processing events keeps the window painted during a long export; clicks delivered this way
    // meet the Idle() check.
    callbacks.Pump = [] { QCoreApplication::processEvents(); };
    const AppState& state = m_state;
    try {
        ExportDatabases(checked, state.Folders.Databases, state.Folders.Tmp, chosen.toStdString(), callbacks);
    } catch (const std::exception& e) {
        // Logged here as well, then rethrown so that RunHandler reports it too.
        MemoLog->AddLine(e.what());
        throw;
    }
}

}  // namespace marl
