/*
 * Imports an .exp archive into the catalogue. A non-spontaneous show sets the dialog idle and
 * resets the log. Select asks for the archive while holding a Running object, then Import points
 * the catalogue at the databases folder and runs ImportDatabases with callbacks that log, move the
 * progress bar and pump events. CatalogueDirty is raised only when rows were added. An error is
 * logged, the bar is reset, and the error is rethrown to RunHandler.
 */
#include "dbadmin/TImporDBMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "ui/AppState.h"
#include "ui/Modal.h"
#include "core/RunState.h"
#include "dbadmin/ImportArchive.h"
#include "settings/UiText.h"
#include "views/IconSets.h"

namespace marl {

TImporDBMain::TImporDBMain(AppState& state, QWidget* parent) : IdleGuardedDialog(parent), m_state(state) {
    setObjectName("TImporDBMain");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);

    MemoLog = new LogMemo(this);
    MemoLog->setObjectName("MemoLog");
    layout->addWidget(MemoLog, 1);
    ProgressBarImport = new QProgressBar(this);
    ProgressBarImport->setObjectName("ProgressBarImport");
    // The bar spans 0 to 7, the positions the Progress callback is given.
    ProgressBarImport->setRange(0, 7);
    ProgressBarImport->setValue(0);
    ProgressBarImport->setTextVisible(false);
    ProgressBarImport->setFixedHeight(14);
    layout->addWidget(ProgressBarImport);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    BitBtnClose = new QPushButton(this);
    BitBtnClose->setObjectName("BitBtnClose");
    SetButtonIcon(BitBtnClose, ButtonImage::Cancel);
    BitBtnSelectDB = new QPushButton(this);
    BitBtnSelectDB->setObjectName("BitBtnSelectDB");
    SetButtonIcon(BitBtnSelectDB, ButtonImage::SelectArchive);
    for (QPushButton* b : {BitBtnClose, BitBtnSelectDB}) {
        b->setMinimumSize(90, 30);
        b->setAutoDefault(false);
    }
    // With autoDefault off on both buttons, Enter triggers Select.
    BitBtnSelectDB->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(BitBtnClose);
    buttons->addWidget(BitBtnSelectDB);
    layout->addLayout(buttons);
    setFixedSize(536, 246);

    connect(BitBtnClose, &QPushButton::clicked, this, &TImporDBMain::BitBtnCloseClick);
    // Wrapped in RunHandler, which receives the errors BitBtnSelectDBClick rethrows.
    connect(BitBtnSelectDB, &QPushButton::clicked, this,
            [this] { RunHandler(this, [this] { BitBtnSelectDBClick(); }); });
    ApplyLanguage();
    setWindowTitle("Import Database");
}

void TImporDBMain::ApplyLanguage() {
    setWindowTitle(QString::fromStdString(HelpText("vHlp1030")));
    BitBtnClose->setText(QString::fromStdString(UiText("vCap4480")));
    BitBtnSelectDB->setText(QString::fromStdString(UiText("vCap4470")));
}

void TImporDBMain::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) FormShow();
    IdleGuardedDialog::showEvent(event);
}

void TImporDBMain::FormShow() {
    // Each showing makes the dialog idle again, so a new import can start.
    SetIdle(true);
    MemoLog->clear();
    MemoLog->appendPlainText(QString::fromStdString(UiText("vCap4310")));
}

void TImporDBMain::BitBtnCloseClick() {
    reject();
}

void TImporDBMain::BitBtnSelectDBClick() {
    // A click during a running import is ignored.
    if (!Idle()) return;
    const QString chosen = ChooseFile(this, ChooserKind::OpenFile, "Import File Marl ( *.exp )", QDir::homePath(),
                                      "Import File  (*.exp)", "exp");
    // A cancelled choice leaves the log and bar as they were.
    if (chosen.isEmpty()) return;
    // Held until the import returns or throws.
    Running running(*this);
    MemoLog->clear();
    try {
        Import(chosen.toStdString());
    } catch (const std::exception& e) {
        MemoLog->AddLine(e.what());
        // The bar goes back to empty, so a failed import does not look partly done.
        ProgressBarImport->setValue(0);
        throw;
    }
}

void TImporDBMain::Import(const std::string& archive) {
    ArchiveCallbacks callbacks;
    callbacks.Log = [this](const std::string& line) { MemoLog->AddLine(line); };
    // Positions from ImportDatabases go straight to the bar, which clamps nothing beyond its 0 to
    // 7 range.
    callbacks.Progress = [this](int position) { ProgressBarImport->setValue(position); };
    callbacks.Pump = [] { QCoreApplication::processEvents(); };

    // The import writes the catalogue itself; the list takes the new rows only once it has
    // succeeded, and the Import button then merges the list with the file.
    AppState& state = m_state;
    // Done before the import, so the catalogue ImportDatabases writes is the one in the databases
    // folder.
    state.Catalogue.UseFolder(state.Folders.Databases);
    const ImportResult result = ImportDatabases(archive, state.Catalogue, state.Folders.Tmp, callbacks);
    // An import that added no rows leaves the flag as it was.
    if (result.RowsAdded > 0) AppRunState().CatalogueDirty = true;
}

}  // namespace marl
