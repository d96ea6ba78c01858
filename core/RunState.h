#pragma once
// Process-wide run state shared by the index run, the search run and the catalogue dialogs.
// Everything runs on one thread; long runs pump events and re-read these flags after each pump.

#include <string>

namespace marl {

struct RunState {
    bool IndexingActive = false;   // an index run is active; the walker stops when it drops
    bool SearchingActive = false;  // a search run is active
    bool ScheduledRun = false;     // the active index run was started by the schedule timer
    bool DialogOpen = false;       // a catalogue dialog is open; the schedule timer waits
    bool CatalogueDirty = false;   // a catalogue dialog changed rows; its button writes them
    bool WriterIdle = true;        // no index files are open for writing
    std::string CurrentRealName;   // RealName whose index files are being written, else empty
};

// The one instance of the process.
RunState& AppRunState();

}  // namespace marl
