// marlfind-cli edit: changes the title of a database, or whether the window indexes it when
// its disk is connected.

#include <cstdio>
#include <optional>

#include "cli/CliCommon.h"
#include "cli/CliDisks.h"
#include "core/Catalogue.h"
#include "core/CatalogueStore.h"
#include "core/Text.h"

namespace marl::cli {

// Options may come before or after the name; exactly one argument not starting with '-' is taken
// as the name.
int RunEditCommand(const CliContext& context, const std::vector<std::string>& args) {
    std::optional<std::string> name;
    std::optional<std::string> title;
    std::optional<bool> indexOnConnect;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (IsOption(arg, "--title")) {
            // The title is trimmed first, so a title made only of spaces is refused.
            title = Trim(OptionValue(args, i, "--title"));
            if (title->empty()) throw UsageError("--title needs a non-empty title");
        } else if (arg == "--index-on-connect" || arg == "--no-index-on-connect") {
            // When both flags are given, the last one wins.
            indexOnConnect = arg == "--index-on-connect";
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw UsageError("edit does not know \"" + arg + "\"");
        } else if (name) {
            throw UsageError("edit takes one TITLE-or-REALNAME");
        } else {
            name = arg;
        }
    }
    if (!name) throw UsageError("edit needs the TITLE-or-REALNAME of a database");
    if (!title && !indexOnConnect) throw UsageError("edit needs --title, --index-on-connect or --no-index-on-connect");
    std::vector<DatabaseEntry> rows;
    std::vector<SearchDbRow> searchRows;
    if (!ReadCatalogueForChange(context, rows, searchRows)) return kExitError;
    DatabaseEntry edited = rows[DesignatedRow(rows, *name)];
    CatalogueStore store(context.DatabasesFolder);
    if (title) {
        store.Transact([&](std::vector<DatabaseEntry>& current) {
            // The match is by RealName, so every row that shares that RealName gets the new title.
            for (DatabaseEntry& row : current)
                if (row.RealName == edited.RealName) row.NameDatabase = *title;
        });
        // The local copy gets the new title as well, so the printed line and the disk record show
        // it.
        edited.NameDatabase = *title;
    }
    // fresh is false, so the earlier disk records are kept; only IndexOnConnect changes.
    if (indexOnConnect) RecordDisks(context.DatabasesFolder, {edited}, false, indexOnConnect);
    std::printf("%s\t%s\n", edited.RealName.c_str(), edited.NameDatabase.c_str());
    return kExitOk;
}

}  // namespace marl::cli
