#pragma once
// A new catalogue row made from what the user entered for a new database: the same row the
// New dialog appends and the companion's `create` command writes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/DatabaseEntry.h"
#include "indexer/DiskIdentity.h"

namespace marl {

// The input of a new database as the dialog's fields hold it.
struct NewDatabaseInput {
    std::string Title;           // title field, as typed
    std::string IncludeMemo;     // included folders, one per line (LF or CR LF)
    std::string ExcludeMemo;     // excluded folders, one per line
    bool Scheduled = false;      // "Scheduled Index Updates" ticked
    std::string Every = "12";    // step-count field, as typed
    int TimeEvery = 1;           // unit list index: 0 minute, 1 hour, 2 day, 3 month
    std::int64_t StartDate = 0;  // date picker, LocalUnixSeconds
    std::int64_t StartTime = 0;  // time picker, LocalUnixSeconds
};

// The lines of a memo text, each with the bytes 0x00..0x20 removed at both ends.
std::vector<std::string> TrimmedMemoLines(std::string_view memo);

// Non-empty folder lines joined for display ("a;b;") and for storage ("a[///]b[///]").
struct JoinedFolders {
    std::string Text;
    std::string Raw;
};
JoinedFolders JoinFolderLines(const std::vector<std::string>& lines);

// 13 letters drawn uniformly from "a" to "y" from a randomly seeded generator, so that two
// databases made within the same clock tick still get different names.
std::string RandomRealName();

// The new row: checked, status "Queued", counts "0", TimeIndex "-", LastUpdate `now`, a
// fresh RealName, ID from the disk identity of the included folders, Number = rows before + 1.
// Empty when the title or the included-folder memo is empty (tested before trimming), in
// which case nothing should be added.
std::optional<DatabaseEntry> BuildNewDatabase(const NewDatabaseInput& input, std::size_t rowCountBefore,
                                              const MountTable& mounts, std::int64_t now);
// The same with a freshly read mount table and the current time.
std::optional<DatabaseEntry> BuildNewDatabase(const NewDatabaseInput& input, std::size_t rowCountBefore);

}  // namespace marl
