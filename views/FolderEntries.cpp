#include "views/FolderEntries.h"

#include <memory>
#include <optional>

#include "core/Error.h"
#include "core/IndexFiles.h"
#include "core/ProgramFolders.h"
#include "core/Text.h"
#include "views/LineReader.h"
#include "views/TreeOutline.h"

namespace marl {

namespace {

[[noreturn]] void BadLine(const std::string& path, std::size_t lineNumber, std::string_view what) {
    throw Error("Damaged index file " + path + ", line " + std::to_string(lineNumber) + ": " + std::string(what) +
                "; index the database again");
}

// FolderNumber of `folderPath` in the folder file, read only up to its line.
std::optional<std::int64_t> FindFolderNumber(const std::string& prt, std::string_view folderPath) {
    LineReader reader(prt);
    std::string_view line;
    while (reader.Next(line)) {
        FolderLineView folder;
        if (!SplitFolderLine(line, folder)) BadLine(prt, reader.LineNumber(), "not a folder line");
        if (folder.Path == folderPath) return folder.FolderNumber;
    }
    return std::nullopt;
}

ResultRecord MakeRow(const std::string& dbt, std::size_t lineNumber, std::string_view line, std::int64_t index,
                     const std::shared_ptr<const std::string>& folder,
                     const std::shared_ptr<const std::string>& database) {
    FileLineView entry;
    if (!SplitFileLine(line, entry)) BadLine(dbt, lineNumber, "missing fields");
    if (entry.Type.size() != 1) BadLine(dbt, lineNumber, "type letter \"" + std::string(entry.Type) + "\"");
    std::optional<std::int64_t> size = ParseInt64(entry.Size);
    if (!size) BadLine(dbt, lineNumber, "size \"" + std::string(entry.Size) + "\"");
    std::optional<std::int64_t> time = ParseInt64(entry.Time);
    if (!time) BadLine(dbt, lineNumber, "time \"" + std::string(entry.Time) + "\"");
    ResultRecord row;
    row.Name = std::string(entry.Name);
    row.Folder = folder;
    row.Database = database;
    row.Size = *size;
    row.Modified = *time;
    row.Index = index;
    row.TypeLetter = entry.Type.front();
    return row;
}

}  // namespace

ResultList ReadFolderEntries(const std::string& databasesFolder, std::string_view realName, std::string_view folderPath,
                             std::string_view databaseTitle) {
    ResultList list;
    if (DatabaseBeingWritten(realName)) return list;
    const std::string base = WithTrailingSlash(databasesFolder) + Trim(realName);
    if (!FileExists(base + ".prt") || !FileExists(base + ".dbt")) return list;
    // The folder file that belongs to the entry file: after an interrupted run it may still
    // wait under its temporary name.
    const IndexPair pair = OpenIndexPair(WithTrailingSlash(databasesFolder), Trim(realName));
    const std::string& prt = pair.FolderPath;
    const std::string& dbt = pair.EntryPath;

    std::optional<std::int64_t> target = FindFolderNumber(prt, folderPath);
    if (!target) return list;

    auto folder = std::make_shared<const std::string>(folderPath);
    auto database = std::make_shared<const std::string>(databaseTitle);
    LineReader reader(dbt);
    std::string_view line;
    if (!reader.Next(line)) return list;  // the header line
    // Entry lines are grouped by folder in ascending FolderNumber order, so the first line of a
    // later folder ends the block.
    while (reader.Next(line)) {
        FolderLineView entry;  // only the FolderNumber matters until the block is reached
        if (!SplitFolderLine(line, entry)) BadLine(dbt, reader.LineNumber(), "no folder number");
        if (entry.FolderNumber > *target) break;
        if (entry.FolderNumber < *target) continue;
        auto index = static_cast<std::int64_t>(list.Rows.size());
        list.Rows.push_back(MakeRow(dbt, reader.LineNumber(), line, index, folder, database));
    }
    list.Sort(ResultField::Extension, true);
    return list;
}

}  // namespace marl
