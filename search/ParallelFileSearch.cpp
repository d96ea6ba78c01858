#include "search/ParallelFileSearch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include "core/Error.h"
#include "core/IndexFiles.h"
#include "core/RunState.h"
#include "core/Text.h"
#include "search/EntryFile.h"
#include "search/LiteralScan.h"
#include "search/MappedFile.h"
#include "search/NameMatcher.h"
#include "search/ThreadPool.h"
#include "search/UnicodeCase.h"

namespace marl {

namespace {


// The folder count of a folder file that could not be read.
constexpr std::size_t kFoldersUnread = static_cast<std::size_t>(-1);

// A line whose name matches. Its folder number is checked against the folder file when the
// blocks are put together (the folder file is read meanwhile), also for a line the date or size
// filter leaves out, as SearchRun checks it before those filters.
struct Hit {
    std::string_view Name;  // into the mapping
    std::int64_t Folder = 0;
    int Group = 0;
    std::int64_t Size = 0, Time = 0;
    std::uint64_t Offset = 0;  // of its line in the file
    char Type = 'a';
    bool Kept = true;  // false: left out by the date or size filter
};

struct Block {
    std::size_t Begin = 0, End = 0;  // file offsets, whole lines
    std::vector<Hit> Hits;
    bool Done = false;
    std::optional<std::uint64_t> ErrorOffset;  // the first malformed hit; the block ends there
    std::string ErrorWhat;
};

// The request's filters, prepared once per run.
struct Filters {
    const SearchRequest* Request = nullptr;
    ParsedQuery Query;
    std::vector<std::string> UpperFolderTerms;  // flat, with kGroupEnd
    std::int64_t MinSize = 0, MaxSize = 0, BeginDay = 0, EndDay = 0;
};

class BlockReader {
public:
    BlockReader(const Filters& filters, std::string_view file, const std::atomic<bool>* cancel)
        : m_filters(filters), m_file(file), m_cancel(cancel),
          m_names(filters.Query.NameTerms, filters.Request->Mode) {}

    void Read(Block& block) {
        if (m_cancel && m_cancel->load(std::memory_order_relaxed)) return;
        std::string_view text = m_file.substr(block.Begin, block.End - block.Begin);
        // A line too long to be an entry is damage wherever it is; the lines before it count.
        const std::size_t tooLong = LongLine(text);
        if (tooLong != std::string_view::npos) text = text.substr(0, tooLong);
        Scan(block, text);
        if (tooLong != std::string_view::npos && !block.ErrorOffset) {
            Fail(block, block.Begin + tooLong,
                 "it is longer than " + std::to_string(EntryFileReader::kMaxLineBytes) + " bytes");
        }
        block.Done = true;
    }

private:
    // Where the first line of `text` (whole lines) longer than kMaxLineBytes starts, or npos:
    // from each line start, the last line feed within reach moves on to the next line start.
    static std::size_t LongLine(std::string_view text) {
        constexpr std::size_t kMax = EntryFileReader::kMaxLineBytes;
        std::size_t q = 0;
        while (text.size() - q > kMax) {
            const void* nl = ::memrchr(text.data() + q, '\n', kMax + 1);
            if (nl == nullptr) return q;
            q = static_cast<std::size_t>(static_cast<const char*>(nl) - text.data()) + 1;
        }
        return std::string_view::npos;
    }

    void Scan(Block& block, std::string_view text) {
        if (m_names.RequiredLiterals().empty()) {
            ForEachLine(text, 0, [&](std::string_view line, std::size_t at) { return Evaluate(block, line, at); });
        } else {
            LiteralScan scan(m_names.RequiredLiterals(), m_names.CaseSensitive());
            scan.Reset(text);
            std::size_t pos = 0;
            bool go = true;
            while (go && pos < text.size()) {
                const std::size_t hit = scan.Next(pos);
                if (hit == std::string_view::npos) break;
                const void* nl = ::memrchr(text.data() + pos, '\n', hit - pos);
                const std::size_t start =
                    nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - text.data()) + 1 : pos;
                pos = ForEachLine(text, start, [&](std::string_view line, std::size_t at) {
                    go = Evaluate(block, line, at);
                    return false;  // this line only
                });
            }
        }
    }

