// kill -9 of a real `marlfind-cli index` at random moments and at each rename of its index files:
// afterwards the catalogue reads, the pair of index files is the old or the new one (never a
// mix), a live run's marker refuses and names its holder, and the next run works.
//
// MARL_CRASH_KILLS sets the number of random kills (default 40) for a longer run by hand.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <thread>

#include "cli/CliTestSupport.h"
#include "core/Catalogue.h"
#include "core/CatalogueStore.h"
#include "core/DatabaseSettings.h"
#include "core/IndexFiles.h"
#include "core/Text.h"
#include "indexer/IndexerTestSupport.h"

namespace marl {
namespace {

namespace fs = std::filesystem;
using testing::CliPath;
using testing::MakeDir;
using testing::ProcessResult;
using testing::RunProcess;
using testing::TempDir;
using testing::WriteFile;

std::string ReadAll(int fd) {
    std::string out;
    char buf[65536];
    ssize_t n = 0;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return out;
}

class CrashSafetyTest : public ::testing::Test {
protected:
    void SetUp() override {
        MakeDir(scratch);
        MakeDir(tree + "v/inner");
        // Enough entries that a run lasts a while; "v" is renamed to "w" and back between runs,
        // which changes paths in the folder file and a name in the entry file.
        for (int d = 0; d < 60; ++d) {
            const std::string dir = tree + "d" + std::to_string(d) + "/";
            MakeDir(dir);
            for (int f = 0; f < 40; ++f) WriteFile(dir + "file-" + std::to_string(f) + ".txt", "x");
        }
        for (int f = 0; f < 20; ++f) WriteFile(tree + "v/inner/" + std::to_string(f), "y");
        for (const std::string& folder : {db, refDb}) {
            ProcessResult r = Cli(folder, {"create", "--title", "Tree", "--include", tree});
            ASSERT_EQ(r.ExitCode, 0) << r.Err;
            realNames.push_back(Trim(r.Out));
        }
    }

    ProcessResult Cli(const std::string& dbFolder, std::vector<std::string> args) {
        args.insert(args.begin(), {CliPath(), "--databases", dbFolder});
        return RunProcess(args, scratch);
    }
    void Toggle() {
        const bool atV = fs::exists(tree + "v");
        fs::rename(tree + (atV ? "v" : "w"), tree + (atV ? "w" : "v"));
    }

    // The pair as a reader gets it, "<folder file>|<entry file>"; empty when there is none yet.
    std::string ReadPair(const std::string& dbFolder, const std::string& realName) {
        if (!FileExists(dbFolder + realName + ".dbt")) return {};
        IndexPair pair = OpenIndexPair(dbFolder, realName);
        const std::string folders = ReadAll(pair.ReleaseFolderFd());
        return folders + "|" + ReadAll(pair.ReleaseEntryFd());
    }
    // What a complete run over the tree as it is now writes: a reference run in its own folder.
    std::string Reference() {
        ProcessResult r = Cli(refDb, {"index", "Tree"});
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        return ReadPair(refDb, realNames[1]);
    }

    // Starts `index Tree` in the main folder; `pauseAt` names a step where it stops itself.
    pid_t StartIndex(const std::string& pauseAt = {}) {
        std::vector<std::string> env;
        if (!pauseAt.empty()) env.push_back("MARL_TEST_PAUSE_AT=" + pauseAt);
        return testing::SpawnProcess({CliPath(), "--databases", db, "index", "Tree"}, scratch + "out", scratch + "err",
                                     env);
    }
    static void KillAndReap(pid_t pid) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    // Waits until `pid` stopped itself; false when it ended instead or took too long.
    static bool WaitStopped(pid_t pid) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            const pid_t r = ::waitpid(pid, &status, WNOHANG | WUNTRACED);
            if (r == pid) return WIFSTOPPED(status);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // After a kill: the catalogue reads with its one row and the pair is `before` or `after`.
    void ExpectWhole(const std::string& before, const std::string& after, const std::string& when) {
        std::vector<DatabaseEntry> rows;
        std::vector<SearchDbRow> searchRows;
        ASSERT_NO_THROW(ReadDataBases(db, rows, searchRows)) << when;
        ASSERT_EQ(rows.size(), 1u) << when;
        const std::string now = ReadPair(db, realNames[0]);
        EXPECT_TRUE(now == before || now == after) << when << ": the index files are neither the old nor the new pair";
        if (now == after && after != before) ++newPairs;
    }

