/*
 * Imports an export archive into the catalogue in stages. First the archive is extracted into a
 * scratch folder and its catalogue file is size-checked and parsed into rows. Then v5 files are
 * re-encoded and reformatted, nested ".dbp" archives are unpacked and carried settings are taken
 * out. Inside one store transaction, PlaceImport gives each row a free RealName, Placement moves
 * its index files into the databases folder without replacing any, and the rows are appended;
 * settings are adopted afterwards. Placement removes its moves unless committed, and the scratch
 * folder is emptied before the import and on every way out.
 */
#include "dbadmin/ImportArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/Catalogue.h"
#include "core/CatalogueStore.h"
#include "core/Error.h"
#include "core/Format.h"
#include "core/Text.h"
#include "dbadmin/FileOps.h"
#include "dbadmin/NewDatabase.h"
#include "dbadmin/RealName.h"
#include "core/DatabaseSettings.h"
#include "dbadmin/V5Convert.h"
#include "settings/UiText.h"

namespace marl {

namespace {

// Checked by CheckCatalogueSize before DetectFormat reads the whole file; 64 << 20 is 67108864
// bytes.
constexpr std::uint64_t kMaxCatalogueBytes = 64ULL << 20;  // far above any real catalogue
// Given as the ID of every v5 row, since v5 blocks have no ID line (kV5Layout.Id is 0).
constexpr const char* kV5DiskId = "<0000-0000>";

// 1-based line numbers of the fields inside a 16-line block; 0 when the format has none.
struct BlockLayout {
    int Name, Include, Exclude, TotalItems, SizeDatabase, TimeIndex, LastUpdate;
    int Scheduled, Every, TimeEvery, StartDate, StartTime, RealName, Id;
    // The highest offset ReadBlock reads; ParseImportedCatalogue counts a block as present only
    // when this line of it exists.
    int LastLineRead;
};
constexpr BlockLayout kV2020Layout{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15};
constexpr BlockLayout kV5Layout{2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 0, 15};

bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The value of a catalogue line: from the 17th character on, blanks trimmed at both ends.
std::string_view ValueOf(const std::string& line) {
    // Lines of 16 characters or fewer yield an empty value, so a short line reads as "" instead of
    // failing.
    return line.size() > 16 ? TrimView(std::string_view(line).substr(16)) : std::string_view();
}

// Reads the values of one 16-line block by 1-based offset. It keeps references to the lines and
// the source name, so it must not outlive them, and offsets are not bounds-checked:
// ParseImportedCatalogue only builds readers for blocks that reach LastLineRead.
class BlockReader {
public:
    BlockReader(const std::vector<std::string>& lines, std::size_t blockStart, const std::string& source)
        : m_lines(lines), m_start(blockStart), m_source(source) {}

    // Line `offset` (1-based) of the block.
    std::string Text(int offset) const { return std::string(ValueOf(m_lines[Index(offset)])); }

    // A value that does not parse throws with its file line, so a bad count or date stops the
    // whole import instead of becoming 0.
    std::int64_t Number(int offset) const {
        std::string_view v = ValueOf(m_lines[Index(offset)]);
        auto n = ParseInt64(v);
        if (!n) throw Error(Where(offset) + ": \"" + std::string(v) + "\" is not a whole number");
        return *n;
    }

    std::string Where(int offset) const {
        return "The catalogue \"" + m_source + "\" line " + std::to_string(Index(offset) + 1);
    }

private:
    std::size_t Index(int offset) const { return m_start + static_cast<std::size_t>(offset) - 1; }

