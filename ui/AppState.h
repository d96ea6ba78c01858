#pragma once
// The state the windows share: the program folder (computed from the executable in the
// program, given by the test in tests), how the program lives there and the folders that
// follows from, and the in-memory settings that marl.ini mirrors.

#include <string>
#include <utility>

#include "core/CatalogueStore.h"
#include "core/ProgramFolders.h"

namespace marl {

inline constexpr int kVersionNumber = 20234;
inline constexpr const char* kMainCaption = "Marl for Linux - [ 2023.4 ]";
// The one name the program shows for itself (tray, About box, message boxes, desktop entry),
// the name its caption gives.
inline constexpr const char* kProgramName = "Marl";
inline constexpr const char* kSettingsFileName = "marl.ini";

// Display choices owned by the main window and persisted in marl.ini.
struct AppOptions {
    std::string FontName;                  // the windows' font family
    std::string LanguageName = "Default";  // language file as chosen, or "Default"
    std::string FontSizeText = "10";       // points
    bool ShowIcons = true;                 // file-type icons in the lists
    bool GridLines = true;                 // grid lines in the four lists
    bool OriginalIcons = false;            // result list icons from the desktop's icon theme
};

struct AppState {
    // Decides the way of living from the folder and this process's environment (a writable
    // folder, as every test folder is, lives portably).
    explicit AppState(const std::string& programFolder)
        : AppState(ChooseProgramFolders(programFolder, ProcessFolderEnvironment())) {}
    explicit AppState(ProgramFolders chosen) : ProgramFolder(chosen.Program), Chosen(std::move(chosen)) {}

    std::string ProgramFolder;  // where the executable lives; ends with "/"
    ProgramFolders Chosen;      // the folders decided before the windows exist
    ProgramFolders Folders;     // taken from Chosen at start-up; Databases may move with the settings
    AppOptions Options;
    CatalogueStore Catalogue;  // the one way the windows read and change Databases.ini

    std::string SettingsPath() const { return Folders.SettingsFile; }
};

}  // namespace marl
