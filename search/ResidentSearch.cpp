#include "search/ResidentSearch.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "core/Error.h"
#include "core/Text.h"
#include "search/LiteralScan.h"
#include "search/NameMatcher.h"
#include "search/ThreadPool.h"
#include "search/UnicodeCase.h"

namespace marl {

namespace {

constexpr std::size_t kEntriesPerCancelCheck = 4096;

// What every block of one search shares: the parsed query and the prepared filters.
struct Plan {
    ParsedQuery Query;
    const SearchRequest* Request = nullptr;
    std::vector<std::vector<std::string>> UpperFolderTerms;  // per group
    std::size_t Groups = 0;
    std::int64_t MinSize = 0, MaxSize = 0, BeginDay = 0, EndDay = 0;
};

// Per database: which folders pass the folder terms of which group, worked out on first need by
// whichever thread needs it (0 not yet known, 1 fails, 2 passes; racing threads agree).
struct FolderVerdicts {
    std::unique_ptr<std::atomic<std::uint8_t>[]> States;
    std::size_t Groups = 0;
};

struct Block {
    std::size_t Target = 0;
    std::size_t Begin = 0, End = 0;  // entry range
    std::vector<std::uint32_t> Hits;  // entries in file order
    bool Done = false;
};

class BlockSearcher {
public:
    BlockSearcher(const Plan& plan, const ResidentDatabase& db, FolderVerdicts& verdicts,
                  const std::atomic<bool>* cancel)
        : m_plan(plan), m_db(db), m_verdicts(verdicts), m_cancel(cancel), m_names(plan.Query.NameTerms,
                                                                                  plan.Request->Mode) {}

    // Fills block.Hits; false when the search was cancelled before the block's end.
    bool Search(Block& block) {
        if (!m_names.RequiredLiterals().empty()) return ScanLiterals(block);
        for (std::size_t e = block.Begin; e < block.End; ++e) {
            if ((e - block.Begin) % kEntriesPerCancelCheck == 0 && Cancelled()) return false;
            Evaluate(e, block.Hits);
        }
        return true;
    }

private:
    bool Cancelled() const { return m_cancel && m_cancel->load(std::memory_order_relaxed); }

    // Only names holding one of the required literals can match: jump from one to the next. A
    // literal found across a line feed lands on an entry whose name does not match.
    bool ScanLiterals(Block& block) {
        if (Cancelled()) return false;
        const std::size_t base = m_db.NameStart(block.Begin);
        const std::string_view arena = m_db.NameArena().substr(base, m_db.NameStart(block.End) - base);
        LiteralScan scan(m_names.RequiredLiterals(), m_names.CaseSensitive());
        scan.Reset(arena);
        std::size_t pos = 0;
        std::size_t e = block.Begin;
        while (pos < arena.size()) {
            const std::size_t hit = scan.Next(pos);
            if (hit == std::string_view::npos) break;
            e = EntryFrom(e, block.End, base + hit);
            Evaluate(e, block.Hits);
            pos = m_db.NameStart(e + 1) - base;
        }
        return true;
    }

    // The entry in [from, end) whose name holds arena byte `pos`, found by galloping from `from`:
    // hits come in rising order, mostly a few entries apart.
    std::size_t EntryFrom(std::size_t from, std::size_t end, std::size_t pos) const {
        std::size_t step = 1, low = from, high = from + 1;
        while (high < end && m_db.NameStart(high) <= pos) {
            low = high;
            step *= 2;
            high = std::min(end, high + step);
        }
        // NameStart(low) <= pos < NameStart(high)
        while (high - low > 1) {
            const std::size_t mid = low + (high - low) / 2;
            (m_db.NameStart(mid) <= pos ? low : high) = mid;
        }
        return low;
    }

    void Evaluate(std::size_t e, std::vector<std::uint32_t>& hits) {
        const int group = m_names.MatchingGroup(m_db.Name(e));
        if (group < 0) return;
        const SearchRequest& request = *m_plan.Request;
        if (request.DateFilter) {
            const std::int64_t day = LocalDayOf(m_db.Time(e));
            if (day < m_plan.BeginDay || day > m_plan.EndDay) return;
        }
        if (request.SizeFilter && (m_db.Size(e) < m_plan.MinSize || m_db.Size(e) > m_plan.MaxSize)) return;
        if (m_plan.Query.HasFolderTerms && !FolderPasses(static_cast<std::size_t>(group), m_db.FolderOf(e))) return;
        hits.push_back(static_cast<std::uint32_t>(e));
    }

