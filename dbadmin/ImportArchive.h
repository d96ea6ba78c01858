#pragma once
// Reading an archive made by the export (or by the older "v5" program) into the catalogue:
// its databases are appended unchecked, their index files moved into the databases folder.

#include <cstddef>
#include <string>
#include <vector>

#include "core/CatalogueStore.h"
#include "core/DatabaseEntry.h"
#include "dbadmin/ArchiveCallbacks.h"
#include "dbadmin/ZipArchive.h"

namespace marl {

enum class ArchiveFormat {
    None,   // the archive held no "Databases.ini": nothing was added
    V2020,  // UTF-8 catalogue and index files of this program
    V5,     // UTF-16 files of the older format, converted on the way in
};

struct ImportResult {
    ArchiveFormat Format = ArchiveFormat::None;
    std::size_t RowsAdded = 0;
    std::vector<std::string> SkippedEntries;  // entry names refused for leading out of the scratch folder
    std::vector<DatabaseEntry> Rows;          // the catalogue after the import
};

// Imports `archivePath` into the databases folder of `store`. Everything is unpacked and checked
// in `tmpFolder` first: entries with a folder part, an absolute name or ".." are skipped and
// logged, `limits` bound what is written, the catalogue is read, v5 files converted and nested
// ".dbp" archives unpacked (v2020). Then, as one catalogue transaction, each imported database
// gets a RealName no row or file uses yet (its own when free, else a fresh one), the ".prt"
// and ".dbt" files it names are placed under that name — never over an existing file — and the
// rows are appended unchecked, without status. Archive files that no row names are skipped and
// logged. On any failure the files placed so far are removed again, the catalogue is unchanged
// and marl::Error is thrown; `tmpFolder` is emptied on every way out.
// Progress goes 1, 2, (3 to 6 for v5), 7 and back to 0 on success; after an error the caller
// resets it.
ImportResult ImportDatabases(const std::string& archivePath, CatalogueStore& store, const std::string& tmpFolder,
                             const ArchiveCallbacks& callbacks, const ExtractLimits& limits = {});

// The same through a store of `dbFolder`; `rows` and `searchRows` become the catalogue after the
// import (the search list keeps its marks by RealName).
ImportResult ImportDatabases(const std::string& archivePath, const std::string& dbFolder,
                             const std::string& tmpFolder, std::vector<DatabaseEntry>& rows,
                             std::vector<SearchDbRow>& searchRows, const ArchiveCallbacks& callbacks,
                             const ExtractLimits& limits = {});

// The rows of an imported catalogue's lines, numbered from `firstNumber`. Throws marl::Error
// naming `source` and the line for a count or value that is not a whole number, fewer blocks
// than announced, or a RealName that is not a plain file name.
std::vector<DatabaseEntry> ParseImportedCatalogue(const std::vector<std::string>& lines, ArchiveFormat format,
                                                  std::size_t firstNumber, const std::string& source);

}  // namespace marl
