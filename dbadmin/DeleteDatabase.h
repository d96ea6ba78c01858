#pragma once
// Removing one database: its catalogue row and its index files.

#include <cstddef>
#include <string>
#include <vector>

#include "core/DatabaseEntry.h"

namespace marl {

struct DeleteOutcome {
    // True while rows remain: the caller writes the catalogue. False when the last database went:
    // "Databases.ini" and "tree.txt" were deleted and the caller empties the search and result lists.
    bool CatalogueDirty = false;
    std::vector<std::string> FilesLeft;  // index files that exist but could not be deleted
};

// Deletes the ".prt", ".dbt" and ".dbp" files of rows[index] from `dbFolder` (missing ones are
// skipped; a file that cannot be deleted stays and the row goes all the same), removes the row and
// numbers the remaining rows 1, 2, 3 … in order. A RealName that would lead out of `dbFolder`
// has its files left alone. Throws marl::Error for an index outside the list.
DeleteOutcome DeleteDatabase(std::vector<DatabaseEntry>& rows, std::size_t index, const std::string& dbFolder);

}  // namespace marl
