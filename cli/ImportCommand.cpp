// marlfind-cli import: adds the databases of an archive (this program's or the older v5
// format) to the catalogue, as the Import dialog does; the log lines go to standard error.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/CliCommon.h"
#include "core/CatalogueStore.h"
#include "core/Catalogue.h"
#include "core/Text.h"
#include "dbadmin/ImportArchive.h"

namespace marl::cli {

int RunImportCommand(const CliContext& context, const std::vector<std::string>& args) {
    if (args.size() != 1 || (args[0].size() > 1 && args[0][0] == '-'))
        throw UsageError("import takes one archive file");
    if (RefuseWhileIndexing(context)) return kExitError;

    ArchiveCallbacks callbacks;
    callbacks.Log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    CatalogueStore store(context.DatabasesFolder);
    ImportResult result = ImportDatabases(args[0], store, context.Folders.Tmp, callbacks);
    // The imported rows are the last ones of the catalogue the import wrote.
    for (size_t i = result.Rows.size() - result.RowsAdded; i < result.Rows.size(); ++i)
        std::printf("%s\t%s\n", result.Rows[i].RealName.c_str(), result.Rows[i].NameDatabase.c_str());
    if (result.RowsAdded == 0) {
        PrintError("the archive holds no database");
        return kExitNothing;
    }
    return kExitOk;
}

}  // namespace marl::cli
