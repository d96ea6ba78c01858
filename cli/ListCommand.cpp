// marlfind-cli list: one tab-separated line per catalogue row, after a header line.

#include <cstdio>

#include "cli/CliCommon.h"
#include "core/Catalogue.h"

namespace marl::cli {

int RunListCommand(const CliContext& context, const std::vector<std::string>& args) {
    if (!args.empty()) throw UsageError("list takes no arguments, got \"" + args[0] + "\"");
    std::vector<DatabaseEntry> rows;
    std::vector<SearchDbRow> searchRows;
    ReadDataBases(context.DatabasesFolder, rows, searchRows);

    std::string out = "RealName\tNameDatabase\tTotalItems\tSizeDatabase\tLastUpdate\tScheduledDB\tInclude\n";
    for (const DatabaseEntry& row : rows) {
        out += row.RealName + '\t' + row.NameDatabase + '\t' + row.TotalItems + '\t' + row.SizeDatabase + '\t' +
               row.LastUpdate + '\t' + (row.TypeSheduled == "1" ? "True" : "False") + '\t' + row.Include + '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return rows.empty() ? kExitNothing : kExitOk;
}

}  // namespace marl::cli
