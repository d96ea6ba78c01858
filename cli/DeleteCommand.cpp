// marlfind-cli delete: removes one database and its index files, as the Delete dialog does.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/CliCommon.h"
#include "core/Catalogue.h"
#include "core/CatalogueStore.h"
#include "core/Text.h"
#include "dbadmin/DeleteDatabase.h"

namespace marl::cli {

int RunDeleteCommand(const CliContext& context, const std::vector<std::string>& args) {
    // A lone "-" counts as a name, but any longer argument starting with '-' is refused, so an
    // option is never taken for a database name.
    if (args.size() != 1 || (args[0].size() > 1 && args[0][0] == '-'))
        throw UsageError("delete takes one TITLE-or-REALNAME");
    std::vector<DatabaseEntry> rows;
    std::vector<SearchDbRow> searchRows;
    if (!ReadCatalogueForChange(context, rows, searchRows)) return kExitError;
    const DatabaseEntry gone = rows[DesignatedRow(rows, args[0])];

    CatalogueStore store(context.DatabasesFolder);
    // The row is found in the catalogue as read above, but the deletion goes only by its RealName.
    DeleteOutcome outcome = DeleteDatabase(store, gone.RealName);
    // Files left behind are reported on standard error, yet the row is still printed and the exit
    // status is kExitOk.
    for (const std::string& path : outcome.FilesLeft) PrintError("could not delete \"" + path + "\"");
    std::printf("%s\t%s\n", gone.RealName.c_str(), gone.NameDatabase.c_str());
    return kExitOk;
}

}  // namespace marl::cli
