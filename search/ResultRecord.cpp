#include "search/ResultRecord.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <unordered_map>

#include "core/Text.h"
#include "settings/UiText.h"

namespace marl {

namespace {

constexpr std::string_view kNoExtensionKey = ".~~~";

unsigned char UpperByte(char c) {
    auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') ? static_cast<unsigned char>(u - ('a' - 'A')) : u;
}

// The folder text of the Extension column (" Folder" in English), made once per sort or call.
std::string FolderExtensionText() { return " " + UiText("vCap4070"); }

// ExtensionHide of a row without building a string for file rows.
std::string_view ExtensionKey(const ResultRecord& row, const std::string& folderText) {
    return ExtensionSortKey(row.Name, row.TypeLetter, folderText);
}

int CompareNumbers(std::int64_t a, std::int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

const std::string& OrEmpty(const std::shared_ptr<const std::string>& s) {
    static const std::string kEmpty;
    return s ? *s : kEmpty;
}

int CompareWith(const ResultRecord& a, const ResultRecord& b, int column, const std::string& folderText) {
    switch (column) {
        case ResultField::Name:
            return Sign(CompareTextIgnoreAsciiCase(a.Name, b.Name));
        case ResultField::Folder:
            return Sign(CompareTextIgnoreAsciiCase(OrEmpty(a.Folder), OrEmpty(b.Folder)));
        case ResultField::Extension:
            return Sign(CompareTextIgnoreAsciiCase(ExtensionKey(a, folderText), ExtensionKey(b, folderText)));
        case ResultField::Size:
            return CompareNumbers(a.Size, b.Size);
        case ResultField::Modified:
            return CompareNumbers(a.Modified, b.Modified);
        case ResultField::Database:
            return Sign(CompareTextIgnoreAsciiCase(OrEmpty(a.Database), OrEmpty(b.Database)));
        default:
            return 0;
    }
}

}  // namespace

std::int32_t ResultRecord::Kind() const {
    switch (TypeLetter) {
        case 'f':
            return ResultKind::Folder;
        case 'a':
            return ResultKind::File;
        default:
            return ResultKind::Link;
    }
}

std::string ResultRecord::FullPath() const { return OrEmpty(Folder) + Name; }

std::string ExtensionFolderText() { return FolderExtensionText(); }

std::string_view ExtensionSortKey(std::string_view name, char typeLetter, const std::string& folderText) {
    const bool folder = typeLetter == 'f' || typeLetter == 'F';  // as ResultRecord::IsFolder
    std::string_view ext = folder ? std::string_view(folderText) : NameExtension(name);
    return TrimView(ext).empty() ? kNoExtensionKey : ext;
}

std::string_view NameExtension(std::string_view name) {
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return name.substr(dot);
}

int CompareTextIgnoreAsciiCase(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = UpperByte(a[i]);
        unsigned char y = UpperByte(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

std::string ResultText(const ResultRecord& row, int k, const LocaleFormats& lf) {
    switch (k) {
        case ResultField::Index:
            return row.Index < 0 ? std::string() : std::to_string(row.Index);
        case ResultField::Name:
            return row.Name;
        case ResultField::Folder:
            return OrEmpty(row.Folder);
        case ResultField::Extension:
            return row.IsFolder() ? FolderExtensionText() : std::string(NameExtension(row.Name));
        case ResultField::Size:
            return row.Size == 0 ? std::string("0 Bytes") : FormatSize(row.Size, lf);
        case ResultField::Modified:
            return FormatDateTime(row.Modified, lf);
        case ResultField::Database:
            return OrEmpty(row.Database);
        case ResultField::SizeHide:
            return std::to_string(row.Size);
        case ResultField::ExtensionHide: {
            std::string folderText = FolderExtensionText();
            return std::string(ExtensionKey(row, folderText));
        }
        case ResultField::TypeFile:
            return std::string(1, row.TypeLetter);
        case ResultField::ModifiedHide:
            return std::to_string(row.Modified);
        default:
            return {};
    }
}

int CompareResults(const ResultRecord& a, const ResultRecord& b, int column) {
    std::string folderText = column == ResultField::Extension ? FolderExtensionText() : std::string();
    return CompareWith(a, b, column, folderText);
}

namespace {

// Rows of a sort below which its pump is never called, and rows moved between two calls.
constexpr std::size_t kRowsPerPump = 65536;

// Rearranges rows so that new row j is old row order[j], following the permutation's cycles.
void ApplyOrder(std::vector<ResultRecord>& rows, std::vector<std::uint32_t>& order, const SortPump& pump) {
    std::size_t untilPump = kRowsPerPump;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (order[i] == i) continue;
        ResultRecord held = std::move(rows[i]);
        std::size_t j = i;
        while (order[j] != i) {
            std::size_t k = order[j];
            rows[j] = std::move(rows[k]);
            order[j] = static_cast<std::uint32_t>(j);
            j = k;
            if (pump && --untilPump == 0) {
                pump();
                untilPump = kRowsPerPump;
            }
        }
        rows[j] = std::move(held);
        order[j] = static_cast<std::uint32_t>(j);
    }
}

// Stable order of row numbers by numbers: (key, row) pairs sorted in one contiguous array, ties
// in row order in both directions.
std::vector<std::uint32_t> OrderByNumber(const std::vector<ResultRecord>& rows, bool bySize, bool ascending) {
    struct Item {
        std::int64_t Key;
        std::uint32_t Row;
    };
    std::vector<Item> items(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        items[i] = {bySize ? rows[i].Size : rows[i].Modified, static_cast<std::uint32_t>(i)};
    }
    std::sort(items.begin(), items.end(), [ascending](const Item& a, const Item& b) {
        if (a.Key != b.Key) return ascending ? a.Key < b.Key : b.Key < a.Key;
        return a.Row < b.Row;
    });
    std::vector<std::uint32_t> order(rows.size());
    for (std::size_t i = 0; i < items.size(); ++i) order[i] = items[i].Row;
    return order;
}

// Eight bytes of a name from `from` on, folded (a-z as A-Z) and packed big-endian, zero-padded:
// keys order as CompareTextIgnoreAsciiCase orders the names, except that equal keys need a
// closer look.
std::uint64_t FoldedKey(std::string_view name, std::size_t from) {
    std::uint64_t key = 0;
    for (std::size_t i = from; i < from + 8; ++i) {
        const std::uint64_t byte = i < name.size() ? UpperByte(name[i]) : 0;
        key = (key << 8) | byte;
    }
    return key;
}

// Stable order of row numbers by name: the folded keys of the first sixteen bytes are made once
// per row, so most comparisons are integer comparisons; only names sharing their first sixteen
// folded bytes are compared whole.
std::vector<std::uint32_t> OrderByName(const std::vector<ResultRecord>& rows, bool ascending) {
    struct Item {
        std::uint64_t High, Low;
        std::uint32_t Row;
    };
    std::vector<Item> items(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        items[i] = {FoldedKey(rows[i].Name, 0), FoldedKey(rows[i].Name, 8), static_cast<std::uint32_t>(i)};
    }
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        if (a.High != b.High) return ascending ? a.High < b.High : b.High < a.High;
        if (a.Low != b.Low) return ascending ? a.Low < b.Low : b.Low < a.Low;
        const int c = CompareTextIgnoreAsciiCase(rows[a.Row].Name, rows[b.Row].Name);
        if (c != 0) return ascending ? c < 0 : c > 0;
        return a.Row < b.Row;
    });
    std::vector<std::uint32_t> order(rows.size());
    for (std::size_t i = 0; i < items.size(); ++i) order[i] = items[i].Row;
    return order;
}

// Stable order of row numbers by rank in linear time (ranks are below `rankCount`): a counting
// sort, which keeps equal ranks in row order in both directions as SortedOrder does.
std::vector<std::uint32_t> OrderByRank(const std::vector<std::uint32_t>& ranks, std::uint32_t rankCount,
                                       bool ascending) {
    std::vector<std::uint32_t> start(static_cast<std::size_t>(rankCount) + 1, 0);
    for (std::uint32_t r : ranks) ++start[ascending ? r : rankCount - 1 - r];
    std::uint32_t sum = 0;
    for (std::uint32_t& n : start) {
        const std::uint32_t count = n;
        n = sum;
        sum += count;
    }
    std::vector<std::uint32_t> order(ranks.size());
    for (std::size_t i = 0; i < ranks.size(); ++i) {
        const std::uint32_t r = ranks[i];
        order[start[ascending ? r : rankCount - 1 - r]++] = static_cast<std::uint32_t>(i);
    }
    return order;
}

// Replaces each text key by its rank among the distinct keys (keys that compare equal share a
// rank). Extensions, folders and database titles repeat a lot, so the expensive text comparison
// runs over the few distinct keys only and the rows are then sorted by small integers.
std::vector<std::uint32_t> RankTexts(const std::vector<std::string_view>& keys, std::uint32_t& rankCount) {
    std::unordered_map<std::string_view, std::uint32_t> ids;
    std::vector<std::string_view> distinct;
    std::vector<std::uint32_t> ranks(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto [it, inserted] = ids.try_emplace(keys[i], static_cast<std::uint32_t>(distinct.size()));
        if (inserted) distinct.push_back(keys[i]);
        ranks[i] = it->second;
    }
    std::vector<std::uint32_t> byText(distinct.size());
    for (std::size_t i = 0; i < byText.size(); ++i) byText[i] = static_cast<std::uint32_t>(i);
    std::sort(byText.begin(), byText.end(), [&](std::uint32_t a, std::uint32_t b) {
        return CompareTextIgnoreAsciiCase(distinct[a], distinct[b]) < 0;
    });
    std::vector<std::uint32_t> rankOfId(distinct.size());
    std::uint32_t rank = 0;
    for (std::size_t j = 0; j < byText.size(); ++j) {
        if (j > 0 && CompareTextIgnoreAsciiCase(distinct[byText[j - 1]], distinct[byText[j]]) != 0) ++rank;
        rankOfId[byText[j]] = rank;
    }
    for (std::uint32_t& r : ranks) r = rankOfId[r];
    rankCount = byText.empty() ? 0 : rank + 1;
    return ranks;
}

}  // namespace

void ResultList::Sort(int column, bool ascending, const SortPump& pumpGiven) {
    // Short sorts end soon enough without any.
    const SortPump noPump;
    const SortPump& pump = Rows.size() >= kRowsPerPump ? pumpGiven : noPump;
    if (pump) pump();  // the caller may have worked a while before the sort began
    const std::string folderText = FolderExtensionText();
    if (Rows.size() > std::numeric_limits<std::uint32_t>::max()) {
        std::stable_sort(Rows.begin(), Rows.end(), [&](const ResultRecord& a, const ResultRecord& b) {
            return ascending ? CompareWith(a, b, column, folderText) < 0 : CompareWith(b, a, column, folderText) < 0;
        });
        return;
    }
    // Keys are made once per row (not once per comparison) and the rows move only once.
    std::vector<std::uint32_t> order;
    if (column == ResultField::Size || column == ResultField::Modified) {
        order = OrderByNumber(Rows, column == ResultField::Size, ascending);
    } else if (column == ResultField::Name) {
        order = OrderByName(Rows, ascending);
    } else if (column == ResultField::Folder || column == ResultField::Extension || column == ResultField::Database) {
        std::vector<std::string_view> keys;
        keys.reserve(Rows.size());
        for (const ResultRecord& r : Rows) {
            keys.push_back(column == ResultField::Folder     ? std::string_view(OrEmpty(r.Folder))
                           : column == ResultField::Database ? std::string_view(OrEmpty(r.Database))
                                                             : ExtensionKey(r, folderText));
        }
        if (pump) pump();
        std::uint32_t rankCount = 0;
        std::vector<std::uint32_t> ranks = RankTexts(keys, rankCount);
        keys = {};
        if (pump) pump();
        order = OrderByRank(ranks, rankCount, ascending);
    } else {
        return;  // every row compares equal: a stable sort keeps the order
    }
    if (pump) pump();
    ApplyOrder(Rows, order, pump);
}

}  // namespace marl
