#include "dbadmin/ExportArchive.h"

#include <sys/stat.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>

#include "core/Catalogue.h"
#include "core/Error.h"
#include "core/IndexFiles.h"
#include "core/Text.h"
#include "dbadmin/RealName.h"
#include "core/DatabaseSettings.h"
#include "dbadmin/ZipArchive.h"
#include "settings/UiText.h"

namespace marl {

namespace {

std::string CanonicalFolderOf(const std::string& path) {
    auto slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    char buf[PATH_MAX];
    if (::realpath(folder.c_str(), buf) == nullptr) return {};
    return buf;
}

// True when `folder` (canonical, no final "/") is `container` or lies below it.
bool IsInside(const std::string& folder, const std::string& container) {
    if (folder.empty() || container.empty()) return false;
    if (container == "/") return true;
    return folder == container || (folder.size() > container.size() && folder.compare(0, container.size(), container) == 0 &&
                                   folder[container.size()] == '/');
}

std::string Canonical(const std::string& folder) {
    char buf[PATH_MAX];
    return ::realpath(folder.c_str(), buf) != nullptr ? std::string(buf) : std::string();
}

// The archive must not replace a file the program keeps (the catalogue, an index file, the
// marker) nor land in the scratch folder, which is emptied after every export.
void RefuseOutputInside(const std::string& outputFile, const std::string& dbFolder, const std::string& tmpFolder) {
    const std::string outFolder = CanonicalFolderOf(outputFile);
    if (IsInside(outFolder, Canonical(dbFolder)))
        throw Error("Cannot export to \"" + outputFile + "\": that is inside the databases folder \"" + dbFolder +
                    "\", whose files the program keeps; choose another folder");
    if (IsInside(outFolder, Canonical(tmpFolder)))
        throw Error("Cannot export to \"" + outputFile + "\": that folder is the scratch folder, emptied after " +
                    "every export; choose another folder");
}

void RefuseUnsafeNames(const std::vector<DatabaseEntry>& rows) {
    for (const DatabaseEntry& row : rows) {
        if (!IsPlainRealName(row.RealName))
            throw Error("Cannot export the database \"" + row.NameDatabase + "\": its RealName \"" + row.RealName +
                        "\" is not a plain file name");
    }
}

// The files to pack for a database, with the extension each is packed under. A database never
// indexed has none, and a file that is missing is skipped. When both exist they are taken as
// the pair that belongs together (after an interrupted run the folder file may still wait under
// another name); a pair that cannot be trusted refuses the export with its error.
std::vector<std::pair<std::string, const char*>> SourceFiles(const std::string& dbFolder, const std::string& realName) {
    const std::string prt = dbFolder + realName + ".prt";
    const std::string dbt = dbFolder + realName + ".dbt";
    struct stat entry {};
    const bool haveEntry = ::lstat(dbt.c_str(), &entry) == 0;
    const bool haveFolder =
        FileExists(prt) ||
        (haveEntry && FileExists(dbFolder + WaitingFolderFileName(realName, entry)));
    std::vector<std::pair<std::string, const char*>> files;
    if (haveEntry && haveFolder) {
        const IndexPair pair = OpenIndexPair(dbFolder, realName);
        files.emplace_back(pair.FolderPath, ".prt");
        files.emplace_back(pair.EntryPath, ".dbt");
    } else if (haveFolder) {
        files.emplace_back(prt, ".prt");
    } else if (haveEntry) {
        files.emplace_back(dbt, ".dbt");
    }
    return files;
}

// Copies the rows' index files into the scratch folder and returns the catalogue rows
// to pack (every one unchecked) along with the names of the files copied.
std::vector<DatabaseEntry> StageIndexFiles(const std::vector<DatabaseEntry>& rows, const std::string& dbFolder,
                                           const std::string& tmpFolder, std::set<std::string>& staged,
                                           const PumpFn& pump) {
    std::vector<DatabaseEntry> blocks;
    blocks.reserve(rows.size());
    for (const DatabaseEntry& row : rows) {
        blocks.push_back(row);
        blocks.back().Active = false;
        for (const auto& [source, ext] : SourceFiles(dbFolder, row.RealName)) {
            const std::string name = row.RealName + ext;
            CopyFileReplacing(source, tmpFolder + name, pump);
            staged.insert(name);
        }
    }
    return blocks;
}

// The per-database settings of the exported rows travel along, so that an import elsewhere still
// knows their disks; true when there were any.
bool StageDatabaseSettings(const std::vector<DatabaseEntry>& rows, const std::string& dbFolder,
                           const std::string& tmpFolder) {
    const DatabaseSettingsMap all = ReadDatabaseSettings(dbFolder);
    DatabaseSettingsMap chosen;
    for (const DatabaseEntry& row : rows) {
        auto found = all.find(row.RealName);
        if (found != all.end() && !found->second.Empty()) chosen.insert(*found);
    }
    if (chosen.empty()) return false;
    WriteDatabaseSettings(tmpFolder, chosen);
    return true;
}

}  // namespace

std::string ExportWorkName(const std::string& outputFile) {
    auto slash = outputFile.rfind('/');
    std::string base = slash == std::string::npos ? outputFile : outputFile.substr(slash + 1);
    auto dot = base.rfind('.');
    if (dot != std::string::npos) base.erase(dot);
    return base + ".zip";
}

void ExportDatabases(const std::vector<DatabaseEntry>& rows, const std::string& dbFolder, const std::string& tmpFolder,
                     const std::string& outputFile, const ArchiveCallbacks& callbacks) {
    RefuseUnsafeNames(rows);
    RefuseOutputInside(outputFile, dbFolder, tmpFolder);
    try {
        PrepareTmpFolder(tmpFolder);
        RefuseOutputInside(outputFile, dbFolder, tmpFolder);
        callbacks.LogLine(UiText("vCap4340"));
        std::set<std::string> staged;
        std::vector<DatabaseEntry> blocks = StageIndexFiles(rows, dbFolder, tmpFolder, staged, callbacks.Pump);
        callbacks.LogLine(UiText("vCap4450"));
        std::vector<SearchDbRow> unusedSearchRows;
        WriteDataBases(tmpFolder, blocks, unusedSearchRows);
        staged.insert(kCatalogueFileName);
        if (StageDatabaseSettings(rows, dbFolder, tmpFolder)) staged.insert(kDatabaseSettingsFileName);

        std::vector<std::pair<std::string, std::string>> entries;
        for (const std::string& name : ListFiles(tmpFolder)) {
            if (staged.count(name) != 0) entries.emplace_back(tmpFolder + name, name);
        }
        const std::string archive = tmpFolder + ExportWorkName(outputFile);
        WriteZipArchive(archive, entries, callbacks.Pump);
        CopyFileAtomic(archive, outputFile, callbacks.Pump);
    } catch (...) {
        EmptyTmpFolder(tmpFolder);
        throw;
    }
    EmptyTmpFolder(tmpFolder);
    callbacks.LogLine("");
    callbacks.LogLine(UiText("vCap4440"));
}

}  // namespace marl
