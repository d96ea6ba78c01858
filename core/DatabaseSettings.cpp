/*
 * Reads and writes the per-database settings file. Each non-comment line is split on "[///]" into
 * RealName, key and values. Known keys fill the typed fields of that RealName's entry, and any
 * other line is kept as it was. Formatting writes the header, then, for each RealName in map
 * order, its IndexOnConnect line, its Folder lines and its kept lines. Writing drops empty entries
 * first and deletes the file when none remain.
 */
#include "core/DatabaseSettings.h"

#include <unistd.h>

#include <cerrno>

#include "core/Error.h"
#include "core/Text.h"

namespace marl {

namespace {

constexpr std::string_view kSeparator = "[///]";
constexpr std::string_view kHeader = ";Marlfind database settings: RealName[///]key[///]values";

// Always yields at least one field, and a trailing separator gives an empty last field: "a[///]"
// splits into "a" and "".
std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    while (true) {
        const std::size_t at = line.find(kSeparator);
        fields.push_back(line.substr(0, at));
        if (at == std::string_view::npos) break;
        line.remove_prefix(at + kSeparator.size());
    }
    return fields;
}

std::string JoinFields(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += kSeparator;
        line += fields[i];
    }
    return line;
}

}  // namespace

DatabaseSettingsMap ParseDatabaseSettings(std::string_view text) {
    DatabaseSettingsMap settings;
    for (const std::string& line : SplitLines(text)) {
        if (line.empty() || line[0] == ';') continue;
        const std::vector<std::string_view> fields = SplitFields(line);
        // Lines without a separator or with an empty RealName are skipped, so the next write loses
        // them.
        if (fields.size() < 2 || fields[0].empty()) continue;
        DatabaseSettings& entry = settings[std::string(fields[0])];
        // A known key with the wrong field count, such as IndexOnConnect with four fields, falls
        // through to OtherLines and is written back unchanged. Any value other than "1" reads as
        // false.
        if (fields[1] == "IndexOnConnect" && fields.size() == 3) {
            entry.IndexOnConnect = fields[2] == "1";
        } else if (fields[1] == "Folder" && fields.size() == 7) {
            entry.Folders.push_back(
                {std::string(fields[2]),
                 {std::string(fields[3]), std::string(fields[4]), std::string(fields[5]), std::string(fields[6])}});
        } else {
            entry.OtherLines.push_back(line);
        }
    }
    return settings;
}

std::string FormatDatabaseSettings(const DatabaseSettingsMap& settings) {
    std::string text = std::string(kHeader) + "\n";
    for (const auto& [realName, entry] : settings) {
        // False is stored as no line at all, so an IndexOnConnect line read as "0" disappears on
        // rewrite.
        if (entry.IndexOnConnect) text += JoinFields({realName, "IndexOnConnect", "1"}) + "\n";
        for (const FolderDiskRecord& record : entry.Folders) {
            const FolderDisk& d = record.Disk;
            text += JoinFields({realName, "Folder", record.Folder, d.Uuid, d.Label, d.MountPoint, d.Root}) + "\n";
        }
        for (const std::string& line : entry.OtherLines) text += line + "\n";
    }
    return text;
}

DatabaseSettingsMap ReadDatabaseSettings(const std::string& dbFolder) {
    const std::string path = dbFolder + kDatabaseSettingsFileName;
    if (!FileExists(path)) return {};
    return ParseDatabaseSettings(ReadFileBytes(path));
}

void WriteDatabaseSettings(const std::string& dbFolder, const DatabaseSettingsMap& settings) {
    const std::string path = dbFolder + kDatabaseSettingsFileName;
    DatabaseSettingsMap kept;
    for (const auto& [realName, entry] : settings)
        if (!entry.Empty()) kept.emplace(realName, entry);
    // Deleting a file that is already gone counts as done.
    if (kept.empty()) {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            throw Error("Cannot delete \"" + path + "\": " + ErrnoText(errno));
        return;
    }
    WriteFileAtomic(path, FormatDatabaseSettings(kept));
}

}  // namespace marl
