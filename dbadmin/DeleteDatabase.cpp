#include "dbadmin/DeleteDatabase.h"

#include "core/Catalogue.h"
#include "core/Error.h"
#include "core/IndexFiles.h"
#include "dbadmin/FileOps.h"
#include "dbadmin/RealName.h"

namespace marl {

DeleteOutcome DeleteDatabase(std::vector<DatabaseEntry>& rows, std::size_t index, const std::string& dbFolder) {
    if (index >= rows.size())
        throw Error("Cannot delete database " + std::to_string(index + 1) + ": the list has " +
                    std::to_string(rows.size()) + " databases");
    DeleteOutcome outcome;
    const std::string realName = rows[index].RealName;
    if (IsPlainRealName(realName)) {
        for (const char* ext : {".prt", ".dbt", ".dbp"}) {
            const std::string path = dbFolder + realName + ext;
            if (!RemoveFileIfPresent(path)) outcome.FilesLeft.push_back(path);
        }
    }
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(index));
    if (rows.empty()) {
        RemoveFileIfPresent(dbFolder + kCatalogueFileName);
        RemoveFileIfPresent(dbFolder + kTreeFileName);
    } else {
        outcome.CatalogueDirty = true;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].Number = std::to_string(i + 1);
    return outcome;
}

}  // namespace marl
