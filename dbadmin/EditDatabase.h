#pragma once
// Changing an existing catalogue row from what the Edit dialog holds.

#include <functional>
#include <string>
#include <vector>

#include "core/DatabaseEntry.h"
#include "dbadmin/NewDatabase.h"

namespace marl {

// Computes the ID text from the trimmed included-folder lines (BuildDiskID in the program).
using DiskIdFn = std::function<std::string(const std::vector<std::string>& includedLines)>;

// True when the folder lists differ from the ones the row had when the dialog was shown,
// comparing with ASCII letters upper-cased (a change of letter case alone is no change).
bool FolderListsChanged(const std::string& oldInclude, const std::string& oldExclude, const std::string& newInclude,
                        const std::string& newExclude);

// Writes the title, both folder lists and the schedule fields of `input` into `row`; the ID
// is recomputed with `diskId` only when the folder lists changed against `oldInclude` /
// `oldExclude`. Number, status, statistics, RealName and check mark stay. Returns false and
// leaves `row` untouched when the title or the included-folder memo is empty (tested before
// trimming). The row changes all at once: an error from `diskId` leaves it as it was.
bool ApplyDatabaseEdit(DatabaseEntry& row, const NewDatabaseInput& input, const std::string& oldInclude,
                       const std::string& oldExclude, const DiskIdFn& diskId);

}  // namespace marl
