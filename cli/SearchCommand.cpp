// marlfind-cli search: runs the search engine over the databases of the catalogue and prints
// the hits, sorted as the window sorts them.

#include <atomic>
#include <csignal>
#include <cstdio>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "cli/CliCommon.h"
#include "cli/CliDisks.h"
#include "core/Catalogue.h"
#include "core/Error.h"
#include "core/Format.h"
#include "core/RunState.h"
#include "core/Text.h"
#include "search/ParallelFileSearch.h"
#include "search/SearchRun.h"
#include "settings/UiText.h"

namespace marl::cli {

namespace {

// Written by the SIGINT handler and read by the content search's Pump hook. A volatile
// sig_atomic_t is the type a handler may write.
volatile std::sig_atomic_t g_searchStop = 0;
// The same for the parallel search's threads (a lock-free atomic may be set in a handler).
std::atomic<bool> g_searchCancel{false};
// Fails the build on any platform where storing to g_searchCancel inside the handler could need a
// lock.
static_assert(std::atomic<bool>::is_always_lock_free);

// Sets both flags because only one search path runs: the content search polls g_searchStop through
// the pump, and the parallel search watches g_searchCancel through control.Cancel.
void OnSearchStop(int) {
    g_searchStop = 1;
    g_searchCancel = true;
}

// Ctrl-C stops the run like "Stop Search": what was found so far is still printed.
class SearchStopSignal {
public:
    // Clears both flags first, so a stop left over from an earlier run in the process cannot end
    // this one. The previous action is kept in m_old.
    SearchStopSignal() {
        g_searchStop = 0;
        g_searchCancel = false;
        struct sigaction action {};
        action.sa_handler = OnSearchStop;
        action.sa_flags = static_cast<int>(SA_RESETHAND);  // a second Ctrl-C ends the process
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &m_old);
    }
    // Restores the earlier SIGINT action when RunSearchCommand returns, after printing. Copying is
    // deleted because two copies would each restore m_old.
    ~SearchStopSignal() { ::sigaction(SIGINT, &m_old, nullptr); }
    SearchStopSignal(const SearchStopSignal&) = delete;
    SearchStopSignal& operator=(const SearchStopSignal&) = delete;

private:
    struct sigaction m_old {};
};

// Count prints only the number of hits. ParseArgs also uses it as the mark that --count was given,
// since --format never yields it.
enum class OutputFormat { Paths, Paths0, Tsv, Count };

// From, To, MinSize and MaxSize stay as text until ApplyFilters converts them. Repeated options
// overwrite these fields, while --db accumulates.
struct SearchArgs {
    SearchRequest Request;
    std::vector<std::string> Databases;
    std::string From, To, MinSize, MaxSize;
    int SortColumn = ResultField::Extension;
    bool Descending = false;
    OutputFormat Format = OutputFormat::Paths;
    bool ConnectedOnly = false;
};

// Only the four exact lowercase names are accepted.
SearchMode ParseMode(const std::string& text) {
    const struct {
        const char* name;
        SearchMode mode;
    } modes[] = {{"full", SearchMode::Full},
                 {"classic", SearchMode::Classic},
                 {"fuzzy", SearchMode::Fuzzy},
                 {"sensitive", SearchMode::Sensitive}};
    for (const auto& m : modes) {
        if (text == m.name) return m.mode;
    }
    throw UsageError("--mode must be full, classic, fuzzy or sensitive, got \"" + text + "\"");
}

// The 1-based position becomes the column number, so "size" gives 4. It is compared with
// ResultField::Extension and passed to results.Sort, so the names must stay in that column order.
int ParseSortColumn(const std::string& text) {
    const char* names[] = {"name", "folder", "extension", "size", "modified", "database"};
    for (int i = 0; i < 6; ++i) {
        if (text == names[i]) return i + 1;
    }
    throw UsageError("--sort must be name, folder, extension, size, modified or database, got \"" + text + "\"");
}

// "YYYY-MM-DD" as LocalUnixSeconds of that day's start.
std::int64_t ParseDay(const std::string& text, const char* option) {
    // The shape is checked before the numbers: exactly 10 characters with dashes at positions 4
    // and 7. Month range is checked here, and the day's upper bound is left to the round trip
    // below.
    const auto bad = [&] { return UsageError(std::string(option) + " must be a date YYYY-MM-DD, got \"" + text + "\""); };
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') throw bad();
    auto year = ParseInt64(text.substr(0, 4));
    auto month = ParseInt64(text.substr(5, 2));
    auto day = ParseInt64(text.substr(8, 2));
    if (!year || !month || !day || *year < 1 || *month < 1 || *month > 12 || *day < 1) throw bad();
    LocalDateTime dt{static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day), 0, 0, 0};
    std::int64_t seconds = ToLocalUnixSeconds(dt);
    if (FromLocalUnixSeconds(seconds) != dt) throw bad();  // 2023-02-30 and the like
    return seconds;
}

