#include "dbadmin/ExportArchive.h"

#include <climits>
#include <cstdlib>
#include <set>
#include <utility>

#include "core/Catalogue.h"
#include "core/Error.h"
#include "core/Text.h"
#include "dbadmin/RealName.h"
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

// Emptying the scratch folder at the end would take the output with it.
void RefuseOutputInside(const std::string& outputFile, const std::string& tmpFolder) {
    std::string outFolder = CanonicalFolderOf(outputFile);
    char buf[PATH_MAX];
    if (!outFolder.empty() && ::realpath(tmpFolder.c_str(), buf) != nullptr && outFolder == buf)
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
        for (const char* ext : {".prt", ".dbt"}) {
            const std::string name = row.RealName + ext;
            if (!FileExists(dbFolder + name)) continue;  // a database never indexed has none
            CopyFileReplacing(dbFolder + name, tmpFolder + name, pump);
            staged.insert(name);
        }
    }
    return blocks;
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
    EmptyTmpFolder(tmpFolder);
    try {
        EnsureFolder(tmpFolder);
        RefuseOutputInside(outputFile, tmpFolder);
        callbacks.LogLine(UiText("vCap4340"));
        std::set<std::string> staged;
        std::vector<DatabaseEntry> blocks = StageIndexFiles(rows, dbFolder, tmpFolder, staged, callbacks.Pump);
        callbacks.LogLine(UiText("vCap4450"));
        std::vector<SearchDbRow> unusedSearchRows;
        WriteDataBases(tmpFolder, blocks, unusedSearchRows);
        staged.insert(kCatalogueFileName);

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
