// Disk identity: parsing captured lsblk outputs, the mount point rules, and the real command.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>

#include "core/Text.h"
#include "indexer/DiskIdentity.h"
#include "indexer/IndexerTestSupport.h"

namespace marl {
namespace {

using testing::TempDir;
using testing::WriteFile;

// A desktop with an EFI partition, root, swap, an unmounted partition, a disk without file
// system and two removable disks.
const std::vector<std::string> kDesktop = {
    "UUID                                 MOUNTPOINT", "                                     ",
    "7A3F-12C9                            /boot/efi",  "aaaa-1111                            /",
    "5c1e0f52-swap                        [SWAP]",     "0b6d2e7c-unmounted                   ",
    "                                     /srv/nofs",  "1A2B-3C4D                            /media/anna/USB",
    "9f9f-data                            /data",      "CAFE-0001                            /media/anna/Photos Disk",
};

TEST(DiskIdentity, ParsesCapturedOutputs) {
    EXPECT_EQ(ParseMountTable(kDesktop), (MountTable{"/boot/efi[///]7A3F-12C9", "/[///]aaaa-1111",
                                                     "[SWAP][///]5c1e0f52-swap", "/media/anna/USB[///]1A2B-3C4D",
                                                     "/data[///]9f9f-data", "/media/anna/Photos Disk[///]CAFE-0001"}));
    // The column is where the header puts it, whatever the widths.
    EXPECT_EQ(ParseMountTable({"UUID MOUNTPOINT", "ab   /x", "abcdef/y"}), (MountTable{"/x[///]ab", "f/y[///]abcde"}));
    EXPECT_EQ(ParseMountTable({"UUID MOUNTPOINTS", "ab   /x"}), MountTable{"/x[///]ab"});
    EXPECT_TRUE(ParseMountTable({"UUID TARGET", "abcd /x"}).empty());
    EXPECT_TRUE(ParseMountTable({"UUID MOUNTPOINT"}).empty());
    EXPECT_TRUE(ParseMountTable({}).empty());
}

TEST(DiskIdentity, BuildsOneGroupPerIncludedFolder) {
    const MountTable table = ParseMountTable(kDesktop);
    struct Case {
        std::vector<std::string> Folders;
        const char* Expected;
    };
    const Case cases[] = {
        {{"/media/anna/USB/photos"}, "<1A2B-3C4D>"},
        {{"/media/anna/USB"}, "<1A2B-3C4D>"},
        {{"/media/anna/USB/"}, "<1A2B-3C4D>"},
        {{"/media/anna/usb/photos"}, "<1A2B-3C4D>"},  // letter case ignored when matching the table
        {{"/media/anna/Photos Disk/2023/May"}, "<CAFE-0001>"},
        {{"/media/anna/Other/x"}, "<null>"},  // a disk that is not mounted
        {{"/media/anna"}, "<null>"},
        {{"/home/anna"}, "<aaaa-1111>"},  // anything else lies on the root file system
        {{"/data"}, "<9f9f-data>"},       // a folder that is a mount point itself
        {{"/DATA"}, "<aaaa-1111>"},       // ... matched with its exact case only
        {{"/data/sub"}, "<aaaa-1111>"},
        {{"music"}, "<null>"},
        {{"/home/anna", "", "/media/anna/USB/x"}, "<aaaa-1111><1A2B-3C4D>"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BuildDiskID(c.Folders, table), c.Expected) << (c.Folders.empty() ? "" : c.Folders[0]);
    }
    EXPECT_EQ(BuildDiskID({"/home/anna"}, MountTable{}), "<null>");
}

// Points PATH at one folder for the life of the object.
class PathOverride {
public:
    explicit PathOverride(const std::string& folder) {
        const char* old = ::getenv("PATH");
        m_old = old ? old : "";
        ::setenv("PATH", folder.c_str(), 1);
    }
    ~PathOverride() { ::setenv("PATH", m_old.c_str(), 1); }

private:
    std::string m_old;
};

void WriteScript(const std::string& path, const std::string& body) {
    WriteFile(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
}

TEST(DiskIdentity, MissingFailingOrVerboseLsblk) {
    TempDir tmp;
    {
        PathOverride path(tmp.Path());  // no lsblk there
        EXPECT_TRUE(ReadMountTable().empty());
        EXPECT_EQ(BuildDiskID({"/home", "/media/a/b/c"}), "<null><null>");
    }
    WriteScript(tmp / "lsblk", "printf 'UUID MOUNTPOINT\\nabcd /\\n'\nexit 3\n");
    {
        PathOverride path(tmp.Path());
        EXPECT_TRUE(ReadMountTable().empty());
    }
    // 60,000 lines (over a megabyte): read while the program runs, so it cannot block on the pipe.
    WriteScript(tmp / "lsblk",
                "[ \"$*\" = '-f -o UUID,MOUNTPOINT' ] || exit 9\n"
                "echo 'UUID       MOUNTPOINT'\n"
                "i=0; while [ $i -lt 60000 ]; do printf 'u%-9s /m%s\\n' $i $i; i=$((i+1)); done\n");
    {
        PathOverride path(tmp.Path() + ":/usr/bin:/bin");
        MountTable table = ReadMountTable();
        ASSERT_EQ(table.size(), 60000u);
        EXPECT_EQ(table.back(), "/m59999[///]u59999");
    }
}

TEST(DiskIdentity, ReadsTheRealLsblk) {
    // The same command read independently; both must give the same table.
    std::FILE* pipe = ::popen("lsblk -f -o UUID,MOUNTPOINT 2>/dev/null", "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    int status = ::pclose(pipe);
    if (status != 0) GTEST_SKIP() << "lsblk is not usable here";
    MountTable expected = ParseMountTable(SplitLines(output));
    EXPECT_EQ(ReadMountTable(), expected);
    EXPECT_FALSE(SplitLines(output).empty());
}

}  // namespace
}  // namespace marl
