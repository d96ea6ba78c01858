/*
 * Searches the index files of the checked databases one at a time and fills a ResultList with the
 * hits. SearchRun builds one Runner for the whole run, and the Runner parses the query, folder
 * terms and content terms once. ReadDatabase then reads each entry file block by block, visiting
 * either every line or only the lines in which LiteralScan finds a required literal. Each visited
 * line ticks a countdown that reads the clock, calls the pump and checks
 * AppRunState().SearchingActive. A malformed line throws; the Runner then removes that database's
 * rows, and SearchRun records the failure and goes on to the next database.
 */
#include "search/SearchRun.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "core/Error.h"
#include "core/IndexFiles.h"
#include "core/RunMarker.h"
#include "core/RunState.h"
#include "core/Text.h"
#include "search/ContentSearch.h"
#include "search/EntryFile.h"
#include "search/LiteralScan.h"
#include "search/NameMatcher.h"
#include "search/UnicodeCase.h"
#include "settings/UiText.h"

namespace marl {

namespace {

// Wraps about every 49.7 days; PumpIfDue subtracts in uint32_t, so last 0xFFFFFF00 and now 0x40
// give 0x140, which is 320 ms elapsed.
std::uint32_t NowMs() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(ms.count());  // 32-bit tick; differences wrap correctly
}

// Clears SearchingActive on every way out of a run.
class SearchingFlag {
public:
    // Set before anything else in SearchRun, so a pump that clears it stops the run; the
    // destructor also runs when an exception leaves SearchRun.
    SearchingFlag() { AppRunState().SearchingActive = true; }
    ~SearchingFlag() { AppRunState().SearchingActive = false; }
    SearchingFlag(const SearchingFlag&) = delete;
    SearchingFlag& operator=(const SearchingFlag&) = delete;
};

// Holds the state of one run across all databases; the request, results and hooks are held by
// reference and must outlive it. m_stopped ends the whole run, m_givenUp ends only the current
// database, and m_leave makes the read loops return.
class Runner {
public:
    // m_names is built from m_query, which works only because m_query is declared before m_names;
    // a non-empty folder without a trailing slash gets one, so "db" becomes "db/".
    Runner(const std::string& folder, const SearchRequest& request, ResultList& results, const SearchHooks& hooks)
        : m_folder(folder.empty() || folder.back() == '/' ? folder : folder + "/"),
          m_request(request),
          m_results(results),
          m_hooks(hooks),
          m_query(ParseQuery(TrimView(request.Query), request.Mode)),
          m_names(m_query.NameTerms, request.Mode) {
        if (request.ContentFilter) m_contentTerms = ParseContent(request.ContentText);
        for (const std::string& term : m_query.FolderTerms) {
            // Uppercased once so FolderPasses can compare them with the folder's uppercased path;
            // group-end markers stay unchanged because FolderPasses finds them by equality.
            m_upperFolderTerms.push_back(term == kGroupEnd ? term : UnicodeUpper(term));
        }
        const RequestLimits limits = LimitsOf(request);
        m_minSize = limits.MinSize;
        m_maxSize = limits.MaxSize;
        m_beginDay = limits.BeginDay;
        m_endDay = limits.EndDay;
        // Without required literals there is nothing to jump to, so m_scan stays null and every
        // line is visited.
        if (!m_names.RequiredLiterals().empty()) {
            m_scan = std::make_unique<LiteralScan>(m_names.RequiredLiterals(), m_names.CaseSensitive());
        }
        // The first clock read comes after LinesPerClockRead lines; a value of 0 makes Tick read
        // the clock on every line, since the countdown is reset to 0 each time.
        m_untilClock = hooks.LinesPerClockRead;
    }

    // Reads one database; returns false when the run was stopped inside it. A damaged database
    // throws marl::Error after its hits were taken back out of the results.
    bool ReadDatabase(const SearchTarget& target) {
        m_givenUp = false;
        m_realName = target.RealName;
        m_title = std::make_shared<const std::string>(target.Title);
        // Rollback point: a damaged database must leave the rows and the count exactly as they
        // were before it.
        const std::size_t firstHit = m_results.Rows.size();
        const std::int64_t foundBefore = m_found;
        try {
            IndexPair pair = OpenIndexPair(m_folder, target.RealName);
            m_folders = FolderFile(pair.ReleaseFolderFd(), pair.FolderPath);
            EntryFileReader entries(pair.ReleaseEntryFd(), pair.EntryPath);
            // Points at the local reader only while it lives, for Fail's line numbers; it is reset
            // on both ways out.
            m_entries = &entries;
            std::string_view block;
            // NextBlock also sets m_blockOffset, the block's offset in the file, which Fail turns
            // into a line number.
            while (!m_leave && entries.NextBlock(block, m_blockOffset)) {
                if (m_scan) {
                    ScanCandidates(block);
                } else {
                    ForEachLine(block, 0, [&](std::string_view line, std::size_t at) { return Visit(line, at); });
                }
            }
        } catch (const Error&) {
            // Resets the state for this database before rethrowing, so the next database starts
            // afresh; SearchRun catches the Error.
            m_entries = nullptr;
            m_leave = false;
            m_folders = FolderFile();
            m_results.Rows.erase(m_results.Rows.begin() + static_cast<std::ptrdiff_t>(firstHit), m_results.Rows.end());
            m_found = foundBefore;
            throw;
        }
        m_entries = nullptr;
        // A given-up database returns true and is shown as Finish; only a stop returns false.
        m_leave = false;
        return !m_stopped;
    }

