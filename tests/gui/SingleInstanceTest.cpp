// One running program per program folder, checked with real processes of the real program.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <filesystem>
#include <thread>

#include "GuiTestSupport.h"
#include "app/SingleInstance.h"

namespace marl {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// True when some process holds the lock of `programFolder`.
bool LockHeld(const std::string& programFolder) {
    const int fd = ::open((programFolder + kInstanceLockFileName).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);  // releases the lock again when it was ours
    return held;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return condition();
}

class SingleInstanceTest : public test::ProgramFolderTest {
protected:
    void SetUp() override {
        test::ProgramFolderTest::SetUp();
        fs::copy_file(std::string(MARL_BIN_DIR) + "/marlfind", Folder + "marlfind");
    }
    void TearDown() override {
        for (QProcess* p : m_processes) {
            p->kill();
            p->waitForFinished(10000);
            delete p;
        }
        test::ProgramFolderTest::TearDown();
    }
    QProcess* Start() {
        auto* process = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QString::fromStdString(Folder + "marlfind"), {});
        m_processes.push_back(process);
        EXPECT_TRUE(process->waitForStarted(30000));
        return process;
    }

    std::vector<QProcess*> m_processes;
};

TEST_F(SingleInstanceTest, SecondStartEndsWithoutTouchingFilesAndACrashFreesTheLock) {
    // A stale marker that the first start-up removes in its last steps: once it is gone, the
    // first instance has finished emptying tmp/ and will touch neither file again.
    const auto writeStaleMarker = [this] {
        test::WriteText(Folder + "databases/semaphore", "\n");  // left before the machine last started
        fs::last_write_time(Folder + "databases/semaphore",
                            fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 20));
    };
    writeStaleMarker();
    QProcess* first = Start();
    ASSERT_TRUE(WaitFor([&] { return LockHeld(Folder); }, 60s));
    ASSERT_TRUE(WaitFor([&] { return !fs::exists(Folder + "databases/semaphore"); }, 60s));
    // Files a second start-up would delete if it ran.
    test::WriteText(Folder + "tmp/keep.txt", "keep");
    writeStaleMarker();

    QProcess* second = Start();
    ASSERT_TRUE(second->waitForFinished(60000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(fs::exists(Folder + "tmp/keep.txt"));
    EXPECT_TRUE(fs::exists(Folder + "databases/semaphore"));
    EXPECT_FALSE(fs::exists(Folder + "marl.ini"));
    EXPECT_EQ(first->state(), QProcess::Running);

    // A crashed first instance leaves its lock file behind, but not its lock.
    first->kill();
    ASSERT_TRUE(first->waitForFinished(30000));
    EXPECT_TRUE(fs::exists(Folder + kInstanceLockFileName));
    QProcess* third = Start();
    EXPECT_TRUE(WaitFor([&] { return !fs::exists(Folder + "databases/semaphore"); }, 60s));
    EXPECT_FALSE(fs::exists(Folder + "tmp/keep.txt"));
    EXPECT_EQ(third->state(), QProcess::Running);
}

}  // namespace
}  // namespace marl
