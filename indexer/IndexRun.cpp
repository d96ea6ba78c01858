#include "indexer/IndexRun.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <unordered_set>

#include "core/Catalogue.h"
#include "core/CatalogueStore.h"
#include "core/Error.h"
#include "core/IndexFiles.h"
#include "core/ProgramFolders.h"
#include "core/RunMarker.h"
#include "core/Text.h"
#include "indexer/FolderWalker.h"
#include "indexer/IndexOutput.h"
#include "indexer/Schedule.h"
#include "settings/UiText.h"

namespace marl {

namespace {

constexpr std::string_view kSeparator = "[///]";

// Runs a clean-up on every way out of a scope.
template <typename F>
class OnExit {
public:
    explicit OnExit(F f) : m_f(std::move(f)) {}
    ~OnExit() { m_f(); }
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;

private:
    F m_f;
};

// The folders of an Include/Exclude value ("a[///]b[///]"), each with a final "/".
// Empty items name no folder and are skipped.
std::vector<std::string> FolderItems(std::string_view list) {
    std::vector<std::string> folders;
    while (!list.empty()) {
        size_t end = list.find(kSeparator);
        std::string_view item = list.substr(0, end);
        if (!item.empty()) folders.push_back(WithTrailingSlash(item));
        if (end == std::string_view::npos) break;
        list.remove_prefix(end + kSeparator.size());
    }
    return folders;
}

std::int64_t FileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
}

void SetStatus(DatabaseEntry& row, const char* code) {
    row.TypeStatus = code;
    const std::string* text = StatusText(code);
    row.Status = text ? *text : std::string();
}

// Writes both index files of `row` from its included folders.
void WriteIndexFiles(const DatabaseEntry& row, const std::vector<std::string>& included, WalkState& walk,
                     const IndexEnvironment& env) {
    RunState& state = env.State;
    state.WriterIdle = false;
    OnExit idleAgain([&state] { state.WriterIdle = true; });

    IndexOutput output(env.DatabasesFolder, row.RealName);
    output.EntryHeader();
    FolderWalker walker(output, walk, env.Progress, state, env.Pump, env.Locale);
    for (const std::string& folder : included) {
        if (!state.IndexingActive) break;
        output.FolderLine(walk.FolderCounter, folder);
        walk.LastFolderWritten = folder;
        state.CurrentRealName = row.RealName;
        walker.IndexMachine(folder);
        walk.FolderCounter += 1;  // the next included folder's line takes the next free number
    }
    output.Commit();
}

void RecordResult(DatabaseEntry& row, const IndexEnvironment& env) {
    const IndexProgress& progress = env.Progress;
    std::int64_t elapsed = std::max<std::int64_t>(MonotonicMs() - progress.RunStartMs, 0);
    std::int64_t now = NowLocalUnixSeconds();
    row.TimeIndex = FormatElapsed(elapsed, env.Locale);
    row.ItemsText = FormatCount(progress.ItemCount, env.Locale);
    row.TotalItems = std::to_string(progress.ItemCount);
    row.LastUpdateText = FormatDateTime(now, env.Locale);
    row.LastUpdate = std::to_string(now);
    // A stop request ends the scheduled state of the run too, so a stopped row reads "Completed".
    bool scheduled = env.State.ScheduledRun && env.State.IndexingActive;
    SetStatus(row, scheduled ? StatusCode::ScheduledCompleted : StatusCode::Completed);
    std::int64_t size =
        FileSize(env.DatabasesFolder + row.RealName + ".prt") + FileSize(env.DatabasesFolder + row.RealName + ".dbt");
    row.SizeText = FormatSize(size, env.Locale);
    row.SizeDatabase = std::to_string(size);
}

// The rows of `rows` whose RealName the catalogue file holds now.
std::vector<DatabaseEntry> RowsStillOnDisk(const std::string& dbFolder, const std::vector<DatabaseEntry>& rows) {
    std::vector<DatabaseEntry> disk;
    std::vector<SearchDbRow> unused;
    ReadDataBases(dbFolder, disk, unused);
    std::unordered_set<std::string> names;
    for (const DatabaseEntry& row : disk) names.insert(row.RealName);
    std::vector<DatabaseEntry> kept;
    for (const DatabaseEntry& row : rows)
        if (names.count(row.RealName) != 0) kept.push_back(row);
    return kept;
}

}  // namespace

