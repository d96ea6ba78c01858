// The mount watcher with a real file system: a loop-mounted ext4 image comes and goes while
// the watcher runs; the database on it changes state and, set to index on connect, is indexed.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "core/Catalogue.h"
#include "core/RunState.h"
#include "indexer/DiskState.h"
#include "indexer/IndexRun.h"
#include "indexer/IndexerTestSupport.h"
#include "indexer/LoopDisk.h"
#include "indexer/MountWatcher.h"

namespace marl {
namespace {

using testing::LoopDisk;
using testing::TempDir;

// States as the watcher's callback saw them, for the test thread to wait on.
class SeenStates {
public:
    void Push(DiskState state) {
        std::lock_guard lock(m_mutex);
        m_last = state;
        ++m_count;
        m_changed.notify_all();
    }
    // Waits (at most 10 s, a bound for a broken watcher, not a speed goal) for `state`.
    bool WaitFor(DiskState state) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_count > 0 && m_last == state; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    DiskState m_last = DiskState::Unknown;
    int m_count = 0;
};

TEST(MountWatcher, SeesALoopDiskComeAndGoAndIndexesItOnConnect) {
    TempDir dir;
    LoopDisk disk(dir.Path(), "MARLTEST");
    if (!disk.SkipReason().empty()) GTEST_SKIP() << disk.SkipReason();
    const std::string mountPoint = dir / "media/MARLTEST";
    if (!disk.Mount(mountPoint)) GTEST_SKIP() << disk.SkipReason();
    testing::WriteFile(mountPoint + "/hello.txt", "hi");

    // A database of the disk, its identity learnt while it is connected.
    const std::string db = dir / "db/";
    testing::MakeDir(db);
    DatabaseEntry row;
    row.NameDatabase = "stick";
    row.RealName = "abcdefghijklm";
    row.Include = mountPoint + "[///]";
    row.ID = "<null>";
    row.Every = "1";
    row.TimeEvery = "2";
    row.StartDate = row.StartTime = row.LastUpdate = row.TotalItems = row.SizeDatabase = "0";
    DatabaseSettingsMap settings;
    settings[row.RealName].IndexOnConnect = true;
    settings[row.RealName].Folders = SeenFolderDisks(IncludedFolders(row.Include), {}, ReadDiskSnapshot());
    ASSERT_EQ(settings[row.RealName].Folders.size(), 1u);
    const FolderDisk seen = settings[row.RealName].Folders[0].Disk;
    ASSERT_FALSE(seen.Uuid.empty()) << "neither lsblk nor blkid named the image's UUID";
    EXPECT_EQ(seen.Label, "MARLTEST");
    EXPECT_EQ(seen.MountPoint, mountPoint);

    auto evaluate = [&] {
        return EvaluateRow(row, &settings[row.RealName], ReadDiskSnapshot(), FolderExistsNow).State;
    };
    disk.Unmount();
    const DiskState before = evaluate();
    EXPECT_EQ(before, DiskState::NotConnected);

    SeenStates states;
    {
        MountWatcher watcher([&] { states.Push(evaluate()); });
        ASSERT_TRUE(disk.Mount(mountPoint));
        ASSERT_TRUE(states.WaitFor(DiskState::Connected));

        const std::vector<std::string> due =
            NewlyConnected({{row.RealName, before}}, {{row.RealName, DiskState::Connected}}, settings);
        ASSERT_EQ(due, std::vector<std::string>{row.RealName});
        std::vector<DatabaseEntry> rows{row};
        std::vector<SearchDbRow> searchRows;
        RunState run;
        IndexProgress progress;
        const IndexEnvironment env{db, run, progress, {}, LocaleFormats{}};
        const IndexRunResult result =
            IndexRun(rows, searchRows, env, [&](const DatabaseEntry& r) { return r.RealName == due[0]; });
        EXPECT_EQ(result.Indexed, std::vector<std::size_t>{0});
        bool found = false;
        for (const auto& entry : testing::ReadIndex(db, row.RealName).Entries)
            found = found || entry.Name == "hello.txt";
        EXPECT_TRUE(found);

        disk.Unmount();
        EXPECT_TRUE(states.WaitFor(DiskState::NotConnected));
    }
}

}  // namespace
}  // namespace marl
