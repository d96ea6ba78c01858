// The marker file of an index run: who holds it, when it is stale, and that a live holder's
// marker is never removed. Holders are real processes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "core/IndexFiles.h"
#include "core/RunMarker.h"
#include "core/Text.h"

namespace marl {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh folder. TearDown kills and reaps a holder child that is still running, so
// no process outlives the test.
class RunMarkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/marl-marker-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_dir = std::string(tmpl) + "/";
    }
    void TearDown() override {
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
        fs::remove_all(m_dir);
    }
    std::string Marker() const { return m_dir + kMarkerFileName; }
    void WriteMarker(const std::string& content) { WriteFileAtomic(Marker(), content); }
    // Sets both the access and the modification time to the given Unix seconds on the marker
    // itself, not on a link's target.
    void AgeMarker(std::int64_t unixSeconds) {
        const timespec times[2] = {{unixSeconds, 0}, {unixSeconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, Marker().c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }

    // A process that ran and has been reaped: its number names nobody now.
    static pid_t EndedProcess() {
        // The child is reaped before its number is returned, so not even a zombie still holds that
        // number.
        const pid_t pid = ::fork();
        if (pid == 0) ::_exit(0);
        ::waitpid(pid, nullptr, 0);
        return pid;
    }

    // A live child that took the marker of `dir` for itself and waits to be killed.
    void StartHolder() {
        // The child exits with code 3 if it could not take the marker, and otherwise sleeps until
        // killed. The parent polls every 2 ms, for at most 10 s, until the marker exists and
        // parses, because the child writes it on its own schedule.
        m_child = ::fork();
        ASSERT_GE(m_child, 0);
        if (m_child == 0) {
            const bool taken = CreateRunMarker(m_dir, "holder-child").Taken;
            if (!taken) ::_exit(3);
            for (;;) ::pause();
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!ParseMarker(FileExists(Marker()) ? ReadFileBytes(Marker()) : "") &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    void KillHolder() {
        ::kill(m_child, SIGKILL);
        ::waitpid(m_child, nullptr, 0);
        // SIGKILL leaves the child no chance to remove its marker. Resetting m_child keeps
        // TearDown from killing it a second time.
        m_child = -1;
    }

    std::string m_dir;
    pid_t m_child = -1;
};

// A claim writes a marker naming this process, with its start ticks and boot id. A second claim is
// refused even from the same process, with Holds giving "name (process pid)". ReleaseRunMarker
// then removes this process's own marker.
TEST_F(RunMarkerTest, OwnMarkerNamesThisProcessAndRefusesASecondRun) {
    const MarkerClaim first = CreateRunMarker(m_dir, "marlfind-cli");
    ASSERT_TRUE(first.Taken);
    const auto holder = ParseMarker(ReadFileBytes(Marker()));
    ASSERT_TRUE(holder);
    EXPECT_EQ(*holder, CurrentProcessHolder("marlfind-cli"));
    EXPECT_GT(holder->StartTicks, 0u);
    EXPECT_FALSE(holder->BootId.empty());

    const MarkerInfo info = InspectMarker(m_dir);
    EXPECT_EQ(info.State, MarkerState::Held);
    EXPECT_TRUE(info.Own);

    const MarkerClaim second = CreateRunMarker(m_dir, "other");
    EXPECT_FALSE(second.Taken);
    EXPECT_EQ(second.Holds, "marlfind-cli (process " + std::to_string(::getpid()) + ")");
    const std::string refusal = HeldMarkerText(m_dir, second.Holds);
    EXPECT_EQ(refusal.rfind("Please, Stop Index", 0), 0u) << refusal;
    EXPECT_NE(refusal.find(second.Holds), std::string::npos) << refusal;

    ReleaseRunMarker(m_dir);
    EXPECT_FALSE(FileExists(Marker()));
}

TEST_F(RunMarkerTest, StaleOnlyWhenTheHolderIsProvablyGone) {
    // Each variant changes one field of this process's holder: an ended pid, other start ticks,
    // another boot id, or another host. A holder on another host cannot be checked from here, so
    // it counts as held.
    const MarkerHolder me = CurrentProcessHolder("marlfind-cli");
    MarkerHolder ended = me;
    ended.Pid = EndedProcess();
    MarkerHolder reused = me;  // our number, but a process started at another moment
    reused.StartTicks += 1;
    MarkerHolder rebooted = me;
    rebooted.BootId = "00000000-0000-0000-0000-000000000000";
    MarkerHolder remote = ended;
    remote.Host = me.Host + "-elsewhere";
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    const struct {
        const char* Title;
        std::string Content;
        std::int64_t MTime;  // 0: now
        MarkerState State;
    } cases[] = {
        {"live holder", FormatMarker(me), 0, MarkerState::Held},
        {"holder ended", FormatMarker(ended), 0, MarkerState::Stale},
        {"number reused by another process", FormatMarker(reused), 0, MarkerState::Stale},
        {"made during an earlier boot", FormatMarker(rebooted), 0, MarkerState::Stale},
        {"holder on another computer", FormatMarker(remote), 0, MarkerState::Held},
        {"older program's empty line", "\n", 0, MarkerState::Held},
        {"older program's empty line from before the boot", "\n", 86400, MarkerState::Stale},
        {"caught half-written", FormatMarker(ended).substr(0, 20), 0, MarkerState::Held},
        {"not a marker of ours", "garbage\n", now - 60, MarkerState::Held},
    };
    // CheckMarker removes a stale marker and reports its path in Cleared. A held marker stays, and
    // Cleared is empty.
    for (const auto& c : cases) {
        WriteMarker(c.Content);
        // An MTime of 86400 is one day after the epoch, so an empty-line marker that old dates
        // from before the current boot and counts as stale. The garbage marker, only a minute old,
        // stays held.
        if (c.MTime != 0) AgeMarker(c.MTime);
        const MarkerInfo info = InspectMarker(m_dir);
        EXPECT_EQ(info.State, c.State) << c.Title;
        const MarkerCheck check = CheckMarker(m_dir);
        EXPECT_EQ(check.Held, c.State == MarkerState::Held) << c.Title;
        EXPECT_EQ(FileExists(Marker()), c.State == MarkerState::Held) << c.Title;
        EXPECT_EQ(check.Cleared.empty(), c.State == MarkerState::Held) << c.Title;
        if (c.State == MarkerState::Stale) {
            EXPECT_NE(check.Cleared.find(Marker()), std::string::npos) << check.Cleared;
        }
    }
    WriteMarker(FormatMarker(remote));
    EXPECT_NE(InspectMarker(m_dir).Holds.find("on the computer \"" + remote.Host + "\""), std::string::npos);
}

TEST_F(RunMarkerTest, AnotherLiveProcessKeepsItsMarkerUntilItIsKilled) {
    StartHolder();
    ASSERT_TRUE(FileExists(Marker()));
    const std::string held = "holder-child (process " + std::to_string(m_child) + ")";

    // ReleaseRunMarker removes only this process's own marker, so the child's marker stays.
    ReleaseRunMarker(m_dir);  // not ours: stays
    MarkerCheck check = CheckMarker(m_dir);
    EXPECT_TRUE(check.Held);
    EXPECT_EQ(check.Holds, held);
    const MarkerClaim refused = CreateRunMarker(m_dir);
    EXPECT_FALSE(refused.Taken);
    EXPECT_EQ(refused.Holds, held);
    EXPECT_TRUE(FileExists(Marker()));

    KillHolder();  // kill -9: the marker stays behind, stale
    EXPECT_TRUE(FileExists(Marker()));
    // The next claim finds the holder ended, clears the marker and says so in Cleared, then writes
    // a marker with this process's pid.
    const MarkerClaim taken = CreateRunMarker(m_dir, "next-run");
    EXPECT_TRUE(taken.Taken);
    EXPECT_NE(taken.Cleared.find("has ended"), std::string::npos) << taken.Cleared;
    EXPECT_NE(taken.Cleared.find(held), std::string::npos) << taken.Cleared;
    EXPECT_EQ(ParseMarker(ReadFileBytes(Marker()))->Pid, ::getpid());
}

// The link points at an empty-line file dated one day after the epoch, which would count as stale
// if it were read through the link. Instead it is held, and neither the link nor its target
// changes. A folder in the marker's place is likewise held, refuses a claim and stays.
TEST_F(RunMarkerTest, AMarkerThatIsALinkOrAFolderIsNeverRemovedNorFollowed) {
    const std::string target = m_dir + "target";
    WriteFileAtomic(target, "\n");
    const timespec old[2] = {{86400, 0}, {86400, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, target.c_str(), old, 0), 0);
    ASSERT_EQ(::symlink(target.c_str(), Marker().c_str()), 0);
    EXPECT_TRUE(CheckMarker(m_dir).Held);
    ReleaseRunMarker(m_dir);
    EXPECT_TRUE(fs::is_symlink(Marker()));
    EXPECT_EQ(ReadFileBytes(target), "\n");
    fs::remove(Marker());

    fs::create_directory(Marker());
    EXPECT_TRUE(CheckMarker(m_dir).Held);
    EXPECT_FALSE(CreateRunMarker(m_dir).Taken);
    EXPECT_TRUE(fs::is_directory(Marker()));
}

}  // namespace
}  // namespace marl
