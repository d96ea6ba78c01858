#pragma once
// The catalogue file Databases.ini: a positional text file, a 16-line block per database.

#include <string>
#include <vector>

#include "core/DatabaseEntry.h"

namespace marl {

inline constexpr const char* kCatalogueFileName = "Databases.ini";
inline constexpr const char* kFileHeader = ";Databases - NOT EDIT - v.2020";
inline constexpr const char* kFieldSeparator = "[///]";

// Empties both lists and loads them from <dbFolder>Databases.ini (dbFolder ends with "/").
// A missing file leaves both empty. A malformed file throws marl::Error naming the file
// and the line; the rows read before the fault stay in the lists.
void ReadDataBases(const std::string& dbFolder, std::vector<DatabaseEntry>& rows,
                   std::vector<SearchDbRow>& searchRows);

// Writes every row in the given order, replacing the file atomically (the folder is
// created when missing), and rebuilds the search list keeping its check marks by RealName.
void WriteDataBases(const std::string& dbFolder, const std::vector<DatabaseEntry>& rows,
                    std::vector<SearchDbRow>& searchRows);

// Creates the databases folder (one level) unless it exists; throws marl::Error naming it.
void MakeDatabasesFolder(const std::string& dbFolder);

// Rebuilds the search list from the rows (TotalItems above 0), keeping the marks of rows
// already there by RealName; new rows are checked.
void RebuildSearchRows(const std::vector<DatabaseEntry>& rows, std::vector<SearchDbRow>& searchRows);

// Fills the derived display fields (IncludeText, ItemsText, SizeText, LastUpdateText,
// ScheduledText from TypeSheduled) from the raw values, in the current language and locale.
void RefreshDisplayFields(DatabaseEntry& row);

}  // namespace marl