    const std::vector<std::string>& m_lines;
    std::size_t m_start;  // 0-based index of the block's first line
    const std::string& m_source;
};

// Sets the display text and type code the same way BuildNewDatabase does for a ticked or unticked
// box; any value other than exactly "True" or "False" leaves both fields at their defaults.
void SetScheduled(DatabaseEntry& row, std::string_view value) {
    if (value == "True") {
        row.ScheduledText = UiText("vCap4120");
        row.TypeSheduled = "1";
    } else if (value == "False") {
        row.ScheduledText = UiText("vCap4110");
        row.TypeSheduled = "0";
    }
}

DatabaseEntry ReadBlock(const BlockReader& block, const BlockLayout& layout, ArchiveFormat format) {
    DatabaseEntry row;
    row.NameDatabase = block.Text(layout.Name);
    std::string include = block.Text(layout.Include);
    std::string exclude = block.Text(layout.Exclude);
    // v5 catalogues hold the ";"-joined display form and the stored form is derived from it; v2020
    // catalogues hold the stored form and the display form is derived. E.g. v5 "a;b" gives Include
    // "a" + kFieldSeparator + "b".
    if (format == ArchiveFormat::V5) {
        row.IncludeText = include;
        row.Include = ReplaceAll(include, ";", kFieldSeparator);
        row.ExcludeText = exclude;
        row.Exclude = ReplaceAll(exclude, ";", kFieldSeparator);
    } else {
        row.Include = include;
        row.IncludeText = ReplaceAll(include, kFieldSeparator, ";");
        row.Exclude = exclude;
        row.ExcludeText = ReplaceAll(exclude, kFieldSeparator, ";");
    }
    // Each number is parsed only to validate and format it; the stored field keeps the line's
    // exact text.
    const std::int64_t total = block.Number(layout.TotalItems);
    row.TotalItems = block.Text(layout.TotalItems);
    row.ItemsText = FormatCount(total);
    const std::int64_t size = block.Number(layout.SizeDatabase);
    row.SizeDatabase = block.Text(layout.SizeDatabase);
    // A size below 1 shows the raw text, so "0" stays "0" rather than a formatted size.
    row.SizeText = size < 1 ? row.SizeDatabase : FormatSize(size);
    row.TimeIndex = block.Text(layout.TimeIndex);
    const std::int64_t lastUpdate = block.Number(layout.LastUpdate);
    row.LastUpdate = block.Text(layout.LastUpdate);
    // A LastUpdate of 0 or less leaves the display text empty.
    if (lastUpdate > 0) row.LastUpdateText = FormatDateTime(lastUpdate);
    SetScheduled(row, block.Text(layout.Scheduled));
    row.Every = block.Text(layout.Every);
    row.TimeEvery = block.Text(layout.TimeEvery);
    row.StartDate = block.Text(layout.StartDate);
    row.StartTime = block.Text(layout.StartTime);
    row.RealName = block.Text(layout.RealName);
    // One unsafe RealName refuses the whole import, because the name is later joined to the
    // databases folder to name index files.
    if (!IsPlainRealName(row.RealName))
        throw Error(block.Where(layout.RealName) + ": the RealName \"" + row.RealName +
                    "\" is not a plain file name; the import is refused");
    row.ID = layout.Id != 0 ? block.Text(layout.Id) : std::string(kV5DiskId);
    return row;
}

ArchiveFormat DetectFormat(const std::string& cataloguePath) {
    // The file is read whole and then cut to 64 bytes, after CheckCatalogueSize has bounded it.
    // Its first line without a trailing CR must equal kFileHeader exactly; anything else, an empty
    // file included, is taken as v5.
    std::string first = ReadFileBytes(cataloguePath).substr(0, 64);
    first = first.substr(0, first.find('\n'));
    if (!first.empty() && first.back() == '\r') first.pop_back();
    return first == kFileHeader ? ArchiveFormat::V2020 : ArchiveFormat::V5;
}

void CheckCatalogueSize(const std::string& path) {
    // When stat fails no size error is raised and the file is left to the reads that follow.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_size) > kMaxCatalogueBytes)
        throw Error("The catalogue \"" + path + "\" of the archive is larger than " +
                    std::to_string(kMaxCatalogueBytes) + " bytes; the import is refused");
}

// A plain suffix match on the names ListFiles returns; the names are moved out of that temporary
// list.
std::vector<std::string> FilesEndingWith(const std::string& folder, std::string_view suffix) {
    std::vector<std::string> out;
    for (std::string& name : ListFiles(folder)) {
        if (EndsWith(name, suffix)) out.push_back(std::move(name));
    }
    return out;
}

// One conversion pass of the v5 index files, with its progress position and log lines.
template <typename ConvertFn>
void V5Pass(const std::string& tmpFolder, std::string_view suffix, int progress, const char* headKey,
            const char* itemKey, const ArchiveCallbacks& cb, ConvertFn convert) {
    cb.SetProgress(progress);
    cb.LogLine(UiText(headKey));
    std::size_t i = 0;
    // Log items are numbered from 0 in listing order within each pass.
    for (const std::string& name : FilesEndingWith(tmpFolder, suffix)) {
        cb.LogLine(UiText(itemKey) + " " + std::to_string(i++));
        convert(tmpFolder + name);
    }
}

void ConvertV5IndexFiles(const std::string& tmpFolder, const ArchiveCallbacks& cb) {
    // The two encoding passes (progress 3 and 4) run over all files before the reformatting passes
    // 5 and 6, each of which uses a work file in the scratch folder.
    V5Pass(tmpFolder, ".prt", 3, "vCap4350", "vCap4390", cb, ConvertUtf16FileToUtf8);
    V5Pass(tmpFolder, ".dbt", 4, "vCap4360", "vCap4410", cb, ConvertUtf16FileToUtf8);
    V5Pass(tmpFolder, ".prt", 5, "vCap4370", "vCap4390", cb,
           [&](const std::string& path) { ConvertV5FolderFile(path, tmpFolder + "PrtTMP"); });
    V5Pass(tmpFolder, ".dbt", 6, "vCap4380", "vCap4410", cb,
           [&](const std::string& path) { ConvertV5EntryFile(path, tmpFolder + "DbtTMP"); });
}

ExtractHandlers MakeHandlers(ImportResult& result, const ArchiveCallbacks& cb, bool onlyDottedNames) {
    ExtractHandlers h;
    // Only the outer extraction passes onlyDottedNames, so top-level entries without a dot are not
    // wanted; nested archives are extracted unfiltered.
    if (onlyDottedNames) h.Wanted = [](std::string_view name) { return name.find('.') != std::string_view::npos; };
    // Captures result and cb by reference, so these handlers must not be used after the import
    // returns.
    h.UnsafeSkipped = [&result, &cb](const std::string& name) {
        result.SkippedEntries.push_back(name);
        cb.LogLine("Skipped archive entry \"" + name + "\": it names a place outside the import folder");
    };
    h.Pump = cb.Pump;
    return h;
}

// Unpacks every ".dbp" archive of the scratch folder into it (v2020 archives may nest them).
void UnpackNestedArchives(const std::string& tmpFolder, ExtractBudget& budget, const ExtractHandlers& handlers) {
    // The same budget as the outer extraction is passed, so the limits bound what both write
    // together.
    for (const std::string& name : FilesEndingWith(tmpFolder, ".dbp")) {
        ExtractZipArchive(tmpFolder + name, tmpFolder, budget, handlers);
    }
}

// Moves `src` to `dst` unless `dst` exists (then false). Across file systems the file is copied
// into a temporary sibling of `dst` first, so `dst` never appears half-written.
bool MoveNoReplace(const std::string& src, const std::string& dst, const PumpFn& pump) {
    // RENAME_NOREPLACE moves atomically and fails with EEXIST rather than replacing. EXDEV
    // (another file system) and EINVAL or ENOSYS (flag not supported) fall through to the copy
    // path; any other errno throws.
    if (::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return false;
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS)
        throw Error("Cannot move \"" + src + "\" to \"" + dst + "\": " + ErrnoText(errno));
    // The temporary name carries the process id, e.g. "x.prt.import-4242", so two processes do not
    // share it.
    const std::string part = dst + ".import-" + std::to_string(::getpid());
    CopyFileReplacing(src, part, pump);
    // link() fails with EEXIST when dst exists, keeping the same no-replace rule as the rename;
    // errno is saved before unlink can change it.
    const int linked = ::link(part.c_str(), dst.c_str());
    const int err = errno;
    ::unlink(part.c_str());
    if (linked == 0) {
        ::unlink(src.c_str());
        return true;
    }
    if (err == EEXIST) return false;
    throw Error("Cannot create \"" + dst + "\": " + ErrnoText(err));
}

// A name is taken if any catalogue row uses it or any of its ".prt", ".dbt" or ".dbp" files
// already exists in the databases folder.
bool NameTaken(const std::string& realName, const std::vector<DatabaseEntry>& rows, const std::string& dbFolder) {
    for (const DatabaseEntry& row : rows)
        if (row.RealName == realName) return true;
    for (const char* ext : {".prt", ".dbt", ".dbp"})
        if (FileExists(dbFolder + realName + ext)) return true;
    return false;
}

// A RealName that no row and no file of the databases folder uses yet.
std::string FreshRealName(const std::vector<DatabaseEntry>& rows, const std::string& dbFolder) {
    // Draws until a free name comes up; with 25^13 possible names a clash is rare.
    for (;;) {
        std::string name = RandomRealName();
        if (!NameTaken(name, rows, dbFolder)) return name;
    }
}

// Index files placed in the databases folder by an import that has not finished yet; unless
// committed, they are removed again, leaving the folder as it was.
class Placement {
public:
    // Only a reference to the pump is kept, so the PumpFn must outlive the Placement.
    explicit Placement(const PumpFn& pump) : m_pump(pump) {}
    // Also runs during unwinding, so an exception after some files were placed removes every path
    // recorded in m_placed.
    ~Placement() {
        if (m_committed) return;
        for (const std::string& path : m_placed) ::unlink(path.c_str());
    }
    Placement(const Placement&) = delete;
    Placement& operator=(const Placement&) = delete;