// "N", "NB", "NKB", "NMB", "NGB" or "NTB" (unit letters in any case) in bytes.
std::int64_t ParseSize(const std::string& text, const char* option) {
    // The text is split at the first non-digit. For example, "10kb" becomes "10KB", giving number
    // "10" and unit "KB", and then SizeLimitBytes("10", 1). Without letters the unit is B. A
    // leading sign or letter leaves the number empty, which is refused. An Error from
    // SizeLimitBytes is reworded as a UsageError naming the option.
    const char* units[] = {"B", "KB", "MB", "GB", "TB"};
    std::string upper = AsciiUpper(text);
    std::size_t digits = upper.find_first_not_of("0123456789");
    std::string number = upper.substr(0, digits == std::string::npos ? upper.size() : digits);
    std::string unit = digits == std::string::npos ? "B" : upper.substr(digits);
    for (int i = 0; i < 5; ++i) {
        if (unit == units[i] && !number.empty()) {
            try {
                return SizeLimitBytes(number, i);
            } catch (const Error& e) {
                throw UsageError(std::string(option) + ": " + e.what());
            }
        }
    }
    throw UsageError(std::string(option) + " must be a whole number with an optional unit B, KB, MB, GB or TB, got \"" +
                     text + "\"");
}

// Options and query words may be mixed in any order.
SearchArgs ParseArgs(const std::vector<std::string>& args) {
    SearchArgs parsed;
    std::vector<std::string> words;
    bool haveContent = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (IsOption(arg, "--mode")) {
            parsed.Request.Mode = ParseMode(OptionValue(args, i, "--mode"));
        } else if (IsOption(arg, "--db")) {
            parsed.Databases.push_back(OptionValue(args, i, "--db"));
        } else if (IsOption(arg, "--from")) {
            parsed.From = OptionValue(args, i, "--from");
        } else if (IsOption(arg, "--to")) {
            parsed.To = OptionValue(args, i, "--to");
        } else if (IsOption(arg, "--min-size")) {
            parsed.MinSize = OptionValue(args, i, "--min-size");
        } else if (IsOption(arg, "--max-size")) {
            parsed.MaxSize = OptionValue(args, i, "--max-size");
        } else if (IsOption(arg, "--content")) {
            parsed.Request.ContentText = OptionValue(args, i, "--content");
            haveContent = true;
        } else if (arg == "--case-sensitive") {
            parsed.Request.CaseSensitive = true;
        } else if (arg == "--whole-words") {
            parsed.Request.WholeWords = true;
        } else if (IsOption(arg, "--sort")) {
            parsed.SortColumn = ParseSortColumn(OptionValue(args, i, "--sort"));
        } else if (arg == "--desc") {
            parsed.Descending = true;
        } else if (IsOption(arg, "--format")) {
            std::string f = OptionValue(args, i, "--format");
            OutputFormat format = f == "tsv"      ? OutputFormat::Tsv
                                  : f == "paths0" ? OutputFormat::Paths0
                                  : f == "paths"  ? OutputFormat::Paths
                                                  : OutputFormat::Count;
            if (format == OutputFormat::Count)
                throw UsageError("--format must be paths, paths0 or tsv, got \"" + f + "\"");
            // If --count has been given, a --format seen later leaves Count in place. A --count
            // given after --format overwrites it, so --count wins in either order.
            if (parsed.Format != OutputFormat::Count) parsed.Format = format;
        } else if (arg == "--count") {
            parsed.Format = OutputFormat::Count;
        } else if (arg == "--connected") {
            parsed.ConnectedOnly = true;
        } else if (arg == "--") {
            // Every argument after "--" becomes a query word, even one that starts with "--".
            words.insert(words.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        } else if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
            throw UsageError("search does not know \"" + arg + "\"");
        } else {
            words.push_back(arg);
        }
    }
    // Words are joined with single spaces. A query made only of blanks is refused.
    for (const std::string& w : words) parsed.Request.Query += (parsed.Request.Query.empty() ? "" : " ") + w;
    if (TrimView(parsed.Request.Query).empty()) throw UsageError("search needs a QUERY");
    // These flags act only on the content text, so they are refused rather than silently ignored.
    if ((parsed.Request.CaseSensitive || parsed.Request.WholeWords) && !haveContent) {
        throw UsageError("--case-sensitive and --whole-words apply to --content only");
    }
    parsed.Request.ContentFilter = haveContent;
    return parsed;
}

