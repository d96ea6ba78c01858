// The main window's two long runs: the index run with its progress and schedule timers, and
// the search run. The work is done by the two run controllers; the handlers keep their names
// on the window.

#include <QPushButton>
#include <QTimer>

#include "app/IndexRunController.h"
#include "app/IndexTab.h"
#include "app/InstantSearch.h"
#include "ui/AppState.h"
#include "app/ResidentCopies.h"
#include "ui/Modal.h"
#include "app/SearchRunController.h"
#include "app/SearchTab.h"
#include "app/TMarlMain.h"

namespace marl {

void TMarlMain::InstallRuns() {
    IndexRuns = new IndexRunController(*this);
    SearchRuns = new SearchRunController(*this);
    // The checked databases are kept in memory and searched there; the result list follows the
    // query box while the switch beside the Search button is on.
    SearchRuns->Copies =
        new ResidentCopies([this] { return m_state.Folders.Databases; }, *Search->SearchDbModel, this);
    new InstantSearch(*Search, *SearchRuns, this);
    // Enter in the query and content boxes presses the search button (see SearchTab).
    connect(Index->BitBtnIndexDB, &QPushButton::clicked, this,
            [this] { RunHandler(this, [this] { BitBtnIndexDBClick(); }); });
    connect(Search->BitBtnSearch, &QPushButton::clicked, this,
            [this] { RunHandler(this, [this] { BitBtnSearchClick(); }); });
    connect(TimerIndex, &QTimer::timeout, this, [this] { RunHandler(this, [this] { TimerIndexTimer(); }); });
    connect(TimerScheduled, &QTimer::timeout, this, [this] { RunHandler(this, [this] { TimerScheduledTimer(); }); });
}

void TMarlMain::BitBtnIndexDBClick() {
    RefreshCatalogue();
    IndexRuns->BitBtnIndexDBClick();
}

void TMarlMain::TimerIndexTimer() {
    IndexRuns->TimerIndexTimer();
}

void TMarlMain::TimerScheduledTimer() {
    RefreshCatalogue();
    IndexRuns->TimerScheduledTimer();
}

void TMarlMain::BitBtnSearchClick() {
    RefreshCatalogue();
    SearchRuns->BitBtnSearchClick();
}

void TMarlMain::FormCloseQuery() {
    // A run lives further down this very call stack (it processes events), so it cannot end
    // while this handler waits: the stops lower the run flags, and each run winds up at its
    // next check once the closing handlers return. Closing is never refused.
    RunHandler(this, [this] { IndexRuns->StopForClose(); });
    RunHandler(this, [this] { SearchRuns->StopForClose(); });
}

}  // namespace marl
