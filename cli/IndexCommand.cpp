// marlfind-cli index: rewrites the index files of the named databases, of the checked ones,
// (--scheduled) of the ones that are due, as the Index button and the schedule timer do, or
// (--connected) of every one whose disks are connected now.

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <set>

#include "cli/CliCommon.h"
#include "cli/CliDisks.h"
#include "core/Catalogue.h"
#include "core/Format.h"
#include "core/RunMarker.h"
#include "core/RunState.h"
#include "core/Text.h"
#include "indexer/IndexRun.h"
#include "indexer/Schedule.h"
#include "settings/SettingsFile.h"
#include "settings/UiText.h"

namespace marl::cli {

namespace {

volatile std::sig_atomic_t g_stopRequested = 0;

void OnStopSignal(int) {
    g_stopRequested = 1;
}

// Ctrl-C (or SIGTERM) asks the run to stop like "Stop Index"; a second one ends the process.
class StopSignals {
public:
    StopSignals() {
        g_stopRequested = 0;
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        action.sa_flags = static_cast<int>(SA_RESETHAND);
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &m_oldInt);
        ::sigaction(SIGTERM, &action, &m_oldTerm);
    }
    ~StopSignals() {
        ::sigaction(SIGINT, &m_oldInt, nullptr);
        ::sigaction(SIGTERM, &m_oldTerm, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    struct sigaction m_oldInt {};
    struct sigaction m_oldTerm {};
};

// The progress line on standard error, redrawn at most every 250 ms when it is a terminal.
class ProgressLine {
public:
    explicit ProgressLine(const IndexProgress& progress) : m_progress(progress), m_enabled(::isatty(STDERR_FILENO)) {}
    ~ProgressLine() { Clear(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void Tick() {
        if (!m_enabled) return;
        std::int64_t now = MonotonicMs();
        if (now - m_lastDraw < 250) return;
        m_lastDraw = now;
        std::string line = FormatCount(m_progress.ItemCount) + " items  " +
                           Trim(FormatElapsed(now - m_progress.RunStartMs)) + "  " + m_progress.CurrentDatabase + ": " +
                           m_progress.LastItemPath;
        winsize size{};
        size_t width = ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 ? size.ws_col - 1 : 79;
        if (line.size() > width) line.resize(width);  // bytes, so a wide character may be cut: display only
        std::fprintf(stderr, "\r\033[K%s", line.c_str());
        m_drawn = true;
    }
    void Clear() {
        if (m_drawn) std::fprintf(stderr, "\r\033[K");
        m_drawn = false;
    }

private:
    const IndexProgress& m_progress;
    bool m_enabled;
    bool m_drawn = false;
    std::int64_t m_lastDraw = -1000;
};

struct IndexArgs {
    bool Scheduled = false;
    bool Connected = false;
    std::vector<std::string> Names;
};

IndexArgs ParseArgs(const std::vector<std::string>& args) {
    IndexArgs parsed;
    for (const std::string& arg : args) {
        if (arg == "--scheduled") {
            parsed.Scheduled = true;
        } else if (arg == "--connected") {
            parsed.Connected = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw UsageError("index does not know \"" + arg + "\"");
        } else {
            parsed.Names.push_back(arg);
        }
    }
    if (int(parsed.Scheduled) + int(parsed.Connected) + int(!parsed.Names.empty()) > 1)
        throw UsageError("index takes either names, --scheduled or --connected");
    return parsed;
}

// The rows named by RealName or title; throws UsageError for a name no row carries.
std::set<const DatabaseEntry*> NamedRows(const std::vector<DatabaseEntry>& rows,
                                         const std::vector<std::string>& names) {
    std::set<const DatabaseEntry*> taken;
    for (const std::string& name : names) {
        bool found = false;
        for (const DatabaseEntry& row : rows) {
            if (row.RealName == name || row.NameDatabase == name) {
                taken.insert(&row);
                found = true;
            }
        }
        if (!found) throw UsageError("no database has the RealName or title \"" + name + "\"");
    }
    return taken;
}

// The rows the window would show checked: the catalogue's marks, then the tick letters of
// marl.ini when the command works in the window's databases folder.
std::set<const DatabaseEntry*> CheckedRows(const CliContext& context, const std::vector<DatabaseEntry>& rows) {
    std::vector<DatabaseEntry> shown = rows;
    if (context.DatabasesFolder == context.WindowFolder) {
        auto letters = ReadIni(context.Folders.SettingsFile).IndexDbTicks;
        if (letters) ApplyTickLetters(*letters, shown);
    }
    std::set<const DatabaseEntry*> taken;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (shown[i].Active) taken.insert(&rows[i]);
    }
    return taken;
}

void ReportRow(const DatabaseEntry& row, bool failed) {
    if (failed) {
        PrintError("\"" + row.NameDatabase + "\" (" + row.RealName + "): " + row.Status);
        return;
    }
    std::printf("%s\t%s\t%s\t%s\n", row.RealName.c_str(), row.NameDatabase.c_str(), row.Status.c_str(),
                row.TotalItems.c_str());
    std::fflush(stdout);
}

}  // namespace

int RunIndexCommand(const CliContext& context, const std::vector<std::string>& args) {
    IndexArgs parsed = ParseArgs(args);
    std::vector<DatabaseEntry> rows;
    std::vector<SearchDbRow> searchRows;
    if (!ReadCatalogueForChange(context, rows, searchRows)) return kExitError;

    RunState& state = AppRunState();
    RowFilter filter;
    std::set<const DatabaseEntry*> taken;
    if (parsed.Scheduled) {
        if (!MarkDueRows(rows, NowLocalUnixSeconds())) {
            PrintError("no scheduled database is due");
            return kExitNothing;
        }
        state.ScheduledRun = true;
    } else if (parsed.Connected) {
        // A disk mounted elsewhere now is left out: its recorded folders are not on it.
        const std::set<std::string> reachable = ReachableDatabases(context.DatabasesFolder, rows, true);
        for (const DatabaseEntry& row : rows)
            if (reachable.count(row.RealName) != 0) taken.insert(&row);
        if (taken.empty()) {
            PrintError("no database has its disks connected where they were indexed");
            return kExitNothing;
        }
        filter = [&taken](const DatabaseEntry& row) { return taken.count(&row) != 0; };
    } else {
        taken = parsed.Names.empty() ? CheckedRows(context, rows) : NamedRows(rows, parsed.Names);
        if (taken.empty()) {
            PrintError("no database is checked; name the databases to index");
            return kExitNothing;
        }
        filter = [&taken](const DatabaseEntry& row) { return taken.count(&row) != 0; };
    }

    IndexProgress progress;
    ProgressLine progressLine(progress);
    StopSignals signals;
    IndexEnvironment env{context.DatabasesFolder, state, progress, [&] {
                             if (g_stopRequested) state.IndexingActive = false;
                             progressLine.Tick();
                         }};
    IndexRunResult result = IndexRun(rows, searchRows, env, filter, [&](size_t i) {
        progressLine.Clear();
        ReportRow(rows[i], rows[i].TypeStatus == StatusCode::PathNotFound);
    });
    progressLine.Clear();
    if (!result.ClearedMarker.empty()) PrintError(result.ClearedMarker);
    // The disks just read from are remembered with their labels and mount points.
    std::vector<DatabaseEntry> indexed;
    for (std::size_t i : result.Indexed) indexed.push_back(rows[i]);
    if (!indexed.empty()) RecordDisks(context.DatabasesFolder, indexed, false);
    if (result.Refused) {
        // Another run took the marker after the check above.
        PrintError(result.HeldBy.empty() ? UiText("vCap4180")
                                         : HeldMarkerText(context.DatabasesFolder, result.HeldBy));
        return kExitError;
    }
    if (result.Stopped) {
        PrintError("stopped; the databases not reached keep their previous index");
        return kExitError;
    }
    return result.PathNotFound.empty() ? kExitOk : kExitError;
}

}  // namespace marl::cli
