#pragma once
// Settings of each database that the catalogue file has no place for, kept beside it in
// "DatabaseSettings.ini" and keyed by RealName, so that Databases.ini stays as it always was
// and programs that do not know this file simply never read it.
//
// One value per line: RealName, key and values, separated by "[///]":
//   <RealName>[///]IndexOnConnect[///]1
//   <RealName>[///]Folder[///]<included folder>[///]<UUID>[///]<label>[///]<mount point>[///]<root>
// Lines starting with ";" are comments; lines of keys this program does not know are kept.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace marl {

inline constexpr const char* kDatabaseSettingsFileName = "DatabaseSettings.ini";

// Where a folder lies: on which disk, mounted where, as which folder of the file system.
struct FolderDisk {
    std::string Uuid;  // empty: no identity (a network share, a memory file system)
    std::string Label;
    std::string MountPoint;  // where the disk was mounted when this was learnt
    std::string Root = "/";  // the folder of the file system that was shown at MountPoint

    bool operator==(const FolderDisk&) const = default;
};

// The disk an included folder was last seen on.
struct FolderDiskRecord {
    std::string Folder;  // as the catalogue's Include holds it
    FolderDisk Disk;

    bool operator==(const FolderDiskRecord&) const = default;
};

struct DatabaseSettings {
    bool IndexOnConnect = false;  // index the database when its disk is connected
    std::vector<FolderDiskRecord> Folders;
    std::vector<std::string> OtherLines;  // lines of unknown keys, kept as they were

    bool Empty() const { return !IndexOnConnect && Folders.empty() && OtherLines.empty(); }
    bool operator==(const DatabaseSettings&) const = default;
};

// RealName → settings.
using DatabaseSettingsMap = std::map<std::string, DatabaseSettings>;

DatabaseSettingsMap ParseDatabaseSettings(std::string_view text);
std::string FormatDatabaseSettings(const DatabaseSettingsMap& settings);

// The file of `dbFolder` (ending with "/"); a missing file gives an empty map. Throws
// marl::Error when it exists but cannot be read.
DatabaseSettingsMap ReadDatabaseSettings(const std::string& dbFolder);
// Replaces the file atomically; entries without a setting are left out, and a map without any
// removes the file. Callers hold the catalogue lock (CatalogueStore does).
void WriteDatabaseSettings(const std::string& dbFolder, const DatabaseSettingsMap& settings);

}  // namespace marl
