// The catalogue reader over any bytes as Databases.ini. A file that reads must write back and
// read again to the same stored values; a malformed one must end in marl::Error and nothing else.

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core/Catalogue.h"
#include "core/Error.h"
#include "core/Format.h"
#include "settings/UiText.h"

namespace marl::fuzz {
namespace {

std::string Describe(const DatabaseEntry& row) {
    std::string out;
    for (int k = 0; k < DatabaseEntry::kFieldCount; ++k) out += "[" + Shown(row.Field(k)) + "]";
    return out + (row.Active ? " active" : " inactive");
}

// The scheduled flag as the file keeps it: anything but "1" is written as "False".
bool Scheduled(const DatabaseEntry& row) { return row.TypeSheduled == "1"; }

// Every value the file stores.
bool SameStoredValues(const DatabaseEntry& a, const DatabaseEntry& b) {
    return a.Active == b.Active && a.NameDatabase == b.NameDatabase && a.Include == b.Include &&
           a.Exclude == b.Exclude && a.TotalItems == b.TotalItems && a.SizeDatabase == b.SizeDatabase &&
           a.TimeIndex == b.TimeIndex && a.LastUpdate == b.LastUpdate && Scheduled(a) == Scheduled(b) && a.Every == b.Every &&
           a.TimeEvery == b.TimeEvery && a.StartDate == b.StartDate && a.StartTime == b.StartTime &&
           a.RealName == b.RealName && a.ID == b.ID;
}

void CheckSearchRows(const std::vector<DatabaseEntry>& rows, const std::vector<SearchDbRow>& search) {
    std::size_t k = 0;
    for (const DatabaseEntry& row : rows) {
        const auto items = ParseInt64(row.TotalItems);
        if (!items || *items <= 0) continue;
        MARL_FUZZ_CHECK(k < search.size(), "a row with items has no search row: " + Describe(row));
        MARL_FUZZ_CHECK(search[k].NameRealHide == row.RealName && search[k].Name == row.NameDatabase,
                        "search row " + std::to_string(k) + " is not the row " + Describe(row));
        ++k;
    }
    MARL_FUZZ_CHECK(k == search.size(), "more search rows than rows with items");
}

}  // namespace
}  // namespace marl::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    marl::ResetLang();
    marl::SetCurrentLocale(marl::LocaleFormats{});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace marl;
    using namespace marl::fuzz;
    const std::string first = ScratchFolder() + "read/";
    const std::string second = ScratchFolder() + "written/";
    FreshFolder(first);
    FreshFolder(second);
    PutFile(first + kCatalogueFileName, AsView(data, size));

    std::vector<DatabaseEntry> rows;
    std::vector<SearchDbRow> search;
    try {
        ReadDataBases(first, rows, search);
    } catch (const Error&) {
        return 0;
    }
    CheckSearchRows(rows, search);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        MARL_FUZZ_CHECK(rows[k].Number == std::to_string(k + 1), "row numbers run from 1: " + Describe(rows[k]));
    }

    std::vector<SearchDbRow> writtenSearch;
    try {
        WriteDataBases(second, rows, writtenSearch);
    } catch (const Error&) {
        // Refused (a value holds a carriage return the file cannot keep): nothing may be left.
        MARL_FUZZ_CHECK(GetFile(second + kCatalogueFileName).empty(), "a refused write left a file");
        return 0;
    }
    std::vector<DatabaseEntry> again;
    std::vector<SearchDbRow> againSearch;
    try {
        ReadDataBases(second, again, againSearch);
    } catch (const Error& e) {
        MARL_FUZZ_CHECK(false, std::string("the catalogue as written does not read: ") + e.what());
    }
    MARL_FUZZ_CHECK(again.size() == rows.size(), "row count changed from " + std::to_string(rows.size()) + " to " +
                                                      std::to_string(again.size()));
    for (std::size_t k = 0; k < rows.size(); ++k) {
        MARL_FUZZ_CHECK(SameStoredValues(rows[k], again[k]),
                        "row " + std::to_string(k) + " changed:\n  " + Describe(rows[k]) + "\n  " + Describe(again[k]));
    }
    return 0;
}