    void PumpOnce() {
        if (m_hooks.Pump) m_hooks.Pump();
        // Restarted after the pump, so time spent inside it does not count toward the next
        // interval.
        m_lastPump = NowMs();
    }
    void StartClock() { m_lastPump = NowMs(); }
    bool Stopped() const { return m_stopped; }
    std::int64_t Found() const { return m_found; }

private:
    // Pumps when the interval has passed; false when the run must leave this database.
    bool PumpIfDue() {
        if (static_cast<std::uint32_t>(NowMs() - m_lastPump) < m_hooks.PumpIntervalMs) return true;
        PumpOnce();
        return CheckAfterPump();
    }

    bool CheckAfterPump() {
        if (!AppRunState().SearchingActive) {
            m_stopped = true;
            return false;
        }
        // Given up rather than stopped: the remaining databases are still searched.
        if (BeingWritten()) {
            m_givenUp = true;  // an index run started writing this database
            return false;
        }
        return true;
    }

    // Only lines holding one of the required literals can match: jump from one to the next.
    void ScanCandidates(std::string_view block) {
        m_scan->Reset(block);
        std::size_t pos = 0;
        while (pos < block.size()) {
            std::size_t hit = m_scan->Next(pos);
            if (hit == std::string_view::npos) break;
            // The line holding the hit starts after the last newline between pos and the hit, or
            // at pos when there is none; with pos 0 and a hit at 5 in "ab\ncdX", the line starts
            // at 3.
            const void* nl = ::memrchr(block.data() + pos, '\n', hit - pos);
            std::size_t lineStart = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - block.data()) + 1 : pos;
            // Only that one line is evaluated; the scan resumes at the position ForEachLine
            // returns.
            pos = ForEachLine(block, lineStart, [&](std::string_view line, std::size_t at) {
                Visit(line, at);
                return false;  // one line only
            });
            if (m_leave) return;
        }
        // The clock is read once per block even when no line was a candidate.
        m_untilClock = 1;
        Tick();
    }

    // Handles one line; false when the run must leave this database.
    bool Visit(std::string_view line, std::size_t offsetInBlock) {
        // Tick runs first, so a stop is seen before any work is done on the line.
        if (!Tick()) return false;
        EvaluateLine(line, m_blockOffset + offsetInBlock);
        if (m_givenUp) m_leave = true;
        return !m_leave;
    }

    // Per visited line: the stop flag, and every LinesPerClockRead lines the pump clock.
    bool Tick() {
        if (m_untilClock == 0 || --m_untilClock == 0) {
            m_untilClock = m_hooks.LinesPerClockRead;
            if (!PumpIfDue()) m_leave = true;
        }
        // SearchingActive itself is read on every line, not only when the clock is read.
        if (!m_leave && !AppRunState().SearchingActive) {
            m_stopped = true;
            m_leave = true;
        }
        return !m_leave;
    }

