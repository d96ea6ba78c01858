#pragma once
// Reading an archive made by the export (or by the older "v5" program) into the catalogue:
// its databases are appended unchecked, their index files moved into the databases folder.

#include <cstddef>
#include <string>
#include <vector>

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
};

// Imports `archivePath`: extracts it into `tmpFolder` (entries with a folder part, an absolute
// name or ".." are skipped and logged, and `limits` bound what is written), reads its catalogue,
// converts v5 files, unpacks nested ".dbp" archives (v2020), moves the ".prt" and ".dbt" files
// into `dbFolder` (replacing same-named ones), appends the databases to `rows` (unchecked, no
// status, numbered after the existing rows) and writes the catalogue with `searchRows`.
// An archive that cannot be read, a malformed catalogue or a RealName that is not a plain file
// name throws marl::Error before any row is added; `tmpFolder` is emptied on every path out.
// Progress goes 1, 2, (3 to 6 for v5), 7 and back to 0 on success; after an error the caller
// resets it.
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
