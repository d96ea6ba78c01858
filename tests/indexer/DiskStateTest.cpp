// Removable disks: captured lsblk and mountinfo texts joined into disks, the connected state
// of databases, and recorded paths mapped onto the place a disk is mounted now.

#include <gtest/gtest.h>

#include <set>

#include "indexer/DiskState.h"
#include "indexer/Disks.h"
#include "indexer/IndexerTestSupport.h"

namespace marl {
namespace {

using testing::MakeDir;
using testing::TempDir;

// A laptop: root on sda1, two removable disks that share the label BACKUP, a disk whose
// label has a blank, one without file system, and an unmounted one.
const char* const kLsblk =
    "PATH=\"/dev/sda\" MAJ:MIN=\"8:0\" UUID=\"\" LABEL=\"\" FSTYPE=\"\"\n"
    "PATH=\"/dev/sda1\" MAJ:MIN=\"8:1\" UUID=\"aaaa-1111\" LABEL=\"\" FSTYPE=\"ext4\"\n"
    "PATH=\"/dev/sdb1\" MAJ:MIN=\"8:17\" UUID=\"1A2B-3C4D\" LABEL=\"BACKUP\" FSTYPE=\"vfat\"\n"
    "PATH=\"/dev/sdc1\" MAJ:MIN=\"8:33\" UUID=\"5E6F-7A8B\" LABEL=\"BACKUP\" FSTYPE=\"vfat\"\n"
    "PATH=\"/dev/sdd1\" MAJ_MIN=\"8:49\" UUID=\"c0ffee\" LABEL=\"My\\x20Disk\" FSTYPE=\"ext4\"\n"
    "PATH=\"/dev/sde1\" MAJ:MIN=\"8:65\" UUID=\"dead-beef\" LABEL=\"OLD\" FSTYPE=\"ext4\"\n";

// Mount lines by name, so that each case mounts what it needs.
const char* const kRoot = "28 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
const char* const kBackupA = "40 28 8:17 / /media/alice/BACKUP rw,nosuid shared:20 - vfat /dev/sdb1 rw\n";
const char* const kBackupAElsewhere = "40 28 8:17 / /run/media/bob/BACKUP rw - vfat /dev/sdb1 rw\n";
const char* const kBackupBAsFirst = "41 28 8:33 / /media/alice/BACKUP rw - vfat /dev/sdc1 rw\n";
const char* const kBackupBAsSecond = "41 28 8:33 / /media/alice/BACKUP1 rw - vfat /dev/sdc1 rw\n";
const char* const kShare = "42 28 0:50 / /mnt/share rw - nfs4 server:/export rw\n";
const char* const kBigDisk = "43 28 8:49 / /mnt/big rw - ext4 /dev/sdd1 rw\n";
const char* const kPhotosBind = "44 28 8:49 /photos /srv/my\\040photos rw master:3 - ext4 /dev/sdd1 rw\n";

DiskSnapshot Snapshot(const std::string& mountinfo) {
    return CombineDisks(ParseLsblkPairs(kLsblk), ParseMountInfo(mountinfo));
}

TEST(Disks, ParsesCapturedTexts) {
    const std::vector<MountEntry> mounts = ParseMountInfo(std::string(kRoot) + kPhotosBind + "short line\n" + kShare);
    ASSERT_EQ(mounts.size(), 3u);
    EXPECT_EQ(mounts[1].Device, "8:49");
    EXPECT_EQ(mounts[1].Root, "/photos");
    EXPECT_EQ(mounts[1].MountPoint, "/srv/my photos");  // "\040" is a blank
    EXPECT_EQ(mounts[1].FsType, "ext4");                // past the optional "master:3"
    EXPECT_EQ(mounts[2].Source, "server:/export");

    const std::vector<BlockDevice> devices = ParseLsblkPairs(kLsblk);
    ASSERT_EQ(devices.size(), 6u);
    EXPECT_EQ(devices[4].Label, "My Disk");  // "\x20"
    EXPECT_EQ(devices[4].Device, "8:49");    // newer lsblk spells the key MAJ_MIN
    EXPECT_EQ(devices[2].Uuid, "1A2B-3C4D");

    const DiskSnapshot snapshot = Snapshot(std::string(kRoot) + kBackupA + kPhotosBind + kShare);
    EXPECT_EQ(snapshot.Disks.size(), 5u);  // sda has no file system
    EXPECT_TRUE(snapshot.ByUuid("1a2b-3c4d")->Connected());
    EXPECT_FALSE(snapshot.ByUuid("dead-beef")->Connected());
    EXPECT_EQ(snapshot.MountHolding("/media/alice/BACKUP/x")->Source, "/dev/sdb1");
    EXPECT_EQ(snapshot.MountHolding("/media/alice/BACKUPX")->MountPoint, "/");  // a name, not a prefix
    EXPECT_EQ(snapshot.DiskOf(*snapshot.MountHolding("/mnt/share/a")), nullptr);
}

// A database's folders with its ID text and, optionally, the settings records.
struct DbCase {
    const char* Name;
    std::vector<std::string> Folders;
    std::string Id;
    std::vector<FolderDiskRecord> Records;
    std::string Mounts;
    DiskState Expected;
    std::vector<std::string> Current;  // where each folder is now ("" when absent)
};

FolderDiskRecord Record(std::string folder, std::string uuid, std::string label, std::string mountPoint,
                        std::string root = "/") {
    return {std::move(folder), {std::move(uuid), std::move(label), std::move(mountPoint), std::move(root)}};
}

TEST(DiskState, StatesOfDatabases) {
    const std::string root = kRoot;
    const DbCase cases[] = {
        {"connected",
         {"/media/alice/BACKUP/docs"},
         "<1A2B-3C4D>",
         {},
         root + kBackupA,
         DiskState::Connected,
         {"/media/alice/BACKUP/docs"}},
        {"removed", {"/media/alice/BACKUP/docs"}, "<1A2B-3C4D>", {}, root, DiskState::NotConnected, {""}},
        {"remounted elsewhere",
         {"/media/alice/BACKUP/docs/"},
         "<1A2B-3C4D>",
         {},
         root + kBackupAElsewhere,
         DiskState::Connected,
         {"/run/media/bob/BACKUP/docs"}},
        // The other BACKUP took the usual place: this disk is found at BACKUP1 by its UUID.
        {"two disks with one label",
         {"/media/alice/BACKUP"},
         "<5E6F-7A8B>",
         {},
         root + kBackupA + kBackupBAsSecond,
         DiskState::Connected,
         {"/media/alice/BACKUP1"}},
        {"label twin mounted, own disk absent",
         {"/media/alice/BACKUP/docs"},
         "<1A2B-3C4D>",
         {},
         root + kBackupBAsFirst,
         DiskState::NotConnected,
         {""}},
        {"partly",
         {"/media/alice/BACKUP/docs", "/home/alice"},
         "<1A2B-3C4D><aaaa-1111>",
         {},
         root,
         DiskState::Partly,
         {"", "/home/alice"}},
        {"network folder without identity", {"/mnt/share/docs"}, "<null>", {}, root + kShare, DiskState::Unknown, {""}},
        // Recorded through a bind mount that shows the disk's /photos folder; now only the bind
        // mount is there, and a folder outside /photos cannot be reached.
        {"bind mount",
         {"/mnt/big/photos/2020", "/mnt/big/music"},
         "<c0ffee><c0ffee>",
         {Record("/mnt/big/photos/2020", "c0ffee", "My Disk", "/mnt/big"),
          Record("/mnt/big/music", "c0ffee", "My Disk", "/mnt/big")},
         root + kPhotosBind,
         DiskState::Partly,
         {"/srv/my photos/2020", ""}},
        {"recorded under a bind mount, whole disk mounted now",
         {"/srv/my photos/2020"},
         "<c0ffee>",
         {Record("/srv/my photos/2020", "c0ffee", "My Disk", "/srv/my photos", "/photos")},
         root + kBigDisk,
         DiskState::Connected,
         {"/mnt/big/photos/2020"}},
        // The settings record knows better than the ID (made by the /media rule only).
        {"record beats ID",
         {"/run/media/alice/OLD/x"},
         "<aaaa-1111>",
         {Record("/run/media/alice/OLD/x", "dead-beef", "OLD", "/run/media/alice/OLD")},
         root,
         DiskState::NotConnected,
         {""}},
    };
    for (const DbCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const DiskSnapshot now = Snapshot(c.Mounts);
        const DatabaseDisks disks = EvaluateDatabase(c.Folders, RecordedDisks(c.Folders, c.Id, c.Records, now), now,
                                                     [](const std::string&) { return false; });
        EXPECT_EQ(disks.State, c.Expected);
        ASSERT_EQ(disks.Folders.size(), c.Current.size());
        for (std::size_t i = 0; i < c.Current.size(); ++i) {
            EXPECT_EQ(disks.Folders[i].Present, !c.Current[i].empty()) << i;
            EXPECT_EQ(disks.Folders[i].Current, c.Current[i]) << i;
        }
    }
}

TEST(DiskState, OnlyADiskInItsRecordedPlaceIsIndexedThere) {
    const std::vector<std::string> folders{"/media/alice/BACKUP/docs", "/mnt/share"};
    auto evaluate = [&](const std::string& mounts) {
        const DiskSnapshot now = Snapshot(mounts);
        return EvaluateDatabase(folders, DisksFromId(folders, "<1A2B-3C4D><null>", now), now,
                                [](const std::string&) { return true; });
    };
    const DatabaseDisks inPlace = evaluate(std::string(kRoot) + kBackupA);
    EXPECT_TRUE(inPlace.Reachable());
    EXPECT_TRUE(inPlace.InPlace());
    // Elsewhere it can be searched and opened, but its recorded folder is not on it.
    const DatabaseDisks elsewhere = evaluate(std::string(kRoot) + kBackupAElsewhere);
    EXPECT_TRUE(elsewhere.Reachable());
    EXPECT_FALSE(elsewhere.InPlace());
    EXPECT_FALSE(evaluate(kRoot).InPlace());
}

TEST(DiskState, UnknownDatabasesAreReachableWhenTheirFoldersExist) {
    const DiskSnapshot now = Snapshot(kRoot);
    const std::vector<std::string> folders{"/mnt/share/docs", "/mnt/share/music"};
    const std::vector<FolderDisk> none = DisksFromId(folders, "<null><null>", now);
    const std::set<std::string> there{"/mnt/share/docs"};
    auto someExist = [&](const std::string& p) { return there.count(p) != 0; };
    EXPECT_FALSE(EvaluateDatabase(folders, none, now, someExist).Reachable());
    EXPECT_TRUE(EvaluateDatabase(folders, none, now, [](const std::string&) { return true; }).Reachable());
    const DatabaseDisks partly = EvaluateDatabase(folders, none, now, someExist);
    EXPECT_EQ(partly.State, DiskState::Unknown);
    EXPECT_TRUE(partly.DiskNames().empty());
}

TEST(DiskState, DisksFromIdFollowTheRulesTheGroupsWereMadeBy) {
    const DiskSnapshot now = Snapshot(std::string(kRoot) + kBackupA);
    const std::vector<FolderDisk> disks = DisksFromId({"/media/carl/STICK/a", "/home/carl", "/data", "/x", "/y"},
                                                      "<9999><aaaa-1111><77><0000-0000>", now);
    ASSERT_EQ(disks.size(), 5u);
    EXPECT_EQ(disks[0], (FolderDisk{"9999", "STICK", "/media/carl/STICK", "/"}));  // label from the path
    EXPECT_EQ(disks[1], (FolderDisk{"aaaa-1111", "", "/", "/"}));                  // the root disk
    EXPECT_EQ(disks[2], (FolderDisk{"77", "", "/data", "/"}));  // a folder that was a mount point itself
    EXPECT_TRUE(disks[3].Uuid.empty());                         // the old import's placeholder
    EXPECT_TRUE(disks[4].Uuid.empty());                         // more folders than groups
}

TEST(DiskState, LocatesRecordedPaths) {
    const std::vector<std::string> folders{"/media/alice/BACKUP/docs", "/mnt/share"};
    auto evaluate = [&](const std::string& mounts) {
        const DiskSnapshot now = Snapshot(mounts);
        return EvaluateDatabase(folders, DisksFromId(folders, "<1A2B-3C4D><null>", now), now,
                                [](const std::string&) { return false; });
    };
    const std::set<std::string> existing{"/media/alice/BACKUP/docs/a.txt", "/mnt/share/n.txt"};
    auto exists = [&](const std::string& p) { return existing.count(p) != 0; };
    const std::string file = "/media/alice/BACKUP/docs/sub/a b.txt";

    const PathLookup moved = LocatePath(evaluate(std::string(kRoot) + kBackupAElsewhere), file, exists);
    EXPECT_EQ(moved.Result, PathLookup::Kind::Moved);
    EXPECT_EQ(moved.Path, "/run/media/bob/BACKUP/docs/sub/a b.txt");

    const PathLookup absent = LocatePath(evaluate(kRoot), file, exists);
    EXPECT_EQ(absent.Result, PathLookup::Kind::DiskAbsent);
    EXPECT_EQ(absent.Label, "BACKUP");
    EXPECT_EQ(absent.Uuid, "1A2B-3C4D");

    // In place, a missing file stays as recorded; so does a path of a folder without identity.
    EXPECT_EQ(LocatePath(evaluate(std::string(kRoot) + kBackupA), file, exists).Result, PathLookup::Kind::AsRecorded);
    EXPECT_EQ(LocatePath(evaluate(kRoot), "/mnt/share/gone.txt", exists).Result, PathLookup::Kind::AsRecorded);

    // A twin with the same label mounted in this disk's old place holds a file of the same
    // name: the disk's own file, at its new place, is the one meant.
    const std::vector<std::string> twin{"/media/alice/BACKUP"};
    const DiskSnapshot both = Snapshot(std::string(kRoot) + kBackupA + kBackupBAsSecond);
    const DatabaseDisks second = EvaluateDatabase(twin, DisksFromId(twin, "<5E6F-7A8B>", both), both, exists);
    const PathLookup twinLookup = LocatePath(second, "/media/alice/BACKUP/docs/a.txt", exists);
    EXPECT_EQ(twinLookup.Result, PathLookup::Kind::Moved);
    EXPECT_EQ(twinLookup.Path, "/media/alice/BACKUP1/docs/a.txt");
}

TEST(DiskState, SeenDisksKeepTheRecordOfAnAbsentDisk) {
    TempDir dir;
    MakeDir(dir / "photos");
    // Everything under "/" lies on the root disk here.
    const DiskSnapshot now = Snapshot(kRoot);
    const std::vector<std::string> folders{dir / "photos", dir / "gone"};

    const std::vector<FolderDiskRecord> fresh = SeenFolderDisks(folders, {}, now);
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0].Disk, (FolderDisk{"aaaa-1111", "", "/", "/"}));

    // The folder recorded on a removable disk now exists on the root disk: an empty mount
    // point left behind. Its record stays, as does the record of the missing folder.
    const std::vector<FolderDiskRecord> earlier{Record(dir / "photos", "1A2B-3C4D", "BACKUP", dir.Path()),
                                                Record(dir / "gone", "1A2B-3C4D", "BACKUP", dir.Path())};
    EXPECT_EQ(SeenFolderDisks(folders, earlier, now), earlier);
    // The same disk seen again refreshes label and mount point.
    const std::vector<FolderDiskRecord> same{Record(dir / "photos", "aaaa-1111", "OLDNAME", "/old")};
    EXPECT_EQ(SeenFolderDisks({dir / "photos"}, same, now)[0].Disk, (FolderDisk{"aaaa-1111", "", "/", "/"}));
}

}  // namespace
}  // namespace marl
