// marlfind-cli list: one tab-separated line per catalogue row, after a header line; the last
// column tells whether the database's disks are connected now.

#include <cstdio>

#include "cli/CliCommon.h"
#include "cli/CliDisks.h"
#include "core/Catalogue.h"

namespace marl::cli {

int RunListCommand(const CliContext& context, const std::vector<std::string>& args) {
    if (!args.empty()) throw UsageError("list takes no arguments, got \"" + args[0] + "\"");
    std::vector<DatabaseEntry> rows;
    std::vector<SearchDbRow> searchRows;
    ReadDataBases(context.DatabasesFolder, rows, searchRows);

    const auto disks = EvaluateDisks(context.DatabasesFolder, rows);
    std::string out = "RealName\tNameDatabase\tTotalItems\tSizeDatabase\tLastUpdate\tScheduledDB\tInclude\tState\n";
    for (const DatabaseEntry& row : rows) {
        out += row.RealName + '\t' + row.NameDatabase + '\t' + row.TotalItems + '\t' + row.SizeDatabase + '\t' +
               row.LastUpdate + '\t' + (row.TypeSheduled == "1" ? "True" : "False") + '\t' + row.Include + '\t' +
               StateColumn(disks.at(row.RealName)) + '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return rows.empty() ? kExitNothing : kExitOk;
}

}  // namespace marl::cli
