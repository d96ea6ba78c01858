/*
 * Builds a picture of the system's file systems as they are now. Mount lines from
 * /proc/self/mountinfo and device lines from lsblk are parsed into MountEntry and BlockDevice
 * records, and blkid fills in the UUIDs that lsblk left empty for mounted devices. CombineDisks
 * then attaches to each device with a UUID the mounts that match its major:minor or its source
 * path. The resulting DiskSnapshot also keeps every mount, so a folder can be placed under the
 * longest mount point above it and then traced back to its disk. The path helpers work on absolute
 * paths lexically.
 */
#include "indexer/Disks.h"

#include <climits>
#include <cstdlib>

#include "core/Text.h"
#include "indexer/DiskIdentity.h"

namespace marl {

namespace {

// Value of one hexadecimal digit of either case, or -1 so callers can reject the escape; 'b' gives
// 11.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// mountinfo writes blank, tab, line feed and backslash of a path as "\ooo" (octal).
std::string UnescapeOctal(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs three more bytes after the backslash; a shorter tail is copied as it
        // stands.
        if (text[i] == '\\' && i + 3 < text.size()) {
            const char a = text[i + 1], b = text[i + 2], c = text[i + 3];
            // A first digit of 0 to 3 keeps the value within one byte: "\040" gives 4*8 = 32, a
            // blank, and "\134" gives 64+24+4 = 92, a backslash. A backslash not followed by such
            // digits is kept literally.
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out += static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Only blanks separate fields, and runs of them yield no empty fields, so " a  b" gives "a" and
// "b".
std::vector<std::string_view> SplitBlanks(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

// `blkid -o export` output: blocks of KEY=value lines, one block per device, a backslash
// escaping the next byte.
std::vector<BlockDevice> ParseBlkidExport(std::string_view text) {
    std::vector<BlockDevice> devices;
    BlockDevice current;
    // A block is kept only if it named a device; the record is reset for the next block either
    // way.
    auto flush = [&] {
        if (!current.Path.empty()) devices.push_back(current);
        current = BlockDevice{};
    };
    for (const std::string& line : SplitLines(text)) {
        if (line.empty()) {
            flush();
            continue;
        }
        const std::size_t eq = line.find('=');
        // The value is everything after the first "=", so a value may itself hold "=".
        if (eq == std::string::npos) continue;
        std::string value;
        for (std::size_t i = eq + 1; i < line.size(); ++i) {
            // The byte after a backslash is taken as it is; a backslash at the very end of a line
            // is kept.
            if (line[i] == '\\' && i + 1 < line.size()) ++i;
            value += line[i];
        }
        const std::string_view key = std::string_view(line).substr(0, eq);
        if (key == "DEVNAME")
            current.Path = value;
        else if (key == "UUID")
            current.Uuid = value;
        else if (key == "LABEL")
            current.Label = value;
        else if (key == "TYPE")
            current.FsType = value;
    }
    // The last block need not end with a blank line.
    flush();
    return devices;
}

// Asks blkid for the UUIDs lsblk could not give of the mounted devices.
void FillFromBlkid(std::vector<BlockDevice>& devices, const std::vector<MountEntry>& mounts) {
    // Without its cache: a loop device used again for another image would keep its old name
    // for a moment there.
    std::vector<std::string> args{"blkid", "-c", "/dev/null", "-o", "export"};
    for (const BlockDevice& device : devices) {
        // Only devices still without a UUID that appear in some mount, by major:minor or by source
        // path, are passed to blkid.
        if (!device.Uuid.empty()) continue;
        for (const MountEntry& mount : mounts) {
            if (mount.Device == device.Device || mount.Source == device.Path) {
                args.push_back(device.Path);
                break;
            }
        }
    }
    // Five arguments means no device was added, so blkid is not run at all.
    if (args.size() == 5) return;
    std::string output;
    // Outside root's PATH blkid sits in the system folders.
    for (const char* program : {"blkid", "/sbin/blkid", "/usr/sbin/blkid"}) {
        args[0] = program;
        output = CaptureProgramOutput(args);
        // The first program name giving any output wins; if none does, the output stays empty and
        // nothing is filled.
        if (!output.empty()) break;
    }
    for (const BlockDevice& probed : ParseBlkidExport(output)) {
        for (BlockDevice& device : devices) {
            // Devices are matched by path. A UUID already known is never overwritten, the label is
            // replaced with blkid's, and the type is filled only when empty.
            if (device.Path != probed.Path || !device.Uuid.empty()) continue;
            device.Uuid = probed.Uuid;
            device.Label = probed.Label;
            if (device.FsType.empty()) device.FsType = probed.FsType;
        }
    }
}

}  // namespace

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
    std::vector<MountEntry> mounts;
    for (const std::string& line : SplitLines(text)) {
        const std::vector<std::string_view> fields = SplitBlanks(line);
        // id parent major:minor root mount-point options [optional fields...] - type source super-options
        std::size_t dash = 6;
        while (dash < fields.size() && fields[dash] != "-") ++dash;
        // A line without the separator leaves dash at fields.size() and is skipped, as is one
        // lacking the type and source after it.
        if (fields.size() < 6 || dash + 2 >= fields.size()) continue;
        MountEntry entry;
        // The major:minor field is copied without unescaping.
        entry.Device = std::string(fields[2]);
        entry.Root = UnescapeOctal(fields[3]);
        entry.MountPoint = UnescapeOctal(fields[4]);
        entry.FsType = UnescapeOctal(fields[dash + 1]);
        entry.Source = UnescapeOctal(fields[dash + 2]);
        mounts.push_back(std::move(entry));
    }
    return mounts;
}

std::vector<BlockDevice> ParseLsblkPairs(std::string_view text) {
    std::vector<BlockDevice> devices;
    for (const std::string& line : SplitLines(text)) {
        BlockDevice device;
        std::size_t i = 0;
        bool any = false;
        while (i < line.size()) {
            while (i < line.size() && line[i] == ' ') ++i;
            // The key is whatever lies between the blanks and the next `="`; a line without one
            // ends the scan.
            const std::size_t eq = line.find("=\"", i);
            if (eq == std::string::npos) break;
            const std::string key = line.substr(i, eq - i);
            std::string value;
            i = eq + 2;
            while (i < line.size() && line[i] != '"') {
                // Only \xHH with two hex digits is decoded, so "\x20" becomes 32, a blank; any
                // other backslash stays in the value.
                if (line[i] == '\\' && i + 3 < line.size() && line[i + 1] == 'x' && HexDigit(line[i + 2]) >= 0 &&
                    HexDigit(line[i + 3]) >= 0) {
                    value += static_cast<char>(HexDigit(line[i + 2]) * 16 + HexDigit(line[i + 3]));
                    i += 4;
                } else {
                    value += line[i++];
                }
            }
            // If the line ended before a closing quote, this steps past the end and the loop
            // stops.
            ++i;  // the closing quote
            any = true;
            // PATH and NAME both fill Path, and the later one in the line wins.
            if (key == "PATH" || key == "NAME")
                device.Path = value;
            else if (key == "MAJ:MIN" || key == "MAJ_MIN")
                device.Device = value;
            else if (key == "UUID")
                device.Uuid = value;
            else if (key == "LABEL")
                device.Label = value;
            else if (key == "FSTYPE")
                device.FsType = value;
        }
        // Lines with no pair at all, such as blank ones, give no device.
        if (any) devices.push_back(std::move(device));
    }
    return devices;
}

const Disk* DiskSnapshot::ByUuid(std::string_view uuid) const {
    // An empty uuid matches nothing; otherwise the first disk equal to it under
    // EqualsIgnoreAsciiCase is returned.
    for (const Disk& disk : Disks)
        if (!uuid.empty() && EqualsIgnoreAsciiCase(disk.Uuid, uuid)) return &disk;
    return nullptr;
}

const MountEntry* DiskSnapshot::MountHolding(std::string_view path) const {
    // With mounts "/" and "/home", the path "/home/a" gets "/home" for its longer mount point.
    const MountEntry* best = nullptr;
    for (const MountEntry& mount : Mounts) {
        // A later mount on the same point hides the earlier one, hence ">=".
        if (PathIsUnder(path, mount.MountPoint) &&
            (best == nullptr || mount.MountPoint.size() >= best->MountPoint.size()))
            best = &mount;
    }
    return best;
}

const Disk* DiskSnapshot::DiskOf(const MountEntry& mount) const {
    for (const Disk& disk : Disks) {
        // Disks hold copies of the mounts, so a mount is found by mount point, root and
        // major:minor together rather than by address; the first disk holding a match is returned.
        for (const MountEntry& m : disk.Mounts)
            if (m.MountPoint == mount.MountPoint && m.Root == mount.Root && m.Device == mount.Device) return &disk;
    }
    return nullptr;
}

DiskSnapshot CombineDisks(const std::vector<BlockDevice>& devices, const std::vector<MountEntry>& mounts) {
    DiskSnapshot snapshot;
    snapshot.Mounts = mounts;
    for (const BlockDevice& device : devices) {
        // Devices without a UUID are left out, so their mounts are reachable only through Mounts.
        if (device.Uuid.empty()) continue;
        Disk disk{device.Uuid, device.Label, device.Device, device.Path, {}};
        for (const MountEntry& mount : mounts) {
            // The emptiness tests keep a device lacking a major:minor or a path from matching
            // mounts on that field. A mount may join more than one disk.
            const bool sameDevice = !device.Device.empty() && mount.Device == device.Device;
            const bool sameSource = !device.Path.empty() && mount.Source == device.Path;
            if (sameDevice || sameSource) disk.Mounts.push_back(mount);
        }
        snapshot.Disks.push_back(std::move(disk));
    }
    return snapshot;
}

DiskSnapshot ReadDiskSnapshot() {
    // Mounts are read first because FillFromBlkid probes only mounted devices; with none read,
    // blkid is never run.
    std::vector<MountEntry> mounts;
    try {
        mounts = ParseMountInfo(ReadFileBytes("/proc/self/mountinfo"));
    } catch (...) {
        // No /proc: nothing is known to be mounted.
    }
    std::vector<BlockDevice> devices =
        ParseLsblkPairs(CaptureProgramOutput({"lsblk", "-P", "-o", "PATH,MAJ:MIN,UUID,LABEL,FSTYPE"}));
    FillFromBlkid(devices, mounts);
    return CombineDisks(devices, mounts);
}

std::optional<FolderDisk> IdentifyFolder(const std::string& folder, const DiskSnapshot& snapshot) {
    char resolved[PATH_MAX];
    // realpath resolves links and fails for a folder that does not exist, which gives no result;
    // the buffer is PATH_MAX bytes, as realpath requires.
    if (::realpath(folder.c_str(), resolved) == nullptr) return std::nullopt;
    const MountEntry* mount = snapshot.MountHolding(resolved);
    // No mount above the path gives an engaged but empty record, unlike a missing folder.
    if (mount == nullptr) return FolderDisk{};
    FolderDisk found;
    found.MountPoint = mount->MountPoint;
    found.Root = mount->Root;
    // A mount whose device has no UUID yields the mount point and root with an empty UUID and
    // label.
    if (const Disk* disk = snapshot.DiskOf(*mount)) {
        found.Uuid = disk->Uuid;
        found.Label = disk->Label;
    }
    // The record is kept for the folder as written; when links lead elsewhere, the mount point
    // and root describe where its target lies, and mapping works on the resolved form.
    return found;
}

std::string WithoutTrailingSlash(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return std::string(path);
}

bool PathIsUnder(std::string_view path, std::string_view base) {
    const std::string b = WithoutTrailingSlash(base);
    const std::string p = WithoutTrailingSlash(path);
    // Every absolute path lies under the root.
    if (b == "/") return !p.empty() && p[0] == '/';
    // The byte after the prefix must be "/", so "/homer" is not under "/home", while "/home" and
    // "/home/x" are.
    return p == b || (p.size() > b.size() && p.compare(0, b.size(), b) == 0 && p[b.size()] == '/');
}

std::string JoinPath(std::string_view base, std::string_view tail) {
    std::string b = WithoutTrailingSlash(base);
    if (tail.empty()) return b;
    // Tail starts with "/", so the root base is dropped to avoid "//": "/" and "/a" give "/a", and
    // "/mnt/" and "/a" give "/mnt/a".
    if (b == "/") return std::string(tail);
    return b + std::string(tail);
}

}  // namespace marl
