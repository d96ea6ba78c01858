/*
 * Removes one database in two steps: inside a transaction of the store the row is erased and the
 * remaining rows renumbered, and only after the store returns the new rows are the tree file (when
 * no row is left) and the index files deleted from the databases folder.
 */
#include "dbadmin/DeleteDatabase.h"

#include <algorithm>

#include "core/Catalogue.h"
#include "core/Error.h"
#include "core/IndexFiles.h"
#include "dbadmin/FileOps.h"
#include "dbadmin/RealName.h"

namespace marl {

DeleteOutcome DeleteDatabase(CatalogueStore& store, const std::string& realName) {
    DeleteOutcome outcome;
    const std::string& dbFolder = store.Folder();
    outcome.Rows = store.Transact([&](std::vector<DatabaseEntry>& rows) {
        // The match is exact, letter case included, and only the first matching row is erased.
        auto it = std::find_if(rows.begin(), rows.end(), [&](const DatabaseEntry& r) { return r.RealName == realName; });
        if (it == rows.end())
            throw Error("The database \"" + realName + "\" is no longer in the catalogue \"" + dbFolder +
                        kCatalogueFileName + "\"; nothing was deleted");
        rows.erase(it);
        // Numbers restart at 1 in list order: deleting the second of rows 1, 2, 3 leaves 1, 2.
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i].Number = std::to_string(i + 1);
    });
    outcome.RowsLeft = !outcome.Rows.empty();
    if (!outcome.RowsLeft) RemoveFileIfPresent(dbFolder + kTreeFileName);

    // The catalogue no longer names the files; only now may they go.
    const bool stillNamed = std::any_of(outcome.Rows.begin(), outcome.Rows.end(),
                                        [&](const DatabaseEntry& r) { return r.RealName == realName; });
    if (IsPlainRealName(realName) && !stillNamed) {
        for (const char* ext : {".prt", ".dbt", ".dbp"}) {
            const std::string path = dbFolder + realName + ext;
            if (!RemoveFileIfPresent(path)) outcome.FilesLeft.push_back(path);
        }
    }
    return outcome;
}

}  // namespace marl
