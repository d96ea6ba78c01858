// The window's start-up with hostile or foreign files around it: a scratch folder that is a
// link, the marker of another program's live index run, and window bounds larger than any screen.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <chrono>
#include <filesystem>
#include <thread>

#include "GuiTestSupport.h"
#include "app/IndexTab.h"
#include "app/MarlApp.h"
#include "core/RunMarker.h"
#include "core/Text.h"

namespace marl {
namespace {

namespace fs = std::filesystem;
using test::DialogRecorder;
using test::WriteText;

class FileSafetyGuiTest : public test::ProgramFolderTest {
protected:
    void TearDown() override {
        if (m_holder > 0) {
            ::kill(m_holder, SIGKILL);
            ::waitpid(m_holder, nullptr, 0);
        }
        test::ProgramFolderTest::TearDown();
    }

    // Another program's index run: a live process that took the marker and keeps it.
    void StartForeignRun(const std::string& dbFolder) {
        fs::create_directories(dbFolder);
        m_holder = ::fork();
        ASSERT_GE(m_holder, 0);
        if (m_holder == 0) {
            if (!CreateRunMarker(dbFolder, "marlfind-cli").Taken) ::_exit(3);
            for (;;) ::pause();
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (FileExists(dbFolder + "semaphore") && ParseMarker(ReadFileBytes(dbFolder + "semaphore"))) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        FAIL() << "the foreign run did not take the marker";
    }
    void EndForeignRun() {
        ::kill(m_holder, SIGKILL);  // as a crash would: the marker stays behind
        ::waitpid(m_holder, nullptr, 0);
        m_holder = -1;
    }

    pid_t m_holder = -1;
};

TEST_F(FileSafetyGuiTest, AScratchFolderThatIsALinkIsReplacedAndItsTargetKept) {
    const std::string victim = Folder + "victim/";
    WriteText(victim + "precious.txt", "keep me");
    WriteText(victim + "sub/deeper.txt", "keep me too");
    fs::create_directory_symlink(victim, Folder + "tmp");
    std::vector<std::string> messages;
    SetModalAnswer([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) messages.push_back(box->text().toStdString());
        return int(QDialog::Accepted);
    });

    {
        MarlApp app(Folder);
    }
    SetModalAnswer({});

    EXPECT_EQ(test::ReadText(victim + "precious.txt"), "keep me");
    EXPECT_EQ(test::ReadText(victim + "sub/deeper.txt"), "keep me too");
    EXPECT_FALSE(fs::is_symlink(Folder + "tmp"));
    EXPECT_TRUE(fs::is_directory(Folder + "tmp"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("link"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find(Folder + "tmp/"), std::string::npos) << messages[0];
}

TEST_F(FileSafetyGuiTest, StartUpKeepsALiveRunsMarkerAndClearsItOnlyOnceItsHolderIsGone) {
    const std::string db = Folder + "databases/";
    WriteText(db + "Databases.ini", test::CatalogueText({{"Docs", "12", true}}));
    StartForeignRun(db);
    DialogRecorder dialogs;

    {
        MarlApp app(Folder);
        EXPECT_TRUE(fs::exists(db + "semaphore"));  // the companion's run goes on undisturbed
        EXPECT_EQ(ParseMarker(ReadFileBytes(db + "semaphore"))->Pid, m_holder);
        app.Main().Index->BitBtnNewDB->click();
        EXPECT_EQ(dialogs.Opened, (std::vector<std::string>{"TStopIndexMain"}));
        app.Main().close();  // closing does not take it either
        EXPECT_TRUE(fs::exists(db + "semaphore"));
    }

    EndForeignRun();
    MarlApp again(Folder);
    EXPECT_FALSE(fs::exists(db + "semaphore"));
}

TEST_F(FileSafetyGuiTest, WindowBoundsBeyondTheScreenAreClampedToIt) {
    WriteText(Folder + "marl.ini", ";Marlfind INI\n00000040:30000\n00000050:30000\n00000060:-20000\n00000070:90000\n");
    MarlApp app(Folder);
    TMarlMain& main = app.Main();
    // The screen's free area, but never below the window's own minimum size (the test screen is
    // narrower than that).
    const QRect area = QGuiApplication::primaryScreen()->availableVirtualGeometry();
    const QSize fitted = area.size().expandedTo(main.minimumSize());
    EXPECT_EQ(main.size(), fitted);
    EXPECT_EQ(main.pos(), area.topLeft());
    main.show();
    QApplication::processEvents();
    EXPECT_EQ(main.size(), fitted);
}

}  // namespace
}  // namespace marl
