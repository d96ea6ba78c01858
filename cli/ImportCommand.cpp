// marlfind-cli import: adds the databases of an archive (this program's or the older v5
// format) to the catalogue, as the Import dialog does; the log lines go to standard error.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/CliCommon.h"
#include "core/Catalogue.h"
#include "core/Text.h"
#include "dbadmin/ImportArchive.h"

namespace marl::cli {

int RunImportCommand(const CliContext& context, const std::vector<std::string>& args) {
    if (args.size() != 1 || (args[0].size() > 1 && args[0][0] == '-'))
        throw UsageError("import takes one archive file");
    if (RefuseWhileIndexing(context)) return kExitError;

    std::vector<DatabaseEntry> rows;
    std::vector<SearchDbRow> searchRows;
    ReadDataBases(context.DatabasesFolder, rows, searchRows);
    const size_t before = rows.size();

    ArchiveCallbacks callbacks;
    callbacks.Log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    ImportResult result =
        ImportDatabases(args[0], context.DatabasesFolder, context.ProgramFolder + "tmp/", rows, searchRows, callbacks);
    for (size_t i = before; i < rows.size(); ++i)
        std::printf("%s\t%s\n", rows[i].RealName.c_str(), rows[i].NameDatabase.c_str());
    if (result.RowsAdded == 0) {
        PrintError("the archive holds no database");
        return kExitNothing;
    }
    return kExitOk;
}

}  // namespace marl::cli