    // false when the block ends at this line (damage).
    bool Evaluate(Block& block, std::string_view line, std::size_t at) {
        const std::uint64_t offset = block.Begin + at;
        EntryLine entry;
        if (!SplitEntryName(line, entry)) return true;
        const int group = m_names.MatchingGroup(entry.Name);
        if (group < 0) return true;
        if (!entry.Complete) return Fail(block, offset, "the line does not have five fields");
        const std::optional<std::int64_t> folder = ParseInt64(entry.FolderNumber);
        const std::optional<std::int64_t> size = ParseInt64(entry.Size);
        const std::optional<std::int64_t> time = ParseInt64(entry.Time);
        if (!folder) return Fail(block, offset, "the folder number is not an integer");
        if (!size) return Fail(block, offset, "the size is not an integer");
        if (!time) return Fail(block, offset, "the time is not an integer");
        const SearchRequest& request = *m_filters.Request;
        bool kept = true;
        if (request.DateFilter) {
            const std::int64_t day = LocalDayOf(*time);
            kept = day >= m_filters.BeginDay && day <= m_filters.EndDay;
        }
        if (request.SizeFilter && (*size < m_filters.MinSize || *size > m_filters.MaxSize)) kept = false;
        block.Hits.push_back({entry.Name, *folder, group, *size, *time, offset, entry.Type, kept});
        return true;
    }

    bool Fail(Block& block, std::uint64_t offset, std::string what) {
        block.ErrorOffset = offset;
        block.ErrorWhat = std::move(what);
        return false;
    }

    const Filters& m_filters;
    std::string_view m_file;
    const std::atomic<bool>* m_cancel;
    NameMatcher m_names;
};

bool FolderPasses(const Filters& filters, int group, FolderFile& folders, std::size_t index) {
    const std::string& upperPath = folders.Upper(index);
    std::size_t i = 0;
    for (int g = 0; g < group; ++i) {
        if (filters.UpperFolderTerms[i] == kGroupEnd) ++g;
    }
    for (; filters.UpperFolderTerms[i] != kGroupEnd; ++i) {
        const std::string& term = filters.UpperFolderTerms[i];
        if (term.empty() || upperPath.find(term) == std::string::npos) return false;
    }
    return true;
}

// Blocks of about `bytes` of whole lines after the header line.
std::vector<Block> CutBlocks(std::string_view file, std::size_t bytes) {
    std::vector<Block> blocks;
    const std::size_t header = file.find('\n');
    if (header == std::string_view::npos) return blocks;
    std::size_t begin = header + 1;
    while (begin < file.size()) {
        std::size_t end = std::min(file.size(), begin + std::max<std::size_t>(bytes, 1));
        if (end < file.size()) {
            const std::size_t nl = file.find('\n', end - 1);
            end = nl == std::string_view::npos ? file.size() : nl + 1;
        }
        Block b;
        b.Begin = begin;
        b.End = end;
        blocks.push_back(std::move(b));
        begin = end;
    }
    return blocks;
}

std::int64_t LineNumberAt(std::string_view file, std::uint64_t offset) {
    return static_cast<std::int64_t>(std::count(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(offset), '\n')) +
           1;
}

// Searches one database; appends its rows. Returns false when stopped inside it. Throws
// marl::Error (after taking its rows back out) when it is damaged.
bool SearchOne(const std::string& folder, const SearchTarget& target, const Filters& filters, ThreadPool& pool,
               const ParallelSearchControl& control, ResultList& results, std::int64_t& found) {
    const std::size_t firstRow = results.Rows.size();
    std::int64_t counted = 0;  // hits without rows (CountOnly)
    IndexPair pair = OpenIndexPair(folder, target.RealName);
    FolderFile folders(pair.ReleaseFolderFd(), pair.FolderPath);
    const std::string entryPath = pair.EntryPath;
    MappedFile entries(pair.ReleaseEntryFd(), entryPath, MappedFile::Access::Random);
    const std::string_view file = entries.View();
    std::vector<Block> blocks = CutBlocks(file, control.BytesPerBlock);
    // The folder file is read by one task while the others search the blocks. SearchRun reads it
    // at the first hit, so an error reading it counts from the first hit on.
    std::size_t folderCount = kFoldersUnread;
    std::string folderError;
    pool.ParallelFor(blocks.empty() ? 0 : blocks.size() + 1, [&](std::size_t i) {
        if (i == 0) {
            try {
                folderCount = folders.Count();
            } catch (const Error& e) {
                folderError = e.what();
            }
            return;
        }
        BlockReader reader(filters, file, control.Cancel);
        reader.Read(blocks[i - 1]);
    });
    auto title = std::make_shared<const std::string>(target.Title);
    auto malformed = [&](std::uint64_t offset, const std::string& what) {
        return Error("Malformed line " + std::to_string(LineNumberAt(file, offset)) + " in \"" + entryPath + "\": " +
                     what + ". Please index this database again.");
    };
    try {
        for (Block& block : blocks) {
            if (!block.Done) return false;
            for (const Hit& hit : block.Hits) {
                if (folderCount == kFoldersUnread) throw Error(folderError);
                if (hit.Folder < 0 || static_cast<std::size_t>(hit.Folder) >= folderCount) {
                    throw malformed(hit.Offset, "folder number " + std::to_string(hit.Folder) + " has no line in \"" +
                                                    folders.Path() + "\"");
                }
                if (!hit.Kept) continue;
                const auto folderIndex = static_cast<std::size_t>(hit.Folder);
                if (filters.Query.HasFolderTerms && !FolderPasses(filters, hit.Group, folders, folderIndex)) continue;
                if (control.CountOnly) {
                    folders.FolderPath(folderIndex);  // throws for a folder line without separator, as a row would
                    ++counted;
                    ++found;
                    continue;
                }
                ResultRecord row;
                row.Name = std::string(hit.Name);
                row.Folder = folders.Shared(folderIndex);
                row.Database = title;
                row.Size = hit.Size;
                row.Modified = hit.Time;
                row.TypeLetter = hit.Type;
                results.Rows.push_back(std::move(row));
                ++found;
            }
            if (block.ErrorOffset) throw malformed(*block.ErrorOffset, block.ErrorWhat);
            block.Hits = {};
        }
    } catch (const Error&) {
        found -= static_cast<std::int64_t>(results.Rows.size() - firstRow) + counted;
        results.Rows.erase(results.Rows.begin() + static_cast<std::ptrdiff_t>(firstRow), results.Rows.end());
        throw;
    }
    return true;
}

}  // namespace

