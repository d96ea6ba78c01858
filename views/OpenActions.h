#pragma once
// Opening found files and their folders with the desktop's default handlers. A path is
// handed over as its exact bytes, as the only argument of a directly executed program:
// no shell ever sees it, so blanks, quotes, "$(...)" and bytes that are not UTF-8 are safe.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marl {

struct ResultRecord;

// At most this many rows are opened by one menu action.
inline constexpr std::size_t kOpenLimit = 10;

// The programs tried in turn to open a file, the first one found on PATH wins, with the
// arguments each needs before the path (kfmclient opens a path only through its "exec" command).
struct DesktopOpener {
    std::string_view Program;
    std::string_view Command;  // empty: the path is the only argument
};
inline constexpr DesktopOpener kDesktopOpeners[] = {{"xdg-open", ""}, {"kfmclient", "exec"}, {"gnome-open", ""}};

// The absolute path of an executable regular file `name` in the folders of PATH
// (an empty PATH element is the current folder), or "" when there is none.
std::string FindProgramOnPath(std::string_view name);

enum class OpenOutcome {
    Started,     // the handler was started and left running on its own
    NoSuchPath,  // nothing exists at the path (a broken link counts as missing)
    NoHandler,   // none of kDesktopOpeners is on PATH
};

// Starts the first of kDesktopOpeners found on PATH with `path` as its last argument and
// returns without waiting; the handler is detached, so no zombie is left behind. Does
// nothing when `path` does not exist. Throws marl::Error when the program cannot be started.
OpenOutcome OpenWithDesktop(const std::string& path);

// Runs "xdg-open" with `folder` as its only argument (no existence test: xdg-open reports
// a missing folder itself) and waits until it exits. Returns its exit status (128 + signal
// number when a signal ended it). Throws marl::Error when xdg-open is not on PATH or cannot
// be started.
int OpenFolderWindow(const std::string& folder);

// What a double click does, by the column of the clicked cell.
enum class RowAction { None, OpenFile, OpenFolder };
// Column 1 ("Name") opens the file, columns 2 to 6 open its folder, anything else nothing.
RowAction DoubleClickAction(int column);
// The result list offers its context menu on the shown columns 0 to 6 only.
bool HasContextMenu(int column);

// Where a row's file (folder == false) or folder is to be opened now; empty: not at all (its
// disk is not connected). Without one, the recorded paths are opened.
using RowPlace = std::function<std::optional<std::string>(const ResultRecord& row, bool folder)>;

// The menu actions "Open File" and "Open Folder" over the selected rows, in display order:
// with more than kOpenLimit rows nothing is opened and false is returned (the caller shows
// the limit notice). A folder is opened once per row, also when rows share it.
bool OpenFilesOfRows(const std::vector<const ResultRecord*>& rows, const RowPlace& place = {});
bool OpenFoldersOfRows(const std::vector<const ResultRecord*>& rows, const RowPlace& place = {});

}  // namespace marl
