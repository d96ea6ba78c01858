#pragma once
// The companion's view of removable disks: the state of each database's disks now, the
// databases that can be read now, and the disks a database was last seen on.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/DatabaseEntry.h"
#include "indexer/DiskState.h"

namespace marl::cli {

// RealName → the disks of that database now (one look at the system's disks for all).
std::map<std::string, DatabaseDisks> EvaluateDisks(const std::string& dbFolder, const std::vector<DatabaseEntry>& rows);

// The RealNames of the databases whose folders can be read now (see DatabaseDisks::Reachable),
// or, with `inPlace`, read at their recorded places (see DatabaseDisks::InPlace).
std::set<std::string> ReachableDatabases(const std::string& dbFolder, const std::vector<DatabaseEntry>& rows,
                                         bool inPlace = false);

// The "State" column of `list`: "connected", "partly: <absent disks>", "not connected: <disks>",
// "unknown" (with ", folders missing" when some included folder is not there).
std::string StateColumn(const DatabaseDisks& disks);

// Records the disks the databases' folders lie on now (see SeenFolderDisks); `fresh` forgets
// the earlier records first (folders just chosen). Sets IndexOnConnect when `indexOnConnect`
// holds a value.
void RecordDisks(const std::string& dbFolder, const std::vector<DatabaseEntry>& rows, bool fresh,
                 const std::optional<bool>& indexOnConnect = std::nullopt);

}  // namespace marl::cli
