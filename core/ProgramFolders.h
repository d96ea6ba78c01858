#pragma once
// The folders the program keeps its files in, and the way it lives on the machine. All folder
// paths end with "/".
//
// Portable: everything beside the executable (settings, databases, scratch space, lock), as in a
// build folder or an unpacked copy. Installed: the executable sits in a read-only prefix and each
// user's files live in that user's home, in the XDG base folders. One decision, made at start-up,
// serves the window and the companion alike.

#include <string>
#include <string_view>
#include <vector>

namespace marl {

enum class LivingMode { Portable, Installed };

// "portable" or "installed".
const char* LivingModeName(LivingMode mode);

// The environment values the decision reads. Empty means unset; XDG values that are not
// absolute paths count as unset, as the XDG base directory rules require.
struct FolderEnvironment {
    std::string Home;        // $HOME, else the home folder of the user's account entry
    std::string ConfigHome;  // $XDG_CONFIG_HOME
    std::string DataHome;    // $XDG_DATA_HOME
    std::string CacheHome;   // $XDG_CACHE_HOME
    std::string RuntimeDir;  // $XDG_RUNTIME_DIR
};

// The values of this process.
FolderEnvironment ProcessFolderEnvironment();

struct ProgramFolders {
    LivingMode Mode = LivingMode::Portable;
    std::string Program;             // folder of the real executable (links resolved)
    std::string SettingsFile;        // full path of marl.ini
    std::vector<std::string> Lang;   // language folders; for a name found in several, the first wins
    std::string Databases;           // the default below unless the settings move it
    std::string DatabasesDefault;    // where databases live when nothing else is chosen
    std::string Tmp;                 // scratch space of export and import, emptied at start
    std::string LockFile;            // held while a window runs: per program folder, or per user
    std::vector<std::string> Create; // folders a start makes (with their parents) before use

    // The default databases folder, whatever Databases currently holds.
    const std::string& DefaultDatabases() const { return DatabasesDefault; }
};

// The installed shared-data folder ("share/marlfind/") seen from the folder of the installed
// executable, as the build's install layout places them.
std::string_view InstalledDataFromProgram();

// Folder of the executable named by argv[0]: when argv0 has no "/", it is looked up in the
// folders of `pathEnv` (PATH); symbolic links are resolved and the result made absolute.
// Falls back to /proc/self/exe when neither gives an existing file.
std::string FindProgramFolder(std::string_view argv0, std::string_view pathEnv);

// The portable layout below a program folder: marl.ini, lang/, databases/, tmp/, marlfind.lock.
ProgramFolders MakeProgramFolders(const std::string& programFolder);

// Decides how the program at `programFolder` lives and computes its folders:
// - portable when the folder already holds marl.ini or databases (a folder in use stays in use),
//   or when the user can write it and it is not the bin folder of an installation (no
//   InstalledDataFromProgram() beside it);
// - installed otherwise: marl.ini in <config>/marlfind/, databases in <data>/marlfind/databases/,
//   scratch space in <cache>/marlfind/tmp/, the lock in the runtime folder (else in
//   <cache>/marlfind/), languages from <data>/marlfind/lang/ first, then the shipped ones.
//   <config>, <data> and <cache> are the XDG homes, by default ~/.config, ~/.local/share and
//   ~/.cache.
ProgramFolders ChooseProgramFolders(const std::string& programFolder, const FolderEnvironment& env);

// Creates `folder` and its missing parents with `mode` (0700 for a user's private folders).
// Returns false when it does not exist as a folder afterwards.
bool CreateFolderPath(const std::string& folder, unsigned mode = 0700);

// Creates the folders of `folders.Create`; a failure is left for the first use to report.
void PrepareUserFolders(const ProgramFolders& folders);

// Creates `folder` if it does not exist (one level; a failure is ignored: the databases-folder
// check reports a folder that cannot be used).
void CreateFolderOneLevel(const std::string& folder);

// Ensures a folder path ends with "/".
std::string WithTrailingSlash(std::string_view folder);

}  // namespace marl
