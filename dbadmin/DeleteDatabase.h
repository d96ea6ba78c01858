#pragma once
// Removing one database: its catalogue row and its index files.

#include <string>
#include <vector>

#include "core/CatalogueStore.h"
#include "core/DatabaseEntry.h"

namespace marl {

struct DeleteOutcome {
    // False when the last database went: "Databases.ini" and "tree.txt" were deleted and the
    // caller empties the search and result lists.
    bool RowsLeft = false;
    std::vector<DatabaseEntry> Rows;     // the catalogue after the delete, numbered 1, 2, 3 …
    std::vector<std::string> FilesLeft;  // index files that exist but could not be deleted
};

// Removes the row named `realName` from the catalogue as one transaction of `store`, and only
// when that write succeeded deletes its ".prt", ".dbt" and ".dbp" files (missing ones are
// skipped; a file that cannot be deleted stays and is reported). Files that another row still
// names, or whose name would lead out of the databases folder, are left alone. Throws
// marl::Error, changing nothing, when no row has that RealName or the catalogue cannot be written.
DeleteOutcome DeleteDatabase(CatalogueStore& store, const std::string& realName);

}  // namespace marl
