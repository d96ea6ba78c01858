#pragma once
// The whole program below the event loop: creates the windows in their fixed order (the main
// window first, the start-up holder last), runs the start-up sequence and owns everything
// until the end. The program folder (or the folders decided for it) is a parameter, so tests
// start the real program in a temporary folder.

#include <memory>
#include <string>

#include "ui/AppState.h"
#include "app/TMarlMain.h"

namespace marl {

// The start-up sequence that runs once every window exists; it is never shown.
class TMarlBOOT {
public:
    TMarlBOOT(TMarlMain& main, AppState& state) : m_main(main), m_state(state) {}
    // English texts, settings, catalogue with the saved ticks, stale marker removed, databases
    // folder checked. A step that fails shows the error dialog; the later steps still run.
    void FormCreate();

private:
    TMarlMain& m_main;
    AppState& m_state;
};

class MarlApp {
public:
    // Lives as ChooseProgramFolders decides for `programFolder` in this process's environment.
    explicit MarlApp(const std::string& programFolder);
    // Lives in folders decided beforehand (the program decides once, before its lock).
    explicit MarlApp(ProgramFolders folders);
    ~MarlApp();
    MarlApp(const MarlApp&) = delete;
    MarlApp& operator=(const MarlApp&) = delete;

    TMarlMain& Main() { return *m_main; }
    AppWindows& Windows() { return m_windows; }
    AppState& State() { return m_state; }

private:
    AppState m_state;
    std::unique_ptr<TMarlMain> m_main;
    AppWindows m_windows;
};

}  // namespace marl