    // Places tmp/<from><ext> as db/<to><ext> for both index files; a missing one is skipped.
    void Place(const std::string& tmpFolder, const std::string& from, const std::string& dbFolder,
               const std::string& to) {
        for (const char* ext : {".prt", ".dbt"}) {
            const std::string src = tmpFolder + from + ext;
            if (!FileExists(src)) continue;
            const std::string dst = dbFolder + to + ext;
            if (!MoveNoReplace(src, dst, m_pump))
                throw Error("Cannot import into \"" + dst + "\": the file exists already; nothing was imported");
            // Recorded only after a successful move, so the destructor only unlinks files this
            // import created.
            m_placed.push_back(dst);
        }
    }
    void Commit() { m_committed = true; }

private:
    const PumpFn& m_pump;
    std::vector<std::string> m_placed;
    bool m_committed = false;
};

// Under the catalogue lock: gives every imported row a RealName of its own (a fresh one when
// the catalogue or the folder has it already), places the files it names and appends it.
void PlaceImport(std::vector<DatabaseEntry>& rows, std::vector<DatabaseEntry>& added, const std::string& tmpFolder,
                 const std::string& dbFolder, Placement& placement, const ArchiveCallbacks& cb) {
    std::vector<std::string> named;
    // rows grows inside this loop, so NameTaken for a later imported row also sees RealNames given
    // to earlier ones.
    for (DatabaseEntry& row : added) {
        const std::string original = row.RealName;
        named.push_back(original);
        if (NameTaken(row.RealName, rows, dbFolder)) {
            row.RealName = FreshRealName(rows, dbFolder);
            cb.LogLine("\"" + row.NameDatabase + "\": " + original + " is in use here already; imported as " +
                       row.RealName);
        }
        placement.Place(tmpFolder, original, dbFolder, row.RealName);
        // Numbers continue the catalogue: with 5 rows before, the imported rows become "6", "7"
        // and so on, replacing the numbers ParseImportedCatalogue gave them.
        row.Number = std::to_string(rows.size() + 1);
        rows.push_back(row);
    }
    // Files left in the scratch folder whose stem is no row's archive RealName are only logged. A
    // name without a dot makes rfind return npos and substr(0, npos) yields the whole name; ".dbp"
    // files are nested archives already unpacked and are not reported.
    for (const std::string& name : ListFiles(tmpFolder)) {
        const std::string stem = name.substr(0, name.rfind('.'));
        if (std::find(named.begin(), named.end(), stem) != named.end()) continue;
        if (EndsWith(name, ".dbp")) continue;
        cb.LogLine("Not imported: \"" + name + "\" belongs to no database of the archive");
    }
}

// Extracts, reads and converts the archive inside the scratch folder and places the index
// files; returns the rows to append.
std::vector<DatabaseEntry> Unpack(const std::string& archivePath, const std::string& dbFolder,
                                  const std::string& tmpFolder,
                                  const ArchiveCallbacks& cb, const ExtractLimits& limits, ImportResult& result) {
    EnsureFolder(tmpFolder);
    EnsureFolder(dbFolder);
    // One budget for this whole import, passed on to UnpackNestedArchives as well.
    ExtractBudget budget{limits};
    ExtractZipArchive(archivePath, tmpFolder, budget, MakeHandlers(result, cb, true));
    cb.LogLine(UiText("vCap4330"));

    const std::string catalogue = tmpFolder + kCatalogueFileName;
    // An archive without a catalogue adds nothing and leaves result.Format as None.
    if (!FileExists(catalogue)) return {};
    CheckCatalogueSize(catalogue);
    result.Format = DetectFormat(catalogue);
    // A v5 catalogue is converted in place before it is read as lines.
    if (result.Format == ArchiveFormat::V5) ConvertUtf16FileToUtf8(catalogue);

    cb.SetProgress(2);
    cb.LogLine(UiText("vCap4340"));
    std::vector<DatabaseEntry> added =
        ParseImportedCatalogue(ReadFileLines(catalogue), result.Format, 1, archivePath);
    if (result.Format == ArchiveFormat::V5) ConvertV5IndexFiles(tmpFolder, cb);

    cb.SetProgress(7);
    cb.LogLine(UiText("vCap4420"));
    if (result.Format == ArchiveFormat::V2020) UnpackNestedArchives(tmpFolder, budget, MakeHandlers(result, cb, false));
    // Removed here so that PlaceImport does not report the catalogue as a file no database names.
    RemoveFileIfPresent(catalogue);
    return added;
}

// The per-database settings an archive carries, taken out of the scratch folder so that they
// are not mistaken for an index file. A file that does not read is left behind with a line.
DatabaseSettingsMap TakeCarriedSettings(const std::string& tmpFolder, const ArchiveCallbacks& cb) {
    const std::string path = tmpFolder + kDatabaseSettingsFileName;
    // Without the file nothing is carried and the scratch folder is left untouched.
    if (!FileExists(path)) return {};
    DatabaseSettingsMap carried;
    try {
        carried = ReadDatabaseSettings(tmpFolder);
    } catch (const Error& e) {
        cb.LogLine(std::string("Database settings not imported: ") + e.what());
    }
    // Removed in both cases, so PlaceImport never lists it; after a read error carried stays empty
    // and nothing is adopted.
    RemoveFileIfPresent(path);
    return carried;
}

// Stores the carried settings under the RealNames the imported rows got here. The databases
// are imported by now: a failure is logged, not thrown.
void AdoptCarriedSettings(CatalogueStore& store, const DatabaseSettingsMap& carried,
                          const std::vector<std::string>& archiveNames, const std::vector<DatabaseEntry>& added,
                          const ArchiveCallbacks& cb) {
    if (carried.empty()) return;
    try {
        store.TransactSettings([&](DatabaseSettingsMap& settings) {
            // archiveNames and added share one order, so entry i pairs a database's archive
            // RealName with the name it got here; e.g. archive "abc" renamed to "xyz" stores the
            // settings found under "abc" as settings["xyz"].
            for (std::size_t i = 0; i < added.size() && i < archiveNames.size(); ++i) {
                auto found = carried.find(archiveNames[i]);
                if (found != carried.end()) settings[added[i].RealName] = found->second;
            }
        });
    } catch (const Error& e) {
        cb.LogLine(std::string("Database settings not imported: ") + e.what());
    }
}

}  // namespace

std::vector<DatabaseEntry> ParseImportedCatalogue(const std::vector<std::string>& lines, ArchiveFormat format,
                                                  std::size_t firstNumber, const std::string& source) {
    const BlockLayout& layout = format == ArchiveFormat::V5 ? kV5Layout : kV2020Layout;
    if (lines.size() < 2) throw Error("The catalogue \"" + source + "\" has no line 2 (the number of databases)");
    std::string_view countText = ValueOf(lines[1]);
    auto count = ParseInt64(countText);
    if (!count || *count < 0)
        throw Error("The catalogue \"" + source + "\" line 2: \"" + std::string(countText) +
                    "\" is not a number of databases");
    const auto n = static_cast<std::uint64_t>(*count);
    // Block k starts at line 4 + 16k; the last block must reach its last line read.
    const std::uint64_t blocksPresent =
        lines.size() < 3 + static_cast<std::size_t>(layout.LastLineRead) ? 0 : (lines.size() - 3 - static_cast<std::size_t>(layout.LastLineRead)) / 16 + 1;
    // E.g. 18 lines with LastLineRead 15 give (18 - 3 - 15) / 16 + 1 = 1 block, whose last read
    // line is the file's last; 17 lines give 0. Lines beyond the announced blocks are ignored.
    if (n > blocksPresent)
        throw Error("The catalogue \"" + source + "\" announces " + std::to_string(n) + " databases but holds " +
                    std::to_string(blocksPresent));
    std::vector<DatabaseEntry> rows;
    rows.reserve(static_cast<std::size_t>(n));
    for (std::size_t k = 0; k < n; ++k) {
        BlockReader block(lines, 3 + 16 * k, source);
        rows.push_back(ReadBlock(block, layout, format));
        // firstNumber + k, e.g. 1, 2, 3 when called from Unpack with firstNumber 1.
        rows.back().Number = std::to_string(firstNumber + k);
    }
    return rows;
}

ImportResult ImportDatabases(const std::string& archivePath, CatalogueStore& store, const std::string& tmpFolder,
                             const ArchiveCallbacks& callbacks, const ExtractLimits& limits) {
    ImportResult result;
    const std::string& dbFolder = store.Folder();
    callbacks.SetProgress(1);
    callbacks.LogLine(UiText("vCap4320"));
    // Emptied first so that leftovers of an earlier run are neither imported nor reported.
    EmptyTmpFolder(tmpFolder);
    try {
        std::vector<DatabaseEntry> added = Unpack(archivePath, dbFolder, tmpFolder, callbacks, limits, result);
        const DatabaseSettingsMap carried = TakeCarriedSettings(tmpFolder, callbacks);
        std::vector<std::string> archiveNames;
        // The archive RealNames are copied before PlaceImport may rename rows, since
        // AdoptCarriedSettings looks settings up by these names.
        for (const DatabaseEntry& row : added) archiveNames.push_back(row.RealName);
        callbacks.LogLine(UiText("vCap4430"));
        // Declared outside the transaction so it outlives it: if Transact throws, the destructor
        // removes the placed files as the exception leaves the try block, before the scratch
        // folder is emptied.
        Placement placement(callbacks.Pump);
        result.Rows = store.Transact([&](std::vector<DatabaseEntry>& rows) {
            PlaceImport(rows, added, tmpFolder, dbFolder, placement, callbacks);
        });
        // Committed only after Transact returned; from here the placed files stay even if settings
        // adoption fails.
        placement.Commit();
        result.RowsAdded = added.size();
        AdoptCarriedSettings(store, carried, archiveNames, added, callbacks);
    } catch (...) {
        EmptyTmpFolder(tmpFolder);
        throw;
    }
    EmptyTmpFolder(tmpFolder);
    callbacks.LogLine("");
    callbacks.LogLine(UiText("vCap4440"));
    callbacks.LogLine("");
    callbacks.SetProgress(0);
    return result;
}

ImportResult ImportDatabases(const std::string& archivePath, const std::string& dbFolder,
                             const std::string& tmpFolder, std::vector<DatabaseEntry>& rows,
                             std::vector<SearchDbRow>& searchRows, const ArchiveCallbacks& callbacks,
                             const ExtractLimits& limits) {
    // A store for the folder is made per call; rows and searchRows are only written after the
    // import succeeded, so on a throw the caller's lists stay as they were.
    CatalogueStore store(dbFolder);
    ImportResult result = ImportDatabases(archivePath, store, tmpFolder, callbacks, limits);
    rows = result.Rows;
    RebuildSearchRows(rows, searchRows);
    return result;
}

}  // namespace marl
