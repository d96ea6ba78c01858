#pragma once
// Start-up and shutdown steps that touch only the disk, and the busy rule that guards the
// operations on the catalogue. No widgets here: the windows call these.

#include <string>

// EmptyTmpFolder and RemoveFileIfPresent are shared with the export and import engines.
#include "dbadmin/FileOps.h"

namespace marl {

// Creates `folder` if it does not exist (one level; a failure is ignored).
void CreateFolderOneLevel(const std::string& folder);

// What the busy rule allows: an operation proceeds, or one of the two notices is shown.
enum class BusyVerdict { Proceed, StopIndex, StopSearch };

// The marker file of an index run refuses first, then an active index run, then a search.
BusyVerdict CheckBusy(bool markerExists, bool indexingActive, bool searchingActive);

}  // namespace marl