// A single bound turns its filter on and leaves the other end open. For example, --min-size 1KB
// alone gives MinSize = SizeLimitBytes("1", 1) and MaxSize = the int64 maximum.
void ApplyFilters(SearchArgs& parsed) {
    SearchRequest& r = parsed.Request;
    if (!parsed.From.empty() || !parsed.To.empty()) {
        r.DateFilter = true;
        // An open end reaches far beyond any file time.
        constexpr std::int64_t kFar = std::numeric_limits<std::int64_t>::max() / 4;
        r.BeginDate = parsed.From.empty() ? -kFar : ParseDay(parsed.From, "--from");
        r.EndDate = parsed.To.empty() ? kFar : ParseDay(parsed.To, "--to");
    }
    if (!parsed.MinSize.empty() || !parsed.MaxSize.empty()) {
        r.SizeFilter = true;
        r.MinSize = parsed.MinSize.empty() ? 0 : ParseSize(parsed.MinSize, "--min-size");
        r.MaxSize = parsed.MaxSize.empty() ? std::numeric_limits<std::int64_t>::max()
                                           : ParseSize(parsed.MaxSize, "--max-size");
    }
}

// Only the targets whose database's disks are connected now.
void KeepConnected(const CliContext& context, const std::vector<DatabaseEntry>& rows, std::vector<SearchTarget>& targets) {
    // Targets are matched to reachable databases by RealName.
    const std::set<std::string> reachable = ReachableDatabases(context.DatabasesFolder, rows);
    std::erase_if(targets, [&](const SearchTarget& t) { return reachable.count(t.RealName) == 0; });
}

// The databases named (by title or RealName), else every one with items.
std::vector<SearchTarget> NamedTargets(const std::vector<DatabaseEntry>& rows, const std::vector<SearchDbRow>& searchRows,
                                       const std::vector<std::string>& names) {
    // Without names, the targets come from searchRows, which hold only databases with items, and
    // each one is searched. With names, every row whose title or RealName matches is added, so a
    // title shared by two databases adds both. A named database is taken even if it has no items,
    // and an unmatched name stops the command before any search.
    std::vector<SearchTarget> targets;
    if (names.empty()) {
        for (const SearchDbRow& row : searchRows) targets.push_back({row.Name, row.NameRealHide, true});
        return targets;
    }
    for (const std::string& name : names) {
        bool found = false;
        for (const DatabaseEntry& row : rows) {
            if (row.RealName == name || row.NameDatabase == name) {
                targets.push_back({row.NameDatabase, row.RealName, true});
                found = true;
            }
        }
        if (!found) throw UsageError("unknown database \"" + name + "\": no database has this title or RealName");
    }
    return targets;
}

// The databases to search: those named (by title or RealName), else every one with items;
// with `connectedOnly`, of those the ones whose disks are connected now.
std::vector<SearchTarget> Targets(const CliContext& context, const std::vector<std::string>& names, bool connectedOnly) {
    // The catalogue is read fresh for each search.
    std::vector<DatabaseEntry> rows;
    std::vector<SearchDbRow> searchRows;
    ReadDataBases(context.DatabasesFolder, rows, searchRows);
    std::vector<SearchTarget> targets = NamedTargets(rows, searchRows, names);
    if (connectedOnly) KeepConnected(context, rows, targets);
    return targets;
}

