/*
 * Builds the catalogue row for a new database from dialog input. Memo texts are split into trimmed
 * lines, and non-empty lines are joined into a display form and a stored form. BuildNewDatabase
 * then fills every field, with a RandomRealName and an ID taken from the included folders and the
 * mount table. The two-argument overload reads the mount table and clock itself.
 */
#include "dbadmin/NewDatabase.h"

#include <random>

#include "core/Catalogue.h"
#include "core/Format.h"
#include "core/Text.h"
#include "settings/UiText.h"

namespace marl {

std::vector<std::string> TrimmedMemoLines(std::string_view memo) {
    std::vector<std::string> lines;
    for (const std::string& line : SplitLines(memo)) lines.push_back(Trim(line));
    return lines;
}

JoinedFolders JoinFolderLines(const std::vector<std::string>& lines) {
    JoinedFolders joined;
    for (const std::string& line : lines) {
        // Empty lines are dropped and every kept line is followed by a separator, e.g. "a", "",
        // "b" give Text "a;b;".
        if (line.empty()) continue;
        joined.Text += line + ";";
        joined.Raw += line + kFieldSeparator;
    }
    return joined;
}

std::string RandomRealName() {
    // Seeded once per process; the static generator is shared by all calls.
    static std::mt19937_64 generator{std::random_device{}()};
    // 25 letters over 13 places give 25^13 possible names.
    std::uniform_int_distribution<int> letter(0, 24);  // "a" .. "y"
    std::string name(13, 'a');
    for (char& c : name) c = static_cast<char>('a' + letter(generator));
    return name;
}

std::optional<DatabaseEntry> BuildNewDatabase(const NewDatabaseInput& input, std::size_t rowCountBefore,
                                              const MountTable& mounts, std::int64_t now) {
    if (input.Title.empty() || input.IncludeMemo.empty()) return std::nullopt;
    std::vector<std::string> included = TrimmedMemoLines(input.IncludeMemo);
    JoinedFolders include = JoinFolderLines(included);
    JoinedFolders exclude = JoinFolderLines(TrimmedMemoLines(input.ExcludeMemo));

    DatabaseEntry row;
    row.Number = std::to_string(rowCountBefore + 1);
    row.NameDatabase = Trim(input.Title);
    row.IncludeText = include.Text;
    row.Include = include.Raw;
    row.ExcludeText = exclude.Text;
    row.Exclude = exclude.Raw;
    row.ItemsText = "0";
    row.TotalItems = "0";
    row.SizeText = "0";
    row.SizeDatabase = "0";
    row.TimeIndex = "-";
    row.LastUpdate = std::to_string(now);
    row.LastUpdateText = FormatDateTime(now);
    row.ScheduledText = UiText(input.Scheduled ? "vCap4120" : "vCap4110");
    row.TypeSheduled = input.Scheduled ? "1" : "0";
    row.Every = Trim(input.Every);
    row.TimeEvery = std::to_string(input.TimeEvery);
    row.StartDate = std::to_string(input.StartDate);
    row.StartTime = std::to_string(input.StartTime);
    row.RealName = RandomRealName();
    row.ID = Trim(BuildDiskID(included, mounts));
    // When no text is registered for status "01", Status stays empty while TypeStatus is still
    // "01".
    const std::string* queued = StatusText("01");
    row.Status = queued ? *queued : std::string();
    row.TypeStatus = "01";
    row.Active = true;
    return row;
}

std::optional<DatabaseEntry> BuildNewDatabase(const NewDatabaseInput& input, std::size_t rowCountBefore) {
    // Repeats the emptiness check so that an input which builds nothing does not read the mount
    // table or the clock.
    if (input.Title.empty() || input.IncludeMemo.empty()) return std::nullopt;
    return BuildNewDatabase(input, rowCountBefore, ReadMountTable(), NowLocalUnixSeconds());
}

}  // namespace marl