    void EvaluateLine(std::string_view line, std::uint64_t fileOffset) {
        EntryLine entry;
        if (!SplitEntryName(line, entry)) return;
        // The name is tested before any other field is parsed, so a malformed line whose name does
        // not match is skipped without error; the group number selects the section of folder
        // terms.
        int group = m_names.MatchingGroup(entry.Name);
        if (group < 0) return;
        // Fail throws, so every later dereference runs only for a value that parsed.
        if (!entry.Complete) Fail(fileOffset, "the line does not have five fields");
        std::optional<std::int64_t> folderNumber = ParseInt64(entry.FolderNumber);
        std::optional<std::int64_t> size = ParseInt64(entry.Size);
        std::optional<std::int64_t> time = ParseInt64(entry.Time);
        if (!folderNumber) Fail(fileOffset, "the folder number is not an integer");
        if (!size) Fail(fileOffset, "the size is not an integer");
        if (!time) Fail(fileOffset, "the time is not an integer");
        // A folder number must index a line of the folder file: with 10 folder lines, 0..9 pass
        // and 10 throws.
        if (*folderNumber < 0 || static_cast<std::size_t>(*folderNumber) >= m_folders.Count()) {
            Fail(fileOffset, "folder number " + std::to_string(*folderNumber) + " has no line in \"" +
                                 m_folders.Path() + "\"");
        }
        auto folderIndex = static_cast<std::size_t>(*folderNumber);
        if (m_request.DateFilter) {
            // Both days are included: a time of 90000 seconds falls on day 1 and passes a 1..1
            // range.
            std::int64_t day = LocalDayOf(*time);
            if (day < m_beginDay || day > m_endDay) return;
        }
        if (m_request.SizeFilter && (*size < m_minSize || *size > m_maxSize)) return;
        // Folder terms are tested before content, because the content test opens a file.
        if (m_query.HasFolderTerms && !FolderPasses(group, folderIndex)) return;
        // Every hit of one folder shares this string instead of a copy of the path.
        const std::shared_ptr<const std::string>& folder = m_folders.Shared(folderIndex);
        if (m_request.ContentFilter && !ContentPasses(*folder + std::string(entry.Name))) return;

        // Index stays -1, so the Index column is empty for a search hit.
        ResultRecord row;
        row.Name = std::string(entry.Name);
        row.Folder = folder;
        row.Database = m_title;
        row.Size = *size;
        row.Modified = *time;
        row.TypeLetter = entry.Type;
        m_results.Rows.push_back(std::move(row));
        ++m_found;
    }

    bool FolderPasses(int group, std::size_t folderIndex) {
        const std::string& upperPath = m_folders.Upper(folderIndex);
        // Section `group` of the folder terms: skip the earlier sections' ends.
        std::size_t i = 0;
        // Sections end with kGroupEnd; terms [A, END, B, C, END] with group 1 skip to index 2 and
        // test B and C. The terms must hold an end marker after every section up to the one
        // tested, as neither loop tests the vector's size.
        for (int g = 0; g < group; ++i) {
            if (m_upperFolderTerms[i] == kGroupEnd) ++g;
        }
        for (; m_upperFolderTerms[i] != kGroupEnd; ++i) {
            const std::string& term = m_upperFolderTerms[i];
            // Every term of the section must occur in the path; an empty term fails the folder.
            if (term.empty() || upperPath.find(term) == std::string::npos) return false;
        }
        return true;
    }

    bool ContentPasses(const std::string& fullPath) {
        if (m_hooks.Progress) m_hooks.Progress(fullPath);
        // Pumped before each content test because reading a file can take long; a stop requested
        // here is seen at the next Tick.
        PumpOnce();
        const std::string readPath = m_hooks.ContentPath ? m_hooks.ContentPath(m_realName, fullPath) : fullPath;
        bool matches = ContentMatches(readPath, m_contentTerms, m_request.CaseSensitive, m_request.WholeWords);
        // The result still counts for this line, and Visit then leaves the database after the row
        // is added.
        if (BeingWritten()) m_givenUp = true;
        return matches;
    }

    bool BeingWritten() const { return AppRunState().CurrentRealName == m_realName; }

    [[noreturn]] void Fail(std::uint64_t fileOffset, const std::string& what) const {
        // Turns the line's file offset into a line number; this works only while ReadDatabase's
        // reader is set.
        throw Error("Malformed line " + std::to_string(m_entries->LineNumberAt(fileOffset)) + " in \"" +
                    m_entries->Path() + "\": " + what + ". Please index this database again.");
    }

    std::string m_folder;
    const SearchRequest& m_request;
    ResultList& m_results;
    const SearchHooks& m_hooks;
    ParsedQuery m_query;
    NameMatcher m_names;
    std::vector<std::string> m_contentTerms;
    std::vector<std::string> m_upperFolderTerms;
    std::int64_t m_minSize = 0, m_maxSize = 0, m_beginDay = 0, m_endDay = 0;
    std::uint32_t m_lastPump = 0;
    std::string m_realName;
    std::shared_ptr<const std::string> m_title;
    FolderFile m_folders;
    bool m_stopped = false;
    bool m_givenUp = false;
    bool m_leave = false;  // stop reading the current database (stopped or given up)
    std::int64_t m_found = 0;
    std::unique_ptr<LiteralScan> m_scan;  // null when every line must be looked at
    EntryFileReader* m_entries = nullptr;
    std::uint64_t m_blockOffset = 0;
    std::uint32_t m_untilClock = 0;
};

}  // namespace