// A field of a tsv line: tabs and line breaks would end the field or the line, so they are
// written as \t, \n and \r, and a backslash as \\ so that the escapes read back unambiguously.
void AppendTsvField(std::string& out, std::string_view field) {
    // For example, a name holding a tab is written as a backslash followed by t, and a literal
    // backslash is doubled, so the two cannot be confused.
    for (char c : field) {
        switch (c) {
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
}

// Count prints only `found` and never the rows, and Tsv starts with a header. Paths write Folder
// followed directly by Name, with nothing inserted between them.
void PrintResults(const ResultList& results, std::int64_t found, OutputFormat format) {
    std::string out;
    auto flush = [&] {
        std::fwrite(out.data(), 1, out.size(), stdout);
        out.clear();
    };
    if (format == OutputFormat::Count) {
        out = std::to_string(found) + "\n";
    } else if (format == OutputFormat::Tsv) {
        out = "Name\tFolder\tExtension\tSize\tModified\tDatabase\tSizeHide\tExtensionHide\tTypeFile\tModifiedHide\n";
    }
    if (format != OutputFormat::Count) {
        for (const ResultRecord& row : results.Rows) {
            if (format == OutputFormat::Paths || format == OutputFormat::Paths0) {
                out += *row.Folder;
                out += row.Name;
            } else {
                for (int k = ResultField::Name; k <= ResultField::ModifiedHide; ++k) {
                    if (k > ResultField::Name) out += '\t';
                    AppendTsvField(out, ResultText(row, k));
                }
            }
            // NUL cannot occur in a path, so paths0 output splits back exactly (xargs -0).
            out += format == OutputFormat::Paths0 ? '\0' : '\n';
            // Output is written in pieces of about 1 MiB, so a large result list is not held twice
            // in memory.
            if (out.size() >= (1u << 20)) flush();
        }
    }
    flush();
    // Pushes the hits out before the summary lines go to standard error.
    std::fflush(stdout);
}

}  // namespace

// Arguments and filters are parsed before anything is read, so usage errors come first. The
// catalogue is not read while indexing is refused.
int RunSearchCommand(const CliContext& context, const std::vector<std::string>& args) {
    SearchArgs parsed = ParseArgs(args);
    ApplyFilters(parsed);
    if (RefuseWhileIndexing(context)) return kExitError;
    std::vector<SearchTarget> targets = Targets(context, parsed.Databases, parsed.ConnectedOnly);

    ResultList results;
    SearchStopSignal stopSignal;
    SearchHooks hooks;
    // Bridges the handler's flag to the run state; the handler itself only sets flags.
    hooks.Pump = [] {
        if (g_searchStop) AppRunState().SearchingActive = false;
    };
    // Without the content filter every core reads the entry files; the content filter opens
    // files one by one in the search run.
    SearchOutcome outcome;
    if (parsed.Request.ContentFilter) {
        outcome = SearchRun(context.DatabasesFolder, targets, parsed.Request, results, hooks);
    } else {
        ParallelSearchControl control;
        control.Cancel = &g_searchCancel;
        control.CountOnly = parsed.Format == OutputFormat::Count;  // no rows to print
        outcome = SearchFilesParallel(context.DatabasesFolder, targets, parsed.Request, results, control);
    }
    // Sorting is skipped for the default ascending extension order.
    if (parsed.SortColumn != ResultField::Extension || parsed.Descending) results.Sort(parsed.SortColumn, !parsed.Descending);

    PrintResults(results, outcome.Found, parsed.Format);
    // The summary goes to standard error, so standard output holds only the hits.
    std::fprintf(stderr, "%s%s\n%s%s\n", UiText("vCap0600").c_str(), FormatCount(outcome.Found).c_str(),
                 UiText("vCap0630").c_str(), FormatElapsed(outcome.ElapsedMs).c_str());
    if (outcome.Stopped) PrintError("stopped; the hits found so far are listed");
    // A damaged database was skipped; the hits of the others are listed above.
    for (const SearchFailure& failure : outcome.Failures) PrintError(failure.Message);
    // Any skipped database makes the exit an error, even when other databases gave hits.
    if (!outcome.Failures.empty()) return kExitError;
    return outcome.Found > 0 ? kExitOk : kExitNothing;
}

}  // namespace marl::cli
