#pragma once
// Keeping the per-database disk records up to date: after a database is created, edited or
// indexed, the disks its folders lie on now are written to the per-database settings.

#include <optional>
#include <vector>

#include "core/CatalogueStore.h"
#include "core/DatabaseEntry.h"
#include "indexer/Disks.h"

namespace marl {

// Records, as one settings transaction of `store`, the disks the rows' included folders lie
// on in `now` (see SeenFolderDisks); `fresh` forgets the earlier records first (folders just
// chosen). Sets IndexOnConnect when `indexOnConnect` holds a value. Returns what was written.
DatabaseSettingsMap RecordDatabaseDisks(CatalogueStore& store, const std::vector<DatabaseEntry>& rows,
                                        const DiskSnapshot& now, bool fresh,
                                        const std::optional<bool>& indexOnConnect = std::nullopt);

}  // namespace marl
