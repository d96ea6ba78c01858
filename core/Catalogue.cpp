/*
 * Reads and writes the positional catalogue file in the databases folder. The file is a header
 * line, a "NumberDatabases:" count line, an empty line, and then one 16-line block per database,
 * where each value follows a 16-character key. ReadDataBases turns every complete block into a
 * DatabaseEntry, checks its number fields, and derives display texts through RefreshDisplayFields.
 * It also builds a search-list row for each database that has items. WriteDataBases writes the
 * rows back with True/False values, rebuilds the search rows while keeping their checked marks,
 * and replaces the file atomically.
 */
#include "core/Catalogue.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "core/Error.h"
#include "core/Format.h"
#include "core/Text.h"
#include "settings/UiText.h"

namespace marl {

namespace {

// Each key is exactly this wide, so "         Active:True" gives "True". "NumberDatabases:" is
// also 16 characters, which lets ValueOf read the count line too.
constexpr size_t kKeyWidth = 16;       // every key, blanks included; the value starts after it
constexpr size_t kBlockLines = 16;     // lines per database
constexpr size_t kFirstBlockLine = 3;  // 0-based index of the first block's first line

// Keys in block order; the 16th line of a block is empty.
constexpr const char* kBlockKeys[kBlockLines - 1] = {
    "         Active:", "   NameDatabase:", "        Include:", "        Exclude:", "     TotalItems:",
    "   SizeDatabase:", "      TimeIndex:", "     LastUpdate:", "    ScheduledDB:", "          Every:",
    "      TimeEvery:", "      StartDate:", "      StartTime:", "       RealName:", "             ID:"};

// These are the offsets of the lines within a block and also the indexes into kBlockKeys. Both
// lists and the file's line order must stay in step.
enum BlockLine : size_t {
    kActive,
    kName,
    kInclude,
    kExclude,
    kTotalItems,
    kSizeDatabase,
    kTimeIndex,
    kLastUpdate,
    kScheduled,
    kEvery,
    kTimeEvery,
    kStartDate,
    kStartTime,
    kRealName,
    kId
};

// The current language's display forms of the scheduled flag. The file itself always holds True or
// False.
const std::string& YesText() {
    return UiText("vCap4120");
}
const std::string& NoText() {
    return UiText("vCap4110");
}

// The value of a positional line: from the 17th character on, trimmed at both ends.
std::string ValueOf(const std::string& line) {
    // A line of 16 characters or fewer yields an empty value rather than an error.
    return line.size() <= kKeyWidth ? std::string() : Trim(std::string_view(line).substr(kKeyWidth));
}

// lineNumber is 1-based, as shown in a text editor.
std::string CatalogueError(const std::string& path, size_t lineNumber, const std::string& what) {
    return "The database catalogue \"" + path + "\" is damaged at line " + std::to_string(lineNumber) + ": " + what +
           ". The databases before that line are shown, and the file is not written until it reads again "
           "(a copy named Databases.ini.damaged-<time> is kept beside it): correct that line with a text editor, "
           "or put back a copy, then start again.";
}

// A whole number or an error naming the file and the 1-based line.
std::int64_t WholeNumber(const std::string& value, const std::string& path, size_t lineNumber) {
    // ReadBlock calls this only to validate a field and discards the result; the row keeps the
    // original text.
    const std::optional<std::int64_t> n = ParseInt64(value);
    if (!n) throw Error(CatalogueError(path, lineNumber, "\"" + value + "\" is not a whole number"));
    return *n;
}

SearchDbRow SearchRowFor(const DatabaseEntry& row, bool checked) {
    SearchDbRow s;
    s.Name = row.NameDatabase;
    s.Item = row.ItemsText;
    s.NameRealHide = row.RealName;
    s.ItemRealHide = row.TotalItems;
    s.Checked = checked;
    return s;
}

// A database whose item count is unparsable, zero or negative gets no search-list row.
bool HasSearchRow(const DatabaseEntry& row) {
    return ParseInt64(row.TotalItems).value_or(0) > 0;
}

// Reads the block that starts at 0-based line `b`; every line it needs exists.
DatabaseEntry ReadBlock(const std::vector<std::string>& lines, size_t b, std::int64_t number, const std::string& path) {
    // Only "True" marks a row active and queued; any other text leaves the row's defaults. Any
    // scheduled text other than True or False becomes the empty code. Fields without a WholeNumber
    // check are taken as they are.
    auto value = [&](BlockLine k) { return ValueOf(lines[b + k]); };
    auto lineNo = [&](BlockLine k) { return b + k + 1; };
    DatabaseEntry row;
    row.Number = std::to_string(number);
    const std::string active = value(kActive);
    if (active == "True") {
        row.Active = true;
        row.TypeStatus = StatusCode::Queued;
        row.Status = *StatusText(StatusCode::Queued);
    }
    row.NameDatabase = value(kName);
    row.Include = value(kInclude);
    row.Exclude = value(kExclude);
    row.TotalItems = value(kTotalItems);
    WholeNumber(row.TotalItems, path, lineNo(kTotalItems));
    row.SizeDatabase = value(kSizeDatabase);
    WholeNumber(row.SizeDatabase, path, lineNo(kSizeDatabase));
    row.TimeIndex = value(kTimeIndex);
    row.LastUpdate = value(kLastUpdate);
    WholeNumber(row.LastUpdate, path, lineNo(kLastUpdate));
    const std::string scheduled = value(kScheduled);
    row.TypeSheduled = scheduled == "True" ? "1" : scheduled == "False" ? "0" : "";
    row.Every = value(kEvery);
    row.TimeEvery = value(kTimeEvery);
    row.StartDate = value(kStartDate);
    row.StartTime = value(kStartTime);
    row.RealName = value(kRealName);
    row.ID = value(kId);
    RefreshDisplayFields(row);
    return row;
}

// Maps the displayed text back to the file's True/False, falling back to the stored code.
std::string ScheduledValue(const DatabaseEntry& row) {
    if (row.ScheduledText == YesText()) return "True";
    if (row.ScheduledText == NoText()) return "False";
    // A row shown in an earlier language matches neither text; its code still tells.
    return row.TypeSheduled == "1" ? "True" : "False";
}

// Appends the 16 lines of one database. The catalogue is positional, so a value holding a
// line break would shift every later line: such a row is refused before anything is written.
void AppendBlock(std::string& out, const DatabaseEntry& row, const std::string& path) {
    // These pointers refer either to the row or to the locals active and scheduled, which live
    // until the function returns.
    const std::string* values[kBlockLines - 1] = {};
    const std::string active = row.Active ? "True" : "False";
    const std::string scheduled = ScheduledValue(row);
    values[kActive] = &active;
    values[kName] = &row.NameDatabase;
    values[kInclude] = &row.Include;
    values[kExclude] = &row.Exclude;
    values[kTotalItems] = &row.TotalItems;
    values[kSizeDatabase] = &row.SizeDatabase;
    values[kTimeIndex] = &row.TimeIndex;
    values[kLastUpdate] = &row.LastUpdate;
    values[kScheduled] = &scheduled;
    values[kEvery] = &row.Every;
    values[kTimeEvery] = &row.TimeEvery;
    values[kStartDate] = &row.StartDate;
    values[kStartTime] = &row.StartTime;
    values[kRealName] = &row.RealName;
    values[kId] = &row.ID;
    for (size_t k = 0; k < kBlockLines - 1; ++k) {
        if (values[k]->find_first_of("\r\n") != std::string::npos) {
            throw Error("Cannot write \"" + path + "\": the value \"" + Trim(kBlockKeys[k]) + "\" of the database \"" +
                        row.NameDatabase + "\" holds a line break, which the catalogue cannot store");
        }
        out += kBlockKeys[k];
        out += *values[k];
        out += '\n';
    }
    // The empty 16th line that closes the block.
    out += '\n';
}

}  // namespace

// EEXIST is tolerated in case the folder appears between the check and mkdir.
void MakeDatabasesFolder(const std::string& dbFolder) {
    if (DirectoryExists(dbFolder)) return;
    if (::mkdir(dbFolder.c_str(), 0755) != 0 && errno != EEXIST) {
        throw Error("Cannot create the databases folder \"" + dbFolder + "\": " + ErrnoText(errno));
    }
}

// For example, TotalItems "1234" is shown through FormatCount, and a non-numeric value is shown as
// it is. A size of 0 keeps the raw "0", and a LastUpdate of 0 gives empty text. Include and
// Exclude parts are joined with ";" for display.
void RefreshDisplayFields(DatabaseEntry& row) {
    row.IncludeText = ReplaceAll(row.Include, kFieldSeparator, ";");
    row.ExcludeText = ReplaceAll(row.Exclude, kFieldSeparator, ";");
    const std::optional<std::int64_t> items = ParseInt64(row.TotalItems);
    row.ItemsText = items ? FormatCount(*items) : row.TotalItems;
    const std::optional<std::int64_t> size = ParseInt64(row.SizeDatabase);
    row.SizeText = (size && *size >= 1) ? FormatSize(*size) : row.SizeDatabase;
    const std::optional<std::int64_t> last = ParseInt64(row.LastUpdate);
    row.LastUpdateText = (last && *last > 0) ? FormatDateTime(*last) : std::string();
    row.ScheduledText = row.TypeSheduled == "1" ? YesText() : row.TypeSheduled == "0" ? NoText() : std::string();
}

// Checked marks are remembered by RealName. A database that gains items starts checked, and one
// whose count dropped to zero loses its row.
void RebuildSearchRows(const std::vector<DatabaseEntry>& rows, std::vector<SearchDbRow>& searchRows) {
    std::vector<std::pair<bool, std::string>> marks;
    marks.reserve(searchRows.size());
    for (const SearchDbRow& s : searchRows) marks.emplace_back(s.Checked, s.NameRealHide);
    searchRows.clear();
    for (const DatabaseEntry& row : rows) {
        if (!HasSearchRow(row)) continue;
        SearchDbRow s = SearchRowFor(row, true);
        // Every remembered mark of the same database applies in turn, so the last one wins.
        for (const auto& [checked, realName] : marks) {
            if (realName == s.NameRealHide) s.Checked = checked;
        }
        searchRows.push_back(std::move(s));
    }
}

// A missing file gives two empty lists without an error. Both lists are cleared first, so a throw
// leaves the blocks read so far in place, as the error text promises. Search rows read here start
// unchecked. Lines beyond the announced blocks are ignored; a count of 2, for example, needs at
// least 35 lines.
void ReadDataBases(const std::string& dbFolder, std::vector<DatabaseEntry>& rows,
                   std::vector<SearchDbRow>& searchRows) {
    rows.clear();
    searchRows.clear();
    const std::string path = dbFolder + kCatalogueFileName;
    if (!FileExists(path)) return;
    const std::vector<std::string> lines = ReadFileLines(path);
    if (lines.size() < 2) throw Error(CatalogueError(path, 2, "the line is missing"));
    const std::int64_t count = WholeNumber(ValueOf(lines[1]), path, 2);
    if (count < 0) throw Error(CatalogueError(path, 2, "the number of databases " + std::to_string(count) + " is negative"));
    for (std::int64_t k = 0; k < count; ++k) {
        const size_t b = kFirstBlockLine + static_cast<size_t>(k) * kBlockLines;
        // Only complete blocks become rows, so a damaged file never yields a half-filled row.
        if (lines.size() < b + kBlockLines) {
            throw Error(CatalogueError(path, lines.size() + 1,
                                       "the line is missing (" + std::to_string(count) + " databases announced)"));
        }
        rows.push_back(ReadBlock(lines, b, k + 1, path));
        if (HasSearchRow(rows.back())) searchRows.push_back(SearchRowFor(rows.back(), false));
    }
}

// AppendBlock can throw before the folder is created or the file is replaced, so a refused row
// changes nothing on disk. The search rows are rebuilt before the write, though, so they are
// already updated even if WriteFileAtomic throws.
void WriteDataBases(const std::string& dbFolder, const std::vector<DatabaseEntry>& rows,
                    std::vector<SearchDbRow>& searchRows) {
    const std::string path = dbFolder + kCatalogueFileName;
    std::string out;
    out += kFileHeader;
    out += "\nNumberDatabases:";
    out += std::to_string(rows.size());
    out += "\n\n";
    for (const DatabaseEntry& row : rows) AppendBlock(out, row, path);
    RebuildSearchRows(rows, searchRows);
    MakeDatabasesFolder(dbFolder);
    WriteFileAtomic(path, out);
}

}  // namespace marl