    // A run to its end: not refused by what the killed run left, the pair is the new one, and
    // nothing of the interrupted runs remains.
    void ExpectNextRunWorks(const std::string& expected) {
        ProcessResult r = Cli(db, {"index", "Tree"});
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_EQ(ReadPair(db, realNames[0]), expected);
        EXPECT_EQ(ReadFileBytes(db + realNames[0] + ".prt") + "|" + ReadFileBytes(db + realNames[0] + ".dbt"), expected);
        for (const auto& e : fs::directory_iterator(db)) {
            const std::string name = e.path().filename().string();
            EXPECT_TRUE(name == "Databases.ini" || name == kCatalogueLockName || name == kDatabaseSettingsFileName ||
                        name == realNames[0] + ".prt" || name == realNames[0] + ".dbt")
                << "left over: " << name;
        }
    }

    TempDir tmp;
    std::string scratch = tmp / "scratch/";
    std::string tree = tmp / "tree/";
    std::string db = tmp / "db/";
    std::string refDb = tmp / "ref/";
    std::vector<std::string> realNames;  // main folder, reference folder
    int newPairs = 0;
};

TEST_F(CrashSafetyTest, KilledAtEachRenameTheRunLeavesAWholePairAndNamesItselfWhileAlive) {
    std::string current = Reference();
    ASSERT_EQ(Cli(db, {"index", "Tree"}).ExitCode, 0);
    ASSERT_EQ(ReadPair(db, realNames[0]), current);
    const struct {
        const char* Step;
        bool NewPair;  // the new pair is current once the entry file was renamed
    } steps[] = {{"rename1", false}, {"rename2", false}, {"rename3", true}, {"renamed", true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Step);
        Toggle();
        const std::string next = Reference();
        ASSERT_NE(next, current);
        const pid_t pid = StartIndex(step.Step);
        ASSERT_TRUE(WaitStopped(pid));

        // Alive (only stopped): its marker refuses others and names it.
        const std::string holder = "marlfind-cli (process " + std::to_string(pid) + ")";
        for (const std::vector<std::string>& args : {std::vector<std::string>{"index", "Tree"}, {"search", "file"}}) {
            ProcessResult refused = Cli(db, args);
            EXPECT_EQ(refused.ExitCode, 2) << args[0];
            EXPECT_NE(refused.Err.find("Please, Stop Index"), std::string::npos) << refused.Err;
            EXPECT_NE(refused.Err.find(holder), std::string::npos) << refused.Err;
        }
        KillAndReap(pid);
        ASSERT_TRUE(FileExists(db + kMarkerFileName));  // left behind by the kill
        ExpectWhole(current, next, step.Step);
        EXPECT_EQ(ReadPair(db, realNames[0]), step.NewPair ? next : current);

        // The next command clears the marker of the killed run, saying so, and searches.
        ProcessResult search = Cli(db, {"search", "--count", "file-1.txt"});
        EXPECT_EQ(search.ExitCode, 0) << search.Err;
        EXPECT_NE(search.Err.find("removed the marker"), std::string::npos) << search.Err;
        EXPECT_NE(search.Err.find(holder + " has ended"), std::string::npos) << search.Err;
        EXPECT_EQ(search.Out, "60\n");
        ExpectNextRunWorks(next);
        current = next;
    }
}

TEST_F(CrashSafetyTest, KilledAtRandomMomentsTheIndexIsNeverMixed) {
    int kills = 40;
    if (const char* n = std::getenv("MARL_CRASH_KILLS")) kills = std::max(1, std::atoi(n));
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);

    // How long a whole run takes, start of the process included: kills land anywhere in it.
    std::string current = Reference();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Cli(db, {"index", "Tree"}).ExitCode, 0);
    const auto runTime = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(ReadPair(db, realNames[0]), current);
    std::uniform_int_distribution<long long> delay(
        0, std::chrono::duration_cast<std::chrono::microseconds>(runTime).count() * 5 / 4);

    for (int i = 0; i < kills; ++i) {
        Toggle();
        const std::string next = Reference();
        const pid_t pid = StartIndex();
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        KillAndReap(pid);
        ExpectWhole(current, next, "kill " + std::to_string(i + 1));
        if (::testing::Test::HasFailure()) break;
        current = ReadPair(db, realNames[0]);
        if (i % 10 == 9) {  // now and then a run to its end over what the kills left
            ExpectNextRunWorks(next);
            current = next;
        }
    }
    Toggle();
    ExpectNextRunWorks(Reference());
    std::cout << "[ kills    ] " << kills << " kills, " << newPairs << " of them after the new pair was in place\n";
}

}  // namespace
}  // namespace marl
