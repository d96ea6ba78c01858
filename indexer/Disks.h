#pragma once
// The file systems the system knows of now and where each is mounted: block devices with
// their UUID and label (from `lsblk`), joined with the mounts of /proc/self/mountinfo. A disk
// may be mounted at several places (bind mounts, or a second mount of the same device), and a
// mount may show only a sub-folder of the file system (its root).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/DatabaseSettings.h"

namespace marl {

// One line of /proc/self/mountinfo.
struct MountEntry {
    std::string Device;      // "major:minor" of the mounted file system
    std::string Root;        // the folder of the file system shown at MountPoint ("/": all of it)
    std::string MountPoint;  // absolute path, octal escapes undone
    std::string FsType;
    std::string Source;  // e.g. "/dev/sdb1", "server:/export", "tmpfs"
};

// Parses mountinfo text; lines with fewer fields than the format has are skipped.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

// One device line of `lsblk -P -o PATH,MAJ:MIN,UUID,LABEL,FSTYPE`.
struct BlockDevice {
    std::string Path;    // "/dev/sdb1"
    std::string Device;  // "major:minor"
    std::string Uuid;    // empty when the device holds no file system with one
    std::string Label;
    std::string FsType;
};

// Parses `lsblk -P` lines of KEY="value" pairs (\xHH escapes undone); keys other than PATH,
// MAJ:MIN (or MAJ_MIN), UUID, LABEL and FSTYPE are ignored.
std::vector<BlockDevice> ParseLsblkPairs(std::string_view text);

// A file system with a UUID and its mounts now (none: not connected).
struct Disk {
    std::string Uuid;
    std::string Label;
    std::string Device;  // "major:minor"
    std::string Path;    // "/dev/sdb1"
    std::vector<MountEntry> Mounts;

    bool Connected() const { return !Mounts.empty(); }
};

// The disks and mounts at one moment.
struct DiskSnapshot {
    std::vector<Disk> Disks;
    std::vector<MountEntry> Mounts;

    const Disk* ByUuid(std::string_view uuid) const;
    // The mount that holds the absolute `path` (lexically: the longest mount point above it).
    const MountEntry* MountHolding(std::string_view path) const;
    // The disk mounted by `mount`, when it has a UUID.
    const Disk* DiskOf(const MountEntry& mount) const;
};

// Joins devices and mounts: a mount belongs to the device with its major:minor, or whose path
// is the mount's source (file systems such as btrfs report an anonymous major:minor).
DiskSnapshot CombineDisks(const std::vector<BlockDevice>& devices, const std::vector<MountEntry>& mounts);

// Reads the system's disks now: `lsblk` and /proc/self/mountinfo. Where lsblk knows no UUID of
// a mounted device (no device database, as in containers) `blkid` is asked for it. Never throws;
// a missing lsblk gives a snapshot without disks.
DiskSnapshot ReadDiskSnapshot();

// The disk of an existing absolute folder now (links resolved); empty when it does not exist.
std::optional<FolderDisk> IdentifyFolder(const std::string& folder, const DiskSnapshot& snapshot);

// Path helpers on absolute paths: the path without trailing "/" ("/" stays), whether `path`
// is `base` or lies below it, and `base` followed by `tail` ("" or starting with "/").
std::string WithoutTrailingSlash(std::string_view path);
bool PathIsUnder(std::string_view path, std::string_view base);
std::string JoinPath(std::string_view base, std::string_view tail);

}  // namespace marl
