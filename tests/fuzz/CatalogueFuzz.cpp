// The catalogue reader over any bytes as Databases.ini, alone and through the store the window
// and the companion use. A file that reads must write back and read again to the same stored
// values; a malformed one must end in marl::Error, stay as it is with a copy kept beside it, and
// never be written back.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core/Catalogue.h"
#include "core/CatalogueStore.h"
#include "core/Error.h"
#include "core/Format.h"
#include "settings/UiText.h"

namespace marl::fuzz {
namespace {

// Builds the form of a row used in failure messages. Each field from 0 up to kFieldCount is passed
// through Shown and put in brackets, and the Active flag is added at the end.
std::string Describe(const DatabaseEntry& row) {
    std::string out;
    for (int k = 0; k < DatabaseEntry::kFieldCount; ++k) out += "[" + Shown(row.Field(k)) + "]";
    return out + (row.Active ? " active" : " inactive");
}

// The scheduled flag as the file keeps it: anything but "1" is written as "False".
bool Scheduled(const DatabaseEntry& row) {
    // Only the flag is compared, so values such as "0", "" and "x" count as the same unscheduled
    // state. They compare equal after a round trip even though the text differs.
    return row.TypeSheduled == "1";
}

// Every value the file stores.
bool SameStoredValues(const DatabaseEntry& a, const DatabaseEntry& b) {
    // Number is left out because the reader assigns it; TypeSheduled is compared only through
    // Scheduled.
    return a.Active == b.Active && a.NameDatabase == b.NameDatabase && a.Include == b.Include &&
           a.Exclude == b.Exclude && a.TotalItems == b.TotalItems && a.SizeDatabase == b.SizeDatabase &&
           a.TimeIndex == b.TimeIndex && a.LastUpdate == b.LastUpdate && Scheduled(a) == Scheduled(b) &&
           a.Every == b.Every && a.TimeEvery == b.TimeEvery && a.StartDate == b.StartDate &&
           a.StartTime == b.StartTime && a.RealName == b.RealName && a.ID == b.ID;
}

// Search rows must follow, in order, the rows whose TotalItems parses as a positive number, one
// each; k walks the search list alongside them.
void CheckSearchRows(const std::vector<DatabaseEntry>& rows, const std::vector<SearchDbRow>& search) {
    std::size_t k = 0;
    for (const DatabaseEntry& row : rows) {
        const auto items = ParseInt64(row.TotalItems);
        // Rows with TotalItems such as "0", "-3" or "abc" get no search row, so they do not
        // advance k.
        if (!items || *items <= 0) continue;
        MARL_FUZZ_CHECK(k < search.size(), "a row with items has no search row: " + Describe(row));
        MARL_FUZZ_CHECK(search[k].NameRealHide == row.RealName && search[k].Name == row.NameDatabase,
                        "search row " + std::to_string(k) + " is not the row " + Describe(row));
        ++k;
    }
    // Any search rows left over after the walk have no matching row.
    MARL_FUZZ_CHECK(k == search.size(), "more search rows than rows with items");
}

// Accepts any file whose name has the damaged-copy prefix and whose bytes equal the input,
// whatever follows the prefix.
bool HasCopyOf(const std::string& folder, std::string_view bytes) {
    const std::string prefix = std::string(kCatalogueFileName) + ".damaged-";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) && GetFile(entry.path().string()) == bytes) return true;
    }
    return false;
}

