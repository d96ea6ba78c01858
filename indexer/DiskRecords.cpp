/*
 * Updates the settings entry of each row, keyed by RealName, inside one settings transaction. A
 * row with no settings yet gets a default entry from the map's operator[].
 */
#include "indexer/DiskRecords.h"

#include "indexer/DiskState.h"

namespace marl {

DatabaseSettingsMap RecordDatabaseDisks(CatalogueStore& store, const std::vector<DatabaseEntry>& rows,
                                        const DiskSnapshot& now, bool fresh,
                                        const std::optional<bool>& indexOnConnect) {
    return store.TransactSettings([&](DatabaseSettingsMap& settings) {
        for (const DatabaseEntry& row : rows) {
            DatabaseSettings& entry = settings[row.RealName];
            // This empty list stands in for the earlier records when `fresh` is set, so only what
            // SeenFolderDisks sees now is recorded.
            static const std::vector<FolderDiskRecord> kNone;
            entry.Folders = SeenFolderDisks(IncludedFolders(row.Include), fresh ? kNone : entry.Folders, now);
            if (indexOnConnect) entry.IndexOnConnect = *indexOnConnect;
        }
    });
}

}  // namespace marl
