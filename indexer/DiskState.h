#pragma once
// Whether the disks of a database are connected now, and where its recorded paths are now.
// A database remembers, per included folder, the disk it lay on: the catalogue's ID group
// (its UUID) and, more precisely, the record of the per-database settings (UUID, label,
// mount point and file-system folder as last seen). A disk that comes back mounted elsewhere
// is found by its UUID, and a recorded path is mapped onto its current mount point.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/DatabaseEntry.h"
#include "core/DatabaseSettings.h"
#include "indexer/Disks.h"

namespace marl {

enum class DiskState {
    Connected,     // every included folder's disk is mounted
    Partly,        // some are, some are not
    NotConnected,  // none is
    Unknown,       // no folder has a recorded disk: the folders' existence is all that is known
};

// Short English name of a state, as the companion prints it: "connected", "partly",
// "not connected", "unknown".
const char* DiskStateName(DiskState state);

struct FolderState {
    std::string Folder;    // the included folder, without a trailing "/"
    FolderDisk Recorded;   // Recorded.Uuid empty: the folder has no known disk
    bool Present = false;  // its disk is mounted (no known disk: the folder exists)
    std::string Current;   // where the folder is now, when Present
};

struct DatabaseDisks {
    DiskState State = DiskState::Unknown;
    std::vector<FolderState> Folders;

    // Its folders can be read now: Connected, or Unknown with every folder there.
    bool Reachable() const;
    // Reachable, and every disk mounted where it was when recorded, so that an index run over
    // the recorded folders reads the disk (and not an empty mount point it left behind).
    bool InPlace() const;
    // "LABEL (UUID)" of each recorded disk once, in folder order (only the absent ones when
    // `absentOnly`); a disk without a known label is named by its UUID alone.
    std::vector<std::string> DiskNames(bool absentOnly = false) const;
};

// The included folders of a catalogue Include text (split at "[///]", trimmed, empty ones left out).
std::vector<std::string> IncludedFolders(std::string_view include);

// The disks an ID text records for the folders, one per folder in order: the group's UUID
// ("<null>", the import's "<0000-0000>" and missing groups: none). The mount point follows the
// rule the groups were made by: "/media/<user>/<label>" for folders there (the label being that
// last component), "/" when the disk is the one mounted at "/" now, else the folder itself.
std::vector<FolderDisk> DisksFromId(const std::vector<std::string>& folders, std::string_view id,
                                    const DiskSnapshot& now);

// The disk of each folder: its record in `records` (same folder, trailing "/" ignored), else
// what the ID gives.
std::vector<FolderDisk> RecordedDisks(const std::vector<std::string>& folders, std::string_view id,
                                      const std::vector<FolderDiskRecord>& records, const DiskSnapshot& now);

using ExistsFn = std::function<bool(const std::string& path)>;

// The state of a database with these folders and recorded disks (one per folder) now.
DatabaseDisks EvaluateDatabase(const std::vector<std::string>& folders, const std::vector<FolderDisk>& recorded,
                               const DiskSnapshot& now, const ExistsFn& exists);

// The same for a catalogue row and its settings (none: nullptr).
DatabaseDisks EvaluateRow(const DatabaseEntry& row, const DatabaseSettings* settings, const DiskSnapshot& now,
                          const ExistsFn& exists);
// Exists for the evaluations above: the path is an existing folder (links followed).
bool FolderExistsNow(const std::string& path);

// RealName → state, as evaluated at one moment.
using DiskStateMap = std::map<std::string, DiskState>;
// The databases to index because their disk was connected: set to index on connect, Connected
// in `after`, and known in `before` in another state; in RealName order.
std::vector<std::string> NewlyConnected(const DiskStateMap& before, const DiskStateMap& after,
                                        const DatabaseSettingsMap& settings);

// Where a recorded path (a folder or entry below an included folder) can be opened now: on
// the disk recorded for its folder, wherever that is mounted now.
struct PathLookup {
    enum class Kind {
        AsRecorded,  // the recorded path exists, or nothing better is known
        Moved,       // the disk is mounted elsewhere now: Path is the path there
        DiskAbsent,  // the disk is not connected: Disk names it ("LABEL (UUID)")
    };
    Kind Result = Kind::AsRecorded;
    std::string Path;
    std::string Label;
    std::string Uuid;
};
PathLookup LocatePath(const DatabaseDisks& disks, const std::string& recordedPath, const ExistsFn& exists);

// The records to keep for a database after looking at its folders now: each folder that
// exists gets the disk it lies on now, unless its earlier record names another disk (a removed
// disk's mount point may stay behind as an empty folder); the others keep their earlier record.
// Pass no earlier records for folders just chosen.
std::vector<FolderDiskRecord> SeenFolderDisks(const std::vector<std::string>& folders,
                                              const std::vector<FolderDiskRecord>& earlier, const DiskSnapshot& now);

}  // namespace marl
