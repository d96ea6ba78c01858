#pragma once
// Which file system holds each included folder of a database, as the text stored in the
// catalogue's ID field: one "<UUID>" or "<null>" group per included folder.

#include <string>
#include <string_view>
#include <vector>

namespace marl {

// Mounted file systems that have a UUID, in the order the system lists them. Each entry is
// "<mount point>[///]<UUID>"; both parts are non-empty.
using MountTable = std::vector<std::string>;

// Builds the table from the lines `lsblk -f -o UUID,MOUNTPOINT` printed (header first). The
// UUID is the text before the column of the header's "MOUNTPOINT", the mount point the text
// from that column on, both trimmed; lines lacking either drop out. No header, or a header
// without "MOUNTPOINT", gives an empty table.
MountTable ParseMountTable(const std::vector<std::string>& lsblkLines);

// Runs `lsblk -f -o UUID,MOUNTPOINT` (found through PATH, no shell) and parses its output.
// A missing or failing lsblk gives an empty table; this never throws.
MountTable ReadMountTable();

// The mount point the identity of one trimmed folder line is looked up under: the
// "/media/<user>/<label>" prefix for removable disks, the line itself when the table lists
// it as a mount point, "/" for any other absolute path and "<null>" for a relative one.
std::string MountPointOf(std::string_view folderLine, const MountTable& table);

// One group per non-empty folder line, in order: "<" + UUID + ">" of the first table entry
// whose mount point equals the folder's (ASCII case ignored), else "<null>".
std::string BuildDiskID(const std::vector<std::string>& folderLines, const MountTable& table);
// The same over a freshly read table.
std::string BuildDiskID(const std::vector<std::string>& folderLines);

// Runs `args[0]` (found through PATH, no shell) with the other words as its arguments and
// returns its standard output; empty when it cannot be started or does not exit with 0.
std::string CaptureProgramOutput(const std::vector<std::string>& args);

}  // namespace marl
