#pragma once
// The index run as the main window drives it: the "Index" / "Stop Index" button, the 250 ms
// progress timer and the 5 s schedule timer. The run stays on the interface thread and keeps
// the window alive by processing events once per folder; a second press of the button
// re-enters BitBtnIndexDBClick from inside that processing and only lowers the run flag.

#include <QObject>
#include <cstddef>
#include <string>

#include "indexer/IndexProgress.h"

namespace marl {

class TMarlMain;

class IndexRunController : public QObject {
    Q_OBJECT
public:
    explicit IndexRunController(TMarlMain& main);

    // Starts a run over the checked rows (or, with ScheduledRun raised, over the due rows),
    // or stops the active one.
    void BitBtnIndexDBClick();
    // The run of the "Index" button over the one database `realName` (a database just
    // created), whatever the ticks of the others. Does nothing while a run is active.
    void IndexDatabaseNow(const std::string& realName);
    // Progress tick while a run is active: the lamp lit, the row's working status, and the
    // item count, elapsed time and last item in the status strip.
    void TimerIndexTimer();
    // Schedule tick: marks the due rows and starts one run over exactly those.
    void TimerScheduledTimer();
    // Ends an active run for the closing window, also when every row has been unchecked
    // meanwhile (the button then refuses to act).
    void StopForClose();

    const IndexProgress& Progress() const { return m_progress; }

private:
    // The toggle at the heart of the button; false when the marker file could not be made.
    bool Toggle();
    void IndexRows();
    void IndexRow(std::size_t row);
    // Puts the window and the run state at rest and writes the catalogue.
    void EndRun(bool writeCatalogue);
    void SetRestCaptions();
    std::string MarkerPath() const;

    TMarlMain& m_main;
    IndexProgress m_progress;
    bool m_blinkPhase = false;
    std::string m_onlyRealName;  // while set, a manual run takes this database only
};

}  // namespace marl