SearchOutcome SearchFilesParallel(const std::string& databasesFolder, const std::vector<SearchTarget>& targets,
                                  const SearchRequest& request, ResultList& results,
                                  const ParallelSearchControl& control) {
    if (request.ContentFilter) throw Error("The content filter reads files one by one: use the search run.");
    const auto start = std::chrono::steady_clock::now();
    SearchOutcome outcome;
    results.Clear();
    if (TrimView(request.Query).empty()) return outcome;
    const std::string folder =
        databasesFolder.empty() || databasesFolder.back() == '/' ? databasesFolder : databasesFolder + "/";
    Filters filters;
    filters.Request = &request;
    filters.Query = ParseQuery(TrimView(request.Query), request.Mode);
    for (const std::string& term : filters.Query.FolderTerms) {
        filters.UpperFolderTerms.push_back(term == kGroupEnd ? term : UnicodeUpper(term));
    }
    const RequestLimits limits = LimitsOf(request);
    filters.MinSize = limits.MinSize;
    filters.MaxSize = limits.MaxSize;
    filters.BeginDay = limits.BeginDay;
    filters.EndDay = limits.EndDay;
    ThreadPool& pool = control.Pool ? *control.Pool : ThreadPool::Shared();

    for (std::size_t i = 0; i < targets.size() && !outcome.Stopped; ++i) {
        if (!targets[i].Checked || targets[i].RealName == AppRunState().CurrentRealName) continue;
        try {
            if (!SearchOne(folder, targets[i], filters, pool, control, results, outcome.Found)) outcome.Stopped = true;
        } catch (const Error& e) {
            outcome.Failures.push_back({i, "\"" + targets[i].Title + "\": " + e.what()});
        }
    }
    if (!control.CountOnly) results.Sort(ResultField::Extension, true);
    outcome.ElapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    return outcome;
}

}  // namespace marl
