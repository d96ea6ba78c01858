#pragma once
// Start-up and shutdown steps that touch only the disk, and the busy rule that guards the
// operations on the catalogue. No widgets here: the windows call these.

#include <string>

namespace marl {

// Creates `folder` if it does not exist (one level; a failure is ignored).
void CreateFolderOneLevel(const std::string& folder);

// Deletes every file below `tmpFolder` (subfolders searched, symbolic links removed, never
// followed), then removes the folder itself, which succeeds only when nothing is left in it.
// Files that cannot be deleted stay, and so does the folder. A missing folder is fine.
void EmptyTmpFolder(const std::string& tmpFolder);

// Removes `path` when it exists; a missing file is fine.
void RemoveFileIfPresent(const std::string& path);

// What the busy rule allows: an operation proceeds, or one of the two notices is shown.
enum class BusyVerdict { Proceed, StopIndex, StopSearch };

// The marker file of an index run refuses first, then an active index run, then a search.
BusyVerdict CheckBusy(bool markerExists, bool indexingActive, bool searchingActive);

}  // namespace marl