// The store over the same file: it must agree with ReadDataBases, and a file that does not read
// is never replaced.
void CheckStore(const std::string& folder, std::string_view bytes, bool readable,
                const std::vector<DatabaseEntry>& rows) {
    // Callers pass folders ending in "/", so plain concatenation gives the file path.
    const std::string path = folder + kCatalogueFileName;
    CatalogueStore store(folder);
    std::vector<DatabaseEntry> loaded;
    std::vector<SearchDbRow> search;
    bool failed = false;
    try {
        store.Load(loaded, search);
    } catch (const Error&) {
        failed = true;
    }
    // The store must fail exactly when ReadDataBases failed on the same bytes, in either
    // direction.
    MARL_FUZZ_CHECK(failed == !readable,
                    failed ? "the store refused a catalogue that reads" : "the store read a damaged catalogue");
    if (failed) {
        MARL_FUZZ_CHECK(store.Damaged(), "a failed load left the store undamaged");
        MARL_FUZZ_CHECK(GetFile(path) == bytes, "loading changed a damaged catalogue");
        MARL_FUZZ_CHECK(HasCopyOf(folder, bytes), "no copy of the damaged catalogue was kept");
        // Starts true so that only a thrown Error counts as a refusal; a Save that returns
        // normally on a damaged store fails the check below.
        bool saved = true;
        try {
            store.Save(loaded);
        } catch (const Error&) {
            saved = false;
        }
        MARL_FUZZ_CHECK(!saved && GetFile(path) == bytes, "a damaged catalogue was written over");
        return;
    }
    // On a readable file the store must return the reader's rows one for one.
    MARL_FUZZ_CHECK(loaded.size() == rows.size(), "the store read another number of rows");
    for (std::size_t k = 0; k < rows.size(); ++k) {
        MARL_FUZZ_CHECK(SameStoredValues(rows[k], loaded[k]), "the store read row " + std::to_string(k) + " otherwise");
    }
    std::vector<DatabaseEntry> saved;
    try {
        // Saving the loaded rows unchanged may be refused, but then the file bytes must stay as
        // they were.
        saved = store.Save(loaded);
    } catch (const Error&) {
        MARL_FUZZ_CHECK(GetFile(path) == bytes, "a refused save changed the catalogue");
        return;
    }
    // The rows Save returns must keep every stored value of the rows as first read.
    MARL_FUZZ_CHECK(saved.size() == rows.size(), "saving unchanged rows changed their number");
    for (std::size_t k = 0; k < rows.size(); ++k) {
        MARL_FUZZ_CHECK(SameStoredValues(rows[k], saved[k]), "saving changed row " + std::to_string(k));
    }
}

}  // namespace
}  // namespace marl::fuzz

// Fixes the language and a default LocaleFormats once per process, before any input is run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    marl::ResetLang();
    marl::SetCurrentLocale(marl::LocaleFormats{});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace marl;
    using namespace marl::fuzz;
    // The input goes into "read/" and the written-back copy into "written/". FreshFolder empties
    // both for every input, so nothing from an earlier input remains.
    const std::string first = ScratchFolder() + "read/";
    const std::string second = ScratchFolder() + "written/";
    FreshFolder(first);
    FreshFolder(second);
    PutFile(first + kCatalogueFileName, AsView(data, size));

    std::vector<DatabaseEntry> rows;
    std::vector<SearchDbRow> search;
    bool readable = true;
    try {
        ReadDataBases(first, rows, search);
    } catch (const Error&) {
        readable = false;
    }
    // The store is checked before the early return, so unreadable inputs still exercise its
    // damaged-file path.
    CheckStore(first, AsView(data, size), readable, rows);
    if (!readable) return 0;
    CheckSearchRows(rows, search);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        // The reader numbers rows from 1 in file order, e.g. the third row carries "3".
        MARL_FUZZ_CHECK(rows[k].Number == std::to_string(k + 1), "row numbers run from 1: " + Describe(rows[k]));
    }

    std::vector<SearchDbRow> writtenSearch;
    try {
        // The rows are written into the second folder, so the re-read sees only what
        // WriteDataBases produced.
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
        // The check aborts the run, so the code below runs only when the written file read back.
        MARL_FUZZ_CHECK(false, std::string("the catalogue as written does not read: ") + e.what());
    }
    // Compared through SameStoredValues, so only stored values must survive, not Number or the
    // exact scheduled text.
    MARL_FUZZ_CHECK(again.size() == rows.size(),
                    "row count changed from " + std::to_string(rows.size()) + " to " + std::to_string(again.size()));
    for (std::size_t k = 0; k < rows.size(); ++k) {
        MARL_FUZZ_CHECK(SameStoredValues(rows[k], again[k]),
                        "row " + std::to_string(k) + " changed:\n  " + Describe(rows[k]) + "\n  " + Describe(again[k]));
    }
    return 0;
}