SearchOutcome SearchRun(const std::string& databasesFolder, const std::vector<SearchTarget>& targets,
                        const SearchRequest& request, ResultList& results, const SearchHooks& hooks) {
    // Constructed first, so SearchingActive is cleared on every return and exception, including
    // the blank-query return.
    SearchingFlag flag;
    const auto start = std::chrono::steady_clock::now();
    SearchOutcome outcome;
    auto status = [&](std::size_t i, std::string_view code) {
        if (hooks.Status) hooks.Status(i, code);
    };
    // Rows of an earlier run are removed even when the query is blank and nothing is searched.
    results.Clear();
    if (TrimView(request.Query).empty()) return outcome;

    Runner runner(databasesFolder, request, results, hooks);
    runner.PumpOnce();
    for (std::size_t i = 0; i < targets.size(); ++i) status(i, targets[i].Checked ? StatusCode::Queued : "");
    runner.StartClock();

    // targets.size() means no database is being read; the outer catch uses it to decide whether
    // one must be marked Stopped.
    std::size_t current = targets.size();
    try {
        for (std::size_t i = 0; i < targets.size() && !runner.Stopped(); ++i) {
            // The live check mark lets the user uncheck a database the run has not reached yet.
            bool checked = hooks.IsChecked ? hooks.IsChecked(i) : targets[i].Checked;
            // A database an index run is writing is skipped and keeps its start status.
            if (!checked || targets[i].RealName == AppRunState().CurrentRealName) continue;
            current = i;
            status(i, StatusCode::Searching);
            try {
                bool finished = runner.ReadDatabase(targets[i]);
                status(i, finished ? StatusCode::Finish : StatusCode::Stopped);
            } catch (const Error& e) {
                // One broken database costs its own hits only; the others are still searched.
                outcome.Failures.push_back({i, "\"" + targets[i].Title + "\": " + e.what()});
                status(i, StatusCode::Damaged);
            }
            current = targets.size();
        }
    } catch (...) {
        if (current < targets.size()) status(current, StatusCode::Stopped);
        // Column 3 sorts by ExtensionHide, as CompareResults orders it.
        results.Sort(ResultField::Extension, true, hooks.Pump);
        throw;
    }
    // A million hits take a while to sort: the caller keeps processing events meanwhile.
    results.Sort(ResultField::Extension, true, hooks.Pump);
    // Found leaves out the hits of damaged databases, which ReadDatabase took back out.
    outcome.Found = runner.Found();
    outcome.Stopped = runner.Stopped();
    outcome.ElapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    return outcome;
}

std::string FailureText(const std::vector<SearchFailure>& failures) {
    std::string text;
    for (const SearchFailure& failure : failures) {
        // Joins the messages one per line, with no trailing newline.
        if (!text.empty()) text += '\n';
        text += failure.Message;
    }
    return text;
}

bool IndexMarkerExists(const std::string& databasesFolder) {
    std::string folder = databasesFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    // The marker of a run that is over no longer holds anyone up: it is cleared here.
    return CheckMarker(folder).Held;
}

RequestLimits LimitsOf(const SearchRequest& request) {
    RequestLimits limits;
    // Put in order: min 500 and max 100 give 100..500; the dates become local days, so the time
    // within a day does not matter.
    limits.MinSize = std::min(request.MinSize, request.MaxSize);
    limits.MaxSize = std::max(request.MinSize, request.MaxSize);
    limits.BeginDay = std::min(LocalDayOf(request.BeginDate), LocalDayOf(request.EndDate));
    limits.EndDay = std::max(LocalDayOf(request.BeginDate), LocalDayOf(request.EndDate));
    return limits;
}

std::int64_t SizeLimitBytes(std::string_view number, int unitIndex) {
    if (unitIndex < 0 || unitIndex >= static_cast<int>(std::size(kSizeUnitFactors))) {
        throw Error("Unknown size unit " + std::to_string(unitIndex) + ".");
    }
    // An empty field counts as 0 bytes.
    std::optional<std::int64_t> n = number.empty() ? std::optional<std::int64_t>(0) : ParseInt64(number);
    if (!n) throw Error("\"" + std::string(number) + "\" is not a valid size: use whole numbers only.");
    std::int64_t factor = kSizeUnitFactors[unitIndex];
    std::int64_t bytes = 0;
    // "3" with unit 2 gives 3 × 1048576 = 3145728; a product beyond the int64 range throws instead
    // of wrapping.
    if (__builtin_mul_overflow(*n, factor, &bytes)) {
        throw Error("The size \"" + std::string(number) + "\" is too large.");
    }
    return bytes;
}

}  // namespace marl
