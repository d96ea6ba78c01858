#include "app/IndexRunController.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <vector>

#include "ui/AppState.h"
#include "app/HelpBar.h"
#include "app/IndexTab.h"
#include "ui/Modal.h"
#include "ui/Notices.h"
#include "app/PanelText.h"
#include "app/Startup.h"
#include "app/TMarlMain.h"
#include "ui/Widgets.h"
#include "core/Error.h"
#include "core/IndexFiles.h"
#include "core/RunMarker.h"
#include "core/RunState.h"
#include "core/Text.h"
#include "dbadmin/DatabaseListModel.h"
#include "indexer/IndexRun.h"
#include "indexer/Schedule.h"
#include "settings/UiText.h"

namespace marl {

namespace {

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

void ShowNotice(NoticeDialog* notice) {
    if (notice) OpenModal(*notice);
}

bool AnyChecked(const std::vector<DatabaseEntry>& rows) {
    return std::any_of(rows.begin(), rows.end(), [](const DatabaseEntry& row) { return row.Active; });
}

}  // namespace

IndexRunController::IndexRunController(TMarlMain& main) : QObject(&main), m_main(main) {}

std::string IndexRunController::MarkerPath() const {
    return m_main.State().Folders.Databases + kMarkerFileName;
}

void IndexRunController::BitBtnIndexDBClick() {
    RunState& run = AppRunState();
    const std::vector<DatabaseEntry>& rows = m_main.Index->IndexModel->Rows();
    AppWindows* windows = m_main.Windows();
    if (!run.IndexingActive) {
        switch (CheckIndexStart(m_main.State().Folders.Databases, run, rows)) {
            case IndexStart::Ready:
                break;
            case IndexStart::DatabasesFolderMissing:
                m_main.DatabasesFolderCheck();
                return;
            case IndexStart::SearchActive:
                ShowNotice(windows ? windows->StopSearch : nullptr);
                return;
            case IndexStart::NothingToIndex:
                return;
            case IndexStart::MarkerPresent:
                ShowNotice(windows ? windows->StopIndex : nullptr);
                return;
        }
    } else {
        // A stop. A vanished databases folder does not refuse it: re-reading the catalogue
        // now would pull the rows from under the run.
        if (run.SearchingActive) {
            ShowNotice(windows ? windows->StopSearch : nullptr);
            return;
        }
        if (!run.ScheduledRun && !AnyChecked(rows)) return;
    }
    if (!Toggle()) return;
    QCoreApplication::processEvents();
    // A run stopped a moment ago is still inside the walker with its files open; having seen
    // the flag raised again it carries on as the active run.
    if (!run.WriterIdle && run.IndexingActive) return;

    m_main.StatusHelp->ProgressBarIndex->SetActive(true);
    try {
        if (run.IndexingActive) IndexRows();
    } catch (...) {
        EndRun(false);  // the error may be the catalogue write itself
        throw;
    }
    EndRun(true);
}

void IndexRunController::IndexDatabaseNow(const std::string& realName) {
    if (AppRunState().IndexingActive || realName.empty()) return;
    m_onlyRealName = realName;
    try {
        BitBtnIndexDBClick();
    } catch (...) {
        m_onlyRealName.clear();
        throw;
    }
    m_onlyRealName.clear();
}

bool IndexRunController::Toggle() {
    RunState& run = AppRunState();
    run.CurrentRealName.clear();
    run.IndexingActive = !run.IndexingActive;
    auto setTimers = [this](bool active) {
        if (active) {
            m_main.TimerIndex->start();
            m_main.TimerScheduled->stop();
        } else {
            m_main.TimerIndex->stop();
            m_main.TimerScheduled->start();
        }
    };
    setTimers(run.IndexingActive);
    if (!run.IndexingActive) {
        ReleaseRunMarker(m_main.State().Folders.Databases);
        return true;
    }
    m_main.Index->BitBtnIndexDB->setText(Text(UiText("vCap1055")));
    auto undo = [&] {
        run.IndexingActive = false;
        setTimers(false);
        m_main.Index->BitBtnIndexDB->setText(Text(UiText("vCap1050")));
    };
    // Taken exclusively, naming this program; a marker whose run is over is cleared on the way.
    bool created = false;
    try {
        created = CreateRunMarker(m_main.State().Folders.Databases, "marlfind").Taken;
    } catch (...) {
        undo();
        throw;
    }
    if (!created) {
        undo();
        AppWindows* windows = m_main.Windows();
        ShowNotice(windows ? windows->StopIndex : nullptr);
    }
    return created;
}

void IndexRunController::IndexRows() {
    const RunState& run = AppRunState();
    const std::vector<DatabaseEntry>& rows = m_main.Index->IndexModel->Rows();
    // The rows are the list in display order; the guards keep them from moving during a run.
    for (std::size_t i = 0; i < rows.size() && run.IndexingActive; ++i) {
        const bool taken = run.ScheduledRun            ? rows[i].SheduledRun == "True"
                           : !m_onlyRealName.empty() ? rows[i].RealName == m_onlyRealName
                                                     : rows[i].Active;
        if (taken) IndexRow(i);
    }
}

void IndexRunController::IndexRow(std::size_t i) {
    IndexTab& tab = *m_main.Index;
    DatabaseEntry& row = tab.IndexModel->Rows()[i];
    tab.PanelDatabaseDB->setText(Text(UiText("vCap1230") + row.NameDatabase));
    m_progress.CurrentRow = static_cast<std::ptrdiff_t>(i);
    const IndexEnvironment env{m_main.State().Folders.Databases, AppRunState(), m_progress,
                               [] { QCoreApplication::processEvents(); }};
    RowOutcome outcome = RowOutcome::Indexed;
    try {
        outcome = IndexDatabase(row, env);
    } catch (...) {
        m_progress.CurrentRow = -1;
        throw;
    }
    m_progress.CurrentRow = -1;
    if (outcome == RowOutcome::Indexed) {
        tab.PanelTimeDB->setText(Text(row.TimeIndex));
        tab.PanelIndexedDB->setText(Text(UiText("vCap1200") + row.ItemsText));
    }
    tab.IndexModel->RowsChanged();
    m_main.WriteDataBases();
}

void IndexRunController::EndRun(bool writeCatalogue) {
    RunState& run = AppRunState();
    IndexTab& tab = *m_main.Index;
    tab.BitBtnIndexDB->setText(Text(UiText("vCap1050")));
    m_main.StatusHelp->ProgressBarIndex->SetActive(false);
    run.CurrentRealName.clear();
    SetRestCaptions();
    tab.IndexModel->RowsChanged();
    // The state goes to rest before the catalogue is written, so that a failing write still
    // leaves a program that can start the next run.
    run.ScheduledRun = false;
    run.IndexingActive = false;
    m_main.TimerIndex->stop();
    m_main.TimerScheduled->start();
    ReleaseRunMarker(m_main.State().Folders.Databases);
    if (writeCatalogue) m_main.WriteDataBases();
}

void IndexRunController::SetRestCaptions() {
    IndexTab& tab = *m_main.Index;
    tab.PanelDatabaseDB->setText(Text(UiText("vCap1230")));
    tab.PanelIndexedDB->setText(Text(UiText("vCap1200")));
    tab.PanelFileDB->setText(Text(UiText("vCap1210")));
    tab.PanelTimeDB->setText(Text(UiText("vCap1220")));
}

void IndexRunController::TimerIndexTimer() {
    const RunState& run = AppRunState();
    if (!run.IndexingActive) return;
    IndexTab& tab = *m_main.Index;
    std::vector<DatabaseEntry>& rows = tab.IndexModel->Rows();
    // The lamp stays lit for the whole run; every other tick writes the row's working status.
    m_main.StatusHelp->ProgressBarIndex->SetActive(true);
    if (!m_blinkPhase && m_progress.CurrentRow >= 0 && static_cast<std::size_t>(m_progress.CurrentRow) < rows.size()) {
        DatabaseEntry& row = rows[static_cast<std::size_t>(m_progress.CurrentRow)];
        row.TypeStatus = run.ScheduledRun ? StatusCode::ScheduledWorking : StatusCode::Working;
        row.Status = *StatusText(row.TypeStatus);
    }
    tab.IndexModel->RowsChanged();
    const std::int64_t elapsed = std::max<std::int64_t>(MonotonicMs() - m_progress.RunStartMs, 0);
    tab.PanelIndexedDB->setText(Text(UiText("vCap1200") + FormatCount(m_progress.ItemCount)));
    tab.PanelTimeDB->setText(Text(UiText("vCap1220") + FormatElapsed(elapsed)));
    tab.PanelFileDB->setText(FitPathInPanel(*tab.PanelFileDB, UiText("vCap1210"), m_progress.LastItemPath));
    m_blinkPhase = !m_blinkPhase;
}

void IndexRunController::TimerScheduledTimer() {
    RunState& run = AppRunState();
    if (run.SearchingActive || run.IndexingActive || run.DialogOpen) return;
    // A refused start's notice is still open: the ticks inside it wait instead of stacking
    // one notice on another.
    if (AppWindows* windows = m_main.Windows()) {
        for (NoticeDialog* notice : {windows->StopIndex, windows->StopSearch})
            if (notice && notice->isVisible()) return;
    }
    run.ScheduledRun = false;
    const bool due = MarkDueRows(m_main.Index->IndexModel->Rows(), NowLocalUnixSeconds());
    m_main.Index->IndexModel->RowsChanged();
    if (due && !run.IndexingActive) {
        run.ScheduledRun = true;
        BitBtnIndexDBClick();
    }
}

void IndexRunController::StopForClose() {
    const RunState& run = AppRunState();
    if (!run.IndexingActive) return;
    // The "Stop Index" press, unless all it could do is show the stop-search notice: nothing
    // may hold up the closing window.
    if (!run.SearchingActive) BitBtnIndexDBClick();
    if (!run.IndexingActive) return;
    // The press was refused (every row unchecked during a manual run): stop as it would have.
    Toggle();
    EndRun(true);
}

}  // namespace marl
