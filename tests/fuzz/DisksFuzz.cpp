// The texts the removable-disk code reads from outside, over any bytes: mountinfo, lsblk's
// pairs and the per-database settings file. The settings must write back and read again to
// the same settings; the disks joined from the other two must all have a UUID.

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core/DatabaseSettings.h"
#include "indexer/DiskState.h"
#include "indexer/Disks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace marl;
    using namespace marl::fuzz;
    const std::string_view text = AsView(data, size);

    const DiskSnapshot snapshot = CombineDisks(ParseLsblkPairs(text), ParseMountInfo(text));
    for (const Disk& disk : snapshot.Disks) MARL_FUZZ_CHECK(!disk.Uuid.empty(), "a disk without UUID");
    // Every folder of the text, looked up as a database's folder with the ID it would carry.
    std::vector<std::string> folders;
    for (const MountEntry& mount : snapshot.Mounts) folders.push_back(mount.MountPoint + "/x");
    std::string id;
    for (const Disk& disk : snapshot.Disks) id += "<" + disk.Uuid + ">";
    const DatabaseDisks disks = EvaluateDatabase(folders, DisksFromId(folders, id, snapshot), snapshot,
                                                 [](const std::string&) { return false; });
    MARL_FUZZ_CHECK(disks.Folders.size() == folders.size(), "a folder lost");
    for (const FolderState& folder : disks.Folders)
        LocatePath(disks, folder.Folder + "/y", [](const std::string&) { return false; });

    DatabaseSettingsMap settings = ParseDatabaseSettings(text);
    std::erase_if(settings, [](const auto& entry) { return entry.second.Empty(); });
    const DatabaseSettingsMap again = ParseDatabaseSettings(FormatDatabaseSettings(settings));
    MARL_FUZZ_CHECK(again == settings, "settings changed on a round trip: " + Shown(FormatDatabaseSettings(settings)));
    return 0;
}
