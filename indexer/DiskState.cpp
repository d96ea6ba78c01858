/*
 * Works out, for each included folder of a database, which disk it was recorded on and whether
 * that disk is mounted now. IncludedFolders splits the Include text. DisksFromId and RecordedDisks
 * give one FolderDisk per folder, with settings records overriding the ID groups. EvaluateDatabase
 * checks each recorded UUID against the DiskSnapshot and finds the folder's current place through
 * that disk's mounts. LocatePath then maps a recorded path onto that place, and SeenFolderDisks
 * produces the records to store after a run.
 */
#include "indexer/DiskState.h"

#include <algorithm>

#include "core/Text.h"

namespace marl {

namespace {

constexpr std::string_view kSeparator = "[///]";
constexpr std::string_view kMediaPrefix = "/media/";

bool NoIdentity(std::string_view uuid) {
    // "null" is the inside of a "<null>" group and "0000-0000" the import's placeholder; neither
    // names a disk.
    return uuid.empty() || uuid == "null" || uuid == "0000-0000";
}

// The "<...>" groups of an ID text, their contents in order.
std::vector<std::string> IdGroups(std::string_view id) {
    std::vector<std::string> groups;
    std::size_t i = 0;
    // For "<A><null>" this gives {"A", "null"}. An unclosed "<" ends the scan, and text between
    // groups is ignored.
    while ((i = id.find('<', i)) != std::string_view::npos) {
        const std::size_t end = id.find('>', i + 1);
        if (end == std::string_view::npos) break;
        groups.emplace_back(id.substr(i + 1, end - i - 1));
        i = end + 1;
    }
    return groups;
}

// "/media/<user>/<label>" of a folder there, else empty.
std::string MediaMountPoint(std::string_view folder) {
    if (folder.substr(0, kMediaPrefix.size()) != kMediaPrefix) return {};
    const std::string_view rest = folder.substr(kMediaPrefix.size());
    const std::size_t userEnd = rest.find('/');
    // A folder with nothing after "/media/<user>/" has no label, so it gets no media mount point.
    if (userEnd == std::string_view::npos || userEnd + 1 >= rest.size()) return {};
    // For "/media/u/DISK/x", labelEnd is 6 in "u/DISK/x", which keeps 7+6 = 13 characters,
    // "/media/u/DISK". A folder that is the label itself is kept whole.
    const std::size_t labelEnd = rest.find('/', userEnd + 1);
    return WithoutTrailingSlash(
        folder.substr(0, kMediaPrefix.size() + (labelEnd == std::string_view::npos ? rest.size() : labelEnd)));
}

// The path of `folder` inside its file system, from where the record says it was mounted.
std::optional<std::string> PathInFileSystem(const std::string& folder, const FolderDisk& disk) {
    if (!PathIsUnder(folder, disk.MountPoint)) return std::nullopt;
    const std::string mountPoint = WithoutTrailingSlash(disk.MountPoint);
    // Strips the recorded mount point and joins the rest onto the file-system folder that was
    // mounted there. For example, mount point "/media/u/DISK", root "/" and folder
    // "/media/u/DISK/photos" give tail "/photos" under "/". An empty Root counts as "/".
    const std::string tail = mountPoint == "/" ? folder : folder.substr(mountPoint.size());
    return JoinPath(disk.Root.empty() ? "/" : disk.Root, tail == "/" ? "" : tail);
}

// Where `inFs` (a path inside the disk's file system) is reachable through `mount`, if at all.
std::optional<std::string> ThroughMount(const std::string& inFs, const MountEntry& mount) {
    if (!PathIsUnder(inFs, mount.Root)) return std::nullopt;
    const std::string root = WithoutTrailingSlash(mount.Root);
    // This is the reverse of PathInFileSystem: a mount exposing file-system folder Root at
    // MountPoint shows the path Root+tail at MountPoint+tail.
    const std::string tail = root == "/" ? inFs : inFs.substr(root.size());
    return JoinPath(mount.MountPoint, tail == "/" ? "" : tail);
}

// Where a folder with a recorded disk is now: at its recorded place when the disk is still
// mounted so that it shows there, else through the mount showing most of the file system.
std::optional<std::string> CurrentPlace(const std::string& folder, const FolderDisk& recorded, const Disk& disk) {
    const std::optional<std::string> inFs = PathInFileSystem(folder, recorded);
    if (!inFs) return std::nullopt;
    std::optional<std::string> best;
    std::size_t bestRoot = 0;
    for (const MountEntry& mount : disk.Mounts) {
        std::optional<std::string> place = ThroughMount(*inFs, mount);
        if (!place) continue;
        // A mount that still shows the folder at its recorded place wins outright.
        if (*place == folder) return place;
        const std::size_t rootLength = WithoutTrailingSlash(mount.Root).size();
        // Otherwise the mount with the shortest Root, the one showing the widest part of the file
        // system, is chosen; on a tie the first such mount stays.
        if (!best || rootLength < bestRoot) {
            best = std::move(place);
            bestRoot = rootLength;
        }
    }
    return best;
}

std::string DiskName(const FolderDisk& disk) {
    return disk.Label.empty() ? disk.Uuid : disk.Label + " (" + disk.Uuid + ")";
}

}  // namespace

const char* DiskStateName(DiskState state) {
    switch (state) {
        case DiskState::Connected:
            return "connected";
        case DiskState::Partly:
            return "partly";
        case DiskState::NotConnected:
            return "not connected";
        case DiskState::Unknown:
            break;
    }
    return "unknown";
}

bool DatabaseDisks::Reachable() const {
    // Unknown with no folders at all is also reachable, since all_of over an empty list is true.
    if (State == DiskState::Connected) return true;
    return State == DiskState::Unknown &&
           std::all_of(Folders.begin(), Folders.end(), [](const FolderState& f) { return f.Present; });
}

bool DatabaseDisks::InPlace() const {
    return Reachable() && std::all_of(Folders.begin(), Folders.end(), [](const FolderState& f) {
               // Folders with no recorded disk count as in place.
               return f.Recorded.Uuid.empty() || f.Current == f.Folder;
           });
}

std::vector<std::string> DatabaseDisks::DiskNames(bool absentOnly) const {
    std::vector<std::string> names;
    for (const FolderState& folder : Folders) {
        if (folder.Recorded.Uuid.empty() || (absentOnly && folder.Present)) continue;
        std::string name = DiskName(folder.Recorded);
        // Several folders on one disk give one name; the linear search keeps first-seen order.
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::string> IncludedFolders(std::string_view include) {
    std::vector<std::string> folders;
    while (!include.empty()) {
        const std::size_t at = include.find(kSeparator);
        // For "a [///] [///]b" the middle piece trims to empty and is skipped, giving {"a", "b"}.
        std::string_view folder = TrimView(include.substr(0, at));
        if (!folder.empty()) folders.emplace_back(folder);
        if (at == std::string_view::npos) break;
        include.remove_prefix(at + kSeparator.size());
    }
    return folders;
}

std::vector<FolderDisk> DisksFromId(const std::vector<std::string>& folders, std::string_view id,
                                    const DiskSnapshot& now) {
    const std::vector<std::string> groups = IdGroups(id);
    std::vector<FolderDisk> disks;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        FolderDisk disk;
        const std::string folder = WithoutTrailingSlash(folders[i]);
        // Groups are matched to folders by position; a folder past the last group, or with a
        // placeholder group, gets an empty FolderDisk.
        if (i < groups.size() && !NoIdentity(groups[i])) {
            disk.Uuid = groups[i];
            const Disk* known = now.ByUuid(disk.Uuid);
            // The disk counts as the root disk when one of its mounts shows its own root at "/".
            const bool isRoot =
                known && std::any_of(known->Mounts.begin(), known->Mounts.end(),
                                     [](const MountEntry& m) { return m.MountPoint == "/" && m.Root == "/"; });
            disk.MountPoint = MediaMountPoint(folder);
            if (!disk.MountPoint.empty()) {
                // The label is taken from the media path component and is replaced below when the
                // snapshot knows the disk's label.
                disk.Label = disk.MountPoint.substr(disk.MountPoint.rfind('/') + 1);
            } else {
                disk.MountPoint = isRoot ? "/" : folder;
            }
            if (known && !known->Label.empty()) disk.Label = known->Label;
        }
        disks.push_back(std::move(disk));
    }
    return disks;
}

std::vector<FolderDisk> RecordedDisks(const std::vector<std::string>& folders, std::string_view id,
                                      const std::vector<FolderDiskRecord>& records, const DiskSnapshot& now) {
    // Every vector here has folders.size() entries, so disks[i] lines up with folders[i].
    std::vector<FolderDisk> disks = DisksFromId(folders, id, now);
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const std::string folder = WithoutTrailingSlash(folders[i]);
        for (const FolderDiskRecord& record : records)
            if (WithoutTrailingSlash(record.Folder) == folder) disks[i] = record.Disk;
    }
    return disks;
}

DatabaseDisks EvaluateDatabase(const std::vector<std::string>& folders, const std::vector<FolderDisk>& recorded,
                               const DiskSnapshot& now, const ExistsFn& exists) {
    DatabaseDisks result;
    std::size_t identified = 0, present = 0;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        FolderState state;
        state.Folder = WithoutTrailingSlash(folders[i]);
        // `recorded` may be shorter than `folders`; the missing folders then have no known disk.
        if (i < recorded.size()) state.Recorded = recorded[i];
        if (state.Recorded.Uuid.empty()) {
            // Without a UUID, only the folder's existence can be checked; the found place is the
            // folder itself.
            state.Present = exists(state.Folder);
            if (state.Present) state.Current = state.Folder;
        } else {
            ++identified;
            if (const Disk* disk = now.ByUuid(state.Recorded.Uuid)) {
                if (std::optional<std::string> place = CurrentPlace(state.Folder, state.Recorded, *disk)) {
                    state.Present = true;
                    state.Current = std::move(*place);
                }
            }
        }
        if (state.Present) ++present;
        result.Folders.push_back(std::move(state));
    }
    // Present counts every folder, whether it has a recorded disk or not. With 3 folders, 2 of
    // them identified, and 2 present, the state is Partly; no identified folder at all gives
    // Unknown whatever exists.
    if (identified == 0)
        result.State = DiskState::Unknown;
    else if (present == result.Folders.size())
        result.State = DiskState::Connected;
    else if (present == 0)
        result.State = DiskState::NotConnected;
    else
        result.State = DiskState::Partly;
    return result;
}