std::int64_t MonotonicMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::string MarkerFilePath(const std::string& dbFolder) {
    return dbFolder + kMarkerFileName;
}

IndexStart CheckIndexStart(const std::string& dbFolder, const RunState& state, const std::vector<DatabaseEntry>& rows) {
    if (!DirectoryExists(dbFolder)) return IndexStart::DatabasesFolderMissing;
    if (state.SearchingActive) return IndexStart::SearchActive;
    bool anyChecked = std::any_of(rows.begin(), rows.end(), [](const DatabaseEntry& r) { return r.Active; });
    if (!anyChecked && !state.ScheduledRun) return IndexStart::NothingToIndex;
    // A marker whose run is over is cleared here; only a live run's marker refuses.
    if (!state.IndexingActive && CheckMarker(dbFolder).Held) return IndexStart::MarkerPresent;
    return IndexStart::Ready;
}

RowOutcome IndexDatabase(DatabaseEntry& row, const IndexEnvironment& env) {
    RunState& state = env.State;
    IndexProgress& progress = env.Progress;
    progress.ItemCount = 0;
    progress.LastItemPath.clear();
    progress.RunStartMs = MonotonicMs();
    progress.CurrentDatabase = row.NameDatabase;

    std::vector<std::string> included = FolderItems(row.Include);
    bool missing = std::any_of(included.begin(), included.end(),
                               [](const std::string& folder) { return !DirectoryExists(folder); });
    if (missing) {
        SetStatus(row, StatusCode::PathNotFound);
    } else {
        WalkState walk;
        if (state.IndexingActive) walk.ExcludeList = FolderItems(row.Exclude);
        if (state.IndexingActive && state.WriterIdle) WriteIndexFiles(row, included, walk, env);
        RecordResult(row, env);
    }
    AdvanceSchedule(row, NowLocalUnixSeconds());
    return missing ? RowOutcome::PathNotFound : RowOutcome::Indexed;
}

IndexRunResult IndexRun(std::vector<DatabaseEntry>& rows, std::vector<SearchDbRow>& searchRows,
                        const IndexEnvironment& env, const RowFilter& take,
                        const std::function<void(std::size_t)>& onRowDone) {
    RunState& state = env.State;
    IndexRunResult result;
    if (!state.WriterIdle) {
        result.Refused = true;
        return result;
    }
    // Creating the marker exclusively is the test: two programs sharing the folder cannot
    // both start. A marker left by a run that is over is cleared on the way.
    const MarkerClaim claim = CreateRunMarker(env.DatabasesFolder);
    result.ClearedMarker = claim.Cleared;
    if (!claim.Taken) {
        result.Refused = true;
        result.HeldBy = claim.Holds;
        return result;
    }

    state.CurrentRealName.clear();
    state.IndexingActive = true;
    OnExit rest([&] {
        state.CurrentRealName.clear();
        state.ScheduledRun = false;
        state.IndexingActive = false;
        env.Progress.CurrentRow = -1;
        ReleaseRunMarker(env.DatabasesFolder);
    });

    // Every result is written as a transaction that keeps what other programs changed in the
    // catalogue meanwhile. The run starts from the caller's rows that the file holds now: rows
    // the caller holds beyond the file are its additions, rows only in the file (added since
    // the caller read it) are someone else's and stay. A damaged file stops the run here.
    CatalogueStore catalogue(env.DatabasesFolder);
    catalogue.SetBase(RowsStillOnDisk(env.DatabasesFolder, rows));
    auto save = [&] {
        catalogue.Save(rows);
        RebuildSearchRows(rows, searchRows);
    };

    for (std::size_t i = 0; i < rows.size() && state.IndexingActive; ++i) {
        DatabaseEntry& row = rows[i];
        bool taken = take ? take(row) : (state.ScheduledRun ? row.SheduledRun == "True" : row.Active);
        if (!taken) continue;
        env.Progress.CurrentRow = static_cast<std::ptrdiff_t>(i);
        RowOutcome outcome = IndexDatabase(row, env);
        (outcome == RowOutcome::Indexed ? result.Indexed : result.PathNotFound).push_back(i);
        if (onRowDone) onRowDone(i);
        save();
    }
    result.Stopped = !state.IndexingActive;
    state.CurrentRealName.clear();
    save();
    return result;
}

}  // namespace marl
