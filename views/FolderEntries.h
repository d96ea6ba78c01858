#pragma once
// The file list of the database tree browser: the entries of one folder, read from a
// database's index files without reading further than that folder's block.

#include <string>
#include <string_view>

#include "search/ResultRecord.h"

namespace marl {

// The rows of folder `folderPath` (compared byte for byte with the paths of <realName>.prt)
// in database `realName` of `databasesFolder`: each entry of the folder's block in
// <realName>.dbt as a ResultRecord with Index = its 0-based place in the block, Folder =
// folderPath and Database = `databaseTitle`, sorted by Extension ascending.
// Empty when either index file is missing, the folder is not in the folder file, or an index
// run is writing the database. Reading stops at the first line of a later folder.
// Throws marl::Error naming the file and line for a line that is not a valid index line.
ResultList ReadFolderEntries(const std::string& databasesFolder, std::string_view realName, std::string_view folderPath,
                             std::string_view databaseTitle);

}  // namespace marl