    bool FolderPasses(std::size_t group, std::size_t folder) {
        const std::vector<std::string>& terms = m_plan.UpperFolderTerms[group];
        if (terms.empty()) return true;
        std::atomic<std::uint8_t>& state = m_verdicts.States[folder * m_verdicts.Groups + group];
        std::uint8_t known = state.load(std::memory_order_relaxed);
        if (known == 0) {
            const std::string upper = UnicodeUpper(m_db.FolderPath(folder));
            bool pass = true;
            for (const std::string& term : terms) {
                if (term.empty() || upper.find(term) == std::string::npos) {
                    pass = false;
                    break;
                }
            }
            known = pass ? 2 : 1;
            state.store(known, std::memory_order_relaxed);
        }
        return known == 2;
    }

    const Plan& m_plan;
    const ResidentDatabase& m_db;
    FolderVerdicts& m_verdicts;
    const std::atomic<bool>* m_cancel;
    NameMatcher m_names;
};

Plan MakePlan(const SearchRequest& request) {
    Plan plan;
    plan.Request = &request;
    plan.Query = ParseQuery(TrimView(request.Query), request.Mode);
    for (const std::string& term : plan.Query.NameTerms) plan.Groups += term == kGroupEnd ? 1u : 0u;
    plan.UpperFolderTerms.resize(plan.Groups);
    std::size_t group = 0;
    for (const std::string& term : plan.Query.FolderTerms) {
        if (term == kGroupEnd) {
            ++group;
        } else if (group < plan.Groups) {
            plan.UpperFolderTerms[group].push_back(UnicodeUpper(term));
        }
    }
    const RequestLimits limits = LimitsOf(request);
    plan.MinSize = limits.MinSize;
    plan.MaxSize = limits.MaxSize;
    plan.BeginDay = limits.BeginDay;
    plan.EndDay = limits.EndDay;
    return plan;
}

// The row of each hit (hits counted in block order) in the order ResultList::Sort(Extension,
// ascending) gives rows put in block order: a stable counting sort by the rank of the hits'
// extension keys. The blocks gather their distinct keys in parallel; only the few distinct keys
// are compared as texts.
std::vector<std::uint32_t> ExtensionRowOf(const std::vector<ResidentTarget>& targets, const std::vector<Block>& blocks,
                                          std::size_t finished, const std::vector<std::size_t>& firstRow,
                                          std::size_t total, ThreadPool& pool) {
    const std::string folderText = ExtensionFolderText();
    std::vector<std::vector<std::string_view>> blockKeys(finished);  // distinct, per block
    std::vector<std::uint32_t> keyOf(total);                         // per hit: into its block's keys
    pool.ParallelFor(finished, [&](std::size_t i) {
        const Block& block = blocks[i];
        const ResidentDatabase& db = *targets[block.Target].Db;
        std::unordered_map<std::string_view, std::uint32_t> ids;
        std::vector<std::string_view>& keys = blockKeys[i];
        std::uint32_t* out = keyOf.data() + firstRow[i];
        for (std::uint32_t e : block.Hits) {
            const std::string_view key = ExtensionSortKey(db.Name(e), db.Type(e), folderText);
            auto [it, inserted] = ids.try_emplace(key, static_cast<std::uint32_t>(keys.size()));
            if (inserted) keys.push_back(key);
            *out++ = it->second;
        }
    });
    // Distinct keys of all blocks, ranked as ResultList::Sort ranks them.
    std::unordered_map<std::string_view, std::uint32_t> ids;
    std::vector<std::string_view> distinct;
    std::vector<std::vector<std::uint32_t>> globalOf(finished);
    for (std::size_t i = 0; i < finished; ++i) {
        for (std::string_view key : blockKeys[i]) {
            auto [it, inserted] = ids.try_emplace(key, static_cast<std::uint32_t>(distinct.size()));
            if (inserted) distinct.push_back(key);
            globalOf[i].push_back(it->second);
        }
    }
    std::vector<std::uint32_t> byText(distinct.size());
    for (std::size_t j = 0; j < byText.size(); ++j) byText[j] = static_cast<std::uint32_t>(j);
    std::sort(byText.begin(), byText.end(), [&](std::uint32_t a, std::uint32_t b) {
        return CompareTextIgnoreAsciiCase(distinct[a], distinct[b]) < 0;
    });
    std::vector<std::uint32_t> rankOf(distinct.size());
    std::uint32_t rank = 0;
    for (std::size_t j = 0; j < byText.size(); ++j) {
        if (j > 0 && CompareTextIgnoreAsciiCase(distinct[byText[j - 1]], distinct[byText[j]]) != 0) ++rank;
        rankOf[byText[j]] = rank;
    }
    for (std::size_t i = 0; i < finished; ++i) {
        for (std::uint32_t& id : globalOf[i]) id = rankOf[id];
        std::uint32_t* k = keyOf.data() + firstRow[i];
        for (std::size_t j = 0; j < blocks[i].Hits.size(); ++j) k[j] = globalOf[i][k[j]];  // now the rank
    }
    std::vector<std::uint32_t> next(static_cast<std::size_t>(rank) + 2, 0);
    for (std::uint32_t r : keyOf) ++next[r + 1];
    for (std::size_t r = 1; r < next.size(); ++r) next[r] += next[r - 1];
    for (std::uint32_t& r : keyOf) r = next[r]++;  // now the row
    return keyOf;
}

// Puts the rows of the finished blocks into `results`, up to the first unfinished one, sorted by
// extension as SearchRun leaves them. The blocks fill their rows in parallel, each row once in
// its place, with the folder strings the copy keeps for its rows.
void CollectRows(const std::vector<ResidentTarget>& targets, std::vector<Block>& blocks, ThreadPool& pool,
                 ResultList& results, ResidentOutcome& outcome) {
    std::size_t finished = 0, total = 0;
    std::vector<std::size_t> firstRow;
    for (const Block& b : blocks) {
        if (!b.Done) {
            outcome.Stopped = true;
            outcome.StoppedAt = b.Target;
            break;
        }
        firstRow.push_back(total);
        total += b.Hits.size();
        ++finished;
    }
    std::vector<std::shared_ptr<const std::string>> titles(targets.size());
    for (std::size_t i = 0; i < finished; ++i) {
        const Block& block = blocks[i];
        if (block.Hits.empty()) continue;
        if (!titles[block.Target]) titles[block.Target] = std::make_shared<const std::string>(targets[block.Target].Title);
    }
    const std::vector<std::uint32_t> rowOf = ExtensionRowOf(targets, blocks, finished, firstRow, total, pool);
    results.Rows.resize(total);
    pool.ParallelFor(finished, [&](std::size_t i) {
        Block& block = blocks[i];
        const ResidentDatabase& db = *targets[block.Target].Db;
        db.MakeSharedFolders(block.Hits);
        const std::uint32_t* to = rowOf.data() + firstRow[i];
        for (std::uint32_t e : block.Hits) {
            ResultRecord* row = results.Rows.data() + *to++;
            row->Name.assign(db.Name(e));
            row->Folder = db.SharedFolder(db.FolderOf(e));
            row->Database = titles[block.Target];
            row->Size = db.Size(e);
            row->Modified = db.Time(e);
            row->TypeLetter = db.Type(e);
        }
        block.Hits = {};
    });
    outcome.Found = static_cast<std::int64_t>(results.Rows.size());
}

}  // namespace

ResidentOutcome SearchResident(const std::vector<ResidentTarget>& targets, const SearchRequest& request,
                               ResultList& results, const ResidentSearchControl& control) {
    if (request.ContentFilter) throw Error("The content filter reads the files: it cannot search resident copies.");
    ResidentOutcome outcome;
    results.Clear();
    if (TrimView(request.Query).empty()) return outcome;
    const Plan plan = MakePlan(request);

    const std::size_t perBlock = std::max<std::size_t>(control.EntriesPerBlock, 1);
    std::vector<Block> blocks;
    std::vector<FolderVerdicts> verdicts(targets.size());
    for (std::size_t t = 0; t < targets.size(); ++t) {
        const ResidentDatabase& db = *targets[t].Db;
        for (std::size_t begin = 0; begin < db.EntryCount(); begin += perBlock) {
            Block b;
            b.Target = t;
            b.Begin = begin;
            b.End = std::min(db.EntryCount(), begin + perBlock);
            blocks.push_back(std::move(b));
        }
        if (plan.Query.HasFolderTerms) {
            verdicts[t].Groups = plan.Groups;
            const std::size_t n = db.FolderCount() * plan.Groups;
            verdicts[t].States = std::make_unique<std::atomic<std::uint8_t>[]>(n);
            for (std::size_t i = 0; i < n; ++i) verdicts[t].States[i].store(0, std::memory_order_relaxed);
        }
    }
    ThreadPool& pool = control.Pool ? *control.Pool : ThreadPool::Shared();
    pool.ParallelFor(blocks.size(), [&](std::size_t i) {
        Block& block = blocks[i];
        BlockSearcher searcher(plan, *targets[block.Target].Db, verdicts[block.Target], control.Cancel);
        block.Done = searcher.Search(block);
    });
    CollectRows(targets, blocks, pool, results, outcome);
    return outcome;
}

}  // namespace marl
