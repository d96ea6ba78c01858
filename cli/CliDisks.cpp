/*
 * Works out the disk state of each catalogue row in one pass and derives from it the reachable
 * databases, the state column of `list` and the stored disk records. EvaluateDisks reads the
 * per-database settings of the databases folder and one snapshot of the system's disks, then asks
 * EvaluateRow about every row. ReachableDatabases filters that map. RecordDisks takes a fresh
 * snapshot and hands it with the rows to RecordDatabaseDisks through a CatalogueStore on the same
 * folder.
 */
#include "cli/CliDisks.h"

#include "core/CatalogueStore.h"
#include "indexer/DiskRecords.h"

namespace marl::cli {

std::map<std::string, DatabaseDisks> EvaluateDisks(const std::string& dbFolder,
                                                   const std::vector<DatabaseEntry>& rows) {
    const DatabaseSettingsMap settings = ReadDatabaseSettings(dbFolder);
    const DiskSnapshot now = ReadDiskSnapshot();
    std::map<std::string, DatabaseDisks> states;
    for (const DatabaseEntry& row : rows) {
        auto found = settings.find(row.RealName);
        // Rows sharing a RealName share one map entry, so the last of them evaluated is the one
        // kept; a row with no settings entry is evaluated with nullptr.
        states[row.RealName] =
            EvaluateRow(row, found == settings.end() ? nullptr : &found->second, now, FolderExistsNow);
    }
    return states;
}

std::set<std::string> ReachableDatabases(const std::string& dbFolder, const std::vector<DatabaseEntry>& rows,
                                         bool inPlace) {
    std::set<std::string> names;
    for (const auto& [realName, disks] : EvaluateDisks(dbFolder, rows))
        if (inPlace ? disks.InPlace() : disks.Reachable()) names.insert(realName);
    return names;
}

std::string StateColumn(const DatabaseDisks& disks) {
    std::string text = DiskStateName(disks.State);
    // Only Unknown and Connected show no disk names; Unknown gets ", folders missing" added when
    // the row is not Reachable.
    if (disks.State == DiskState::Unknown) return disks.Reachable() ? text : text + ", folders missing";
    if (disks.State == DiskState::Connected) return text;
    const std::vector<std::string> absent = disks.DiskNames(true);
    // With absent disks X and Y the state name is followed by ": X, Y".
    for (std::size_t i = 0; i < absent.size(); ++i) text += (i == 0 ? ": " : ", ") + absent[i];
    return text;
}

void RecordDisks(const std::string& dbFolder, const std::vector<DatabaseEntry>& rows, bool fresh,
                 const std::optional<bool>& indexOnConnect) {
    CatalogueStore store(dbFolder);
    RecordDatabaseDisks(store, rows, ReadDiskSnapshot(), fresh, indexOnConnect);
}

}  // namespace marl::cli