DatabaseDisks EvaluateRow(const DatabaseEntry& row, const DatabaseSettings* settings, const DiskSnapshot& now,
                          const ExistsFn& exists) {
    const std::vector<std::string> folders = IncludedFolders(row.Include);
    static const std::vector<FolderDiskRecord> kNone;
    // The static empty list gives the reference a target that outlives the call when there are no
    // settings.
    return EvaluateDatabase(folders, RecordedDisks(folders, row.ID, settings ? settings->Folders : kNone, now), now,
                            exists);
}

bool FolderExistsNow(const std::string& path) {
    return DirectoryExists(path);
}

std::vector<std::string> NewlyConnected(const DiskStateMap& before, const DiskStateMap& after,
                                        const DatabaseSettingsMap& settings) {
    std::vector<std::string> names;
    for (const auto& [realName, state] : after) {
        if (state != DiskState::Connected) continue;
        auto was = before.find(realName);
        // A database missing from `before`, or already connected there, is not reported; map order
        // makes the result sorted by RealName.
        if (was == before.end() || was->second == DiskState::Connected) continue;
        auto setting = settings.find(realName);
        if (setting != settings.end() && setting->second.IndexOnConnect) names.push_back(realName);
    }
    return names;
}

PathLookup LocatePath(const DatabaseDisks& disks, const std::string& recordedPath, const ExistsFn& exists) {
    PathLookup lookup;
    lookup.Path = recordedPath;
    const FolderState* holder = nullptr;
    for (const FolderState& folder : disks.Folders) {
        // The longest included folder containing the path holds it, so a nested included folder
        // takes precedence over its parent.
        if (PathIsUnder(recordedPath, folder.Folder) && (!holder || folder.Folder.size() > holder->Folder.size()))
            holder = &folder;
    }
    // A path outside all folders, or under a folder with no recorded disk, stays as recorded.
    if (holder == nullptr || holder->Recorded.Uuid.empty()) return lookup;
    if (!holder->Present) {
        // Whatever is there now (another disk with the same label in the old place) is
        // better than nothing; with nothing there, the user is told which disk to connect.
        if (exists(recordedPath)) return lookup;
        lookup.Result = PathLookup::Kind::DiskAbsent;
        lookup.Label = holder->Recorded.Label;
        lookup.Uuid = holder->Recorded.Uuid;
        return lookup;
    }
    if (holder->Current == holder->Folder) return lookup;
    // The disk is mounted elsewhere: its own file is there, even when the old place now
    // holds a file of the same name on another disk.
    const std::string folder = holder->Folder == "/" ? "" : holder->Folder;
    lookup.Result = PathLookup::Kind::Moved;
    // With folder "/media/u/DISK" now at "/media/u/DISK1", the recorded path "/media/u/DISK/a/b"
    // drops its first 13 characters and "/a/b" is joined onto the new place. For folder "/" the
    // whole path is kept as the tail.
    lookup.Path = JoinPath(holder->Current, recordedPath.substr(folder.size()));
    return lookup;
}

std::vector<FolderDiskRecord> SeenFolderDisks(const std::vector<std::string>& folders,
                                              const std::vector<FolderDiskRecord>& earlier, const DiskSnapshot& now) {
    std::vector<FolderDiskRecord> records;
    for (const std::string& folder : folders) {
        const FolderDiskRecord* before = nullptr;
        for (const FolderDiskRecord& record : earlier)
            if (WithoutTrailingSlash(record.Folder) == WithoutTrailingSlash(folder)) before = &record;
        std::optional<FolderDisk> seen = IdentifyFolder(folder, now);
        // A folder on another disk than its record says is most likely the empty mount point a
        // removed disk left behind: the record stays until the folder lists are edited.
        const bool keep = before && !before->Disk.Uuid.empty() && (!seen || seen->Uuid != before->Disk.Uuid);
        if (keep)
            records.push_back(*before);
        else if (seen)
            records.push_back({folder, std::move(*seen)});
    }
    return records;
}

}  // namespace marl
