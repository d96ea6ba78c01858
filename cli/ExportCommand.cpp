// marlfind-cli export: packs databases with their index files into one archive, as the Export
// dialog does; the log lines go to standard error.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/CliCommon.h"
#include "core/Catalogue.h"
#include "core/Text.h"
#include "dbadmin/ExportArchive.h"

namespace marl::cli {

namespace {

struct ExportArgs {
    std::string Out;
    std::vector<std::string> Names;
};

ExportArgs ParseExportArgs(const std::vector<std::string>& args) {
    ExportArgs parsed;
    for (size_t i = 0; i < args.size(); ++i) {
        if (IsOption(args[i], "--out")) {
            parsed.Out = OptionValue(args, i, "--out");
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            throw UsageError("export does not know \"" + args[i] + "\"");
        } else {
            parsed.Names.push_back(args[i]);
        }
    }
    if (parsed.Out.empty()) throw UsageError("export needs --out FILE");
    return parsed;
}

// The rows to pack, in catalogue order: every row when no name is given, else each row whose
// RealName or title is one of the names. A name no row carries is a usage error.
std::vector<DatabaseEntry> TakenRows(const std::vector<DatabaseEntry>& rows, const std::vector<std::string>& names) {
    if (names.empty()) return rows;
    std::vector<bool> taken(rows.size(), false);
    for (const std::string& name : names) {
        bool found = false;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].RealName == name || rows[i].NameDatabase == name) taken[i] = found = true;
        }
        if (!found) throw UsageError("no database has the RealName or title \"" + name + "\"");
    }
    std::vector<DatabaseEntry> out;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (taken[i]) out.push_back(rows[i]);
    }
    return out;
}

}  // namespace

int RunExportCommand(const CliContext& context, const std::vector<std::string>& args) {
    ExportArgs parsed = ParseExportArgs(args);
    std::vector<DatabaseEntry> rows;
    std::vector<SearchDbRow> searchRows;
    if (!ReadCatalogueForChange(context, rows, searchRows)) return kExitError;
    if (rows.empty()) {
        PrintError("the catalogue holds no database to export");
        return kExitNothing;
    }
    std::vector<DatabaseEntry> taken = TakenRows(rows, parsed.Names);

    ArchiveCallbacks callbacks;
    callbacks.Log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    ExportDatabases(taken, context.DatabasesFolder, context.Folders.Tmp, parsed.Out, callbacks);
    return kExitOk;
}

}  // namespace marl::cli
