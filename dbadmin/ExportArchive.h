#pragma once
// Packing chosen databases, with their index files, into one archive that the import reads.

#include <string>
#include <vector>

#include "core/DatabaseEntry.h"
#include "dbadmin/ArchiveCallbacks.h"

namespace marl {

// The archive's working name inside the scratch folder: the file name of `outputFile` without
// its folder and its last extension, followed by ".zip" ("/x/backup.exp" → "backup.zip").
std::string ExportWorkName(const std::string& outputFile);

// Writes to `outputFile` an archive holding "Databases.ini" (the catalogue of `rows`, in the given
// order, every row unchecked) and the ".prt" and ".dbt" files of each row found in `dbFolder`
// (a missing one is skipped). The archive is made in `tmpFolder`, copied over `outputFile` and
// `tmpFolder` emptied. Logs "Read Databases ...", "Compress Databases ...", "" and "Successful!".
// A failure throws marl::Error; `tmpFolder` is then emptied and `outputFile` left as it was.
// A row whose RealName is not a plain file-name stem is refused before anything is written.
void ExportDatabases(const std::vector<DatabaseEntry>& rows, const std::string& dbFolder, const std::string& tmpFolder,
                     const std::string& outputFile, const ArchiveCallbacks& callbacks);

}  // namespace marl
