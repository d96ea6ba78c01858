// The window living portably (a folder the user writes) and installed (an installation's bin
// folder, each user's files in the XDG folders of a home), and the About box telling which.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <filesystem>
#include <memory>

#include "GuiTestSupport.h"
#include "SetupTestSupport.h"
#include "app/MarlApp.h"
#include "app/TAboutMain.h"
#include "ui/Widgets.h"
#include "core/ProgramFolders.h"
#include "settings/SettingsFile.h"
#include "settings/TSetupMain.h"

namespace marl {
namespace {

namespace fs = std::filesystem;
using test::WriteText;

class LivingTest : public test::ProgramFolderTest {
protected:
    // Opens the About box with the link, returns the folder lines it shows and closes it again.
    QStringList AboutLines(MarlApp& app) {
        TAboutMain& about = *app.Windows().About;
        QTest::mouseClick(app.Main().StaticTextAbout, Qt::LeftButton);
        EXPECT_TRUE(about.isVisible());
        const QStringList lines = about.LabelFolders->text().split('\n');
        QTest::mouseClick(about.BitBtnOk, Qt::LeftButton);
        EXPECT_FALSE(about.isVisible());
        return lines;
    }
};

TEST_F(LivingTest, APortableFolderKeepsEverythingBesideTheProgramAndSaysSo) {
    WriteText(Folder + "lang/Tragbar.txt", "vCap9500=\"Tragbar: alles beim Programm\"\nvCap9530=\"Einstellungen:\"\n");
    MarlApp app(Folder);
    ASSERT_EQ(app.State().Folders.Mode, LivingMode::Portable);
    EXPECT_EQ(AboutLines(app), (QStringList{
                                   QString::fromStdString(UiText("vCap9500")),
                                   "Program: " + QString::fromStdString(Folder),
                                   "Settings: " + QString::fromStdString(Folder + "marl.ini"),
                                   "Languages: " + QString::fromStdString(Folder + "lang/"),
                                   "Databases: " + QString::fromStdString(Folder + "databases/"),
                                   "Temporary files: " + QString::fromStdString(Folder + "tmp/"),
                                   "Lock file: " + QString::fromStdString(Folder + "marlfind.lock"),
                               }));

    // The box is written in the language chosen since.
    test::Choose(app.Windows().Setup->ComboLanguage, "Tragbar.txt");
    const QStringList translated = AboutLines(app);
    ASSERT_EQ(translated.size(), 7);
    EXPECT_EQ(translated[0], "Tragbar: alles beim Programm");
    EXPECT_EQ(translated[2], "Einstellungen: " + QString::fromStdString(Folder + "marl.ini"));

    app.Main().close();
    EXPECT_TRUE(fs::exists(Folder + "marl.ini"));
}

TEST_F(LivingTest, AnInstalledWindowKeepsTheUsersFilesInTheHomeAndReadsTheirLanguagesFirst) {
    // <Folder>usr/bin/ beside <Folder>usr/share/marlfind/lang/, and a home with its XDG folders.
    const std::string bin = Folder + "usr/bin/";
    const std::string shipped = Folder + "usr/share/marlfind/lang/";
    fs::create_directories(bin);
    WriteText(shipped + "Deutsch.txt", "vCap0010=\"Suche\"\n");
    WriteText(shipped + "Espanol.txt", "vCap0010=\"Buscar\"\n");
    const std::string home = Folder + "home/";
    const FolderEnvironment env{home, home + "config", home + "data", "", ""};
    WriteText(home + "data/marlfind/lang/Deutsch.txt", "vCap0010=\"Meine Suche\"\n");
    // A databases folder chosen in Setup earlier wins over the default one.
    fs::create_directories(Folder + "elsewhere");
    WriteText(home + "config/marlfind/marl.ini", "00001040:" + Folder + "elsewhere/\n");

    {
        MarlApp app(ChooseProgramFolders(bin, env));
        const ProgramFolders& folders = app.State().Folders;
        ASSERT_EQ(folders.Mode, LivingMode::Installed);
        EXPECT_EQ(folders.Databases, Folder + "elsewhere/");
        EXPECT_TRUE(fs::is_directory(home + "data/marlfind/databases"));  // the default exists for a reset
        EXPECT_TRUE(fs::is_directory(home + ".cache/marlfind"));

        const QStringList about = AboutLines(app);
        ASSERT_EQ(about.size(), 7);
        EXPECT_EQ(about[0], QString::fromStdString(UiText("vCap9510")));
        EXPECT_EQ(about[2], "Settings: " + QString::fromStdString(home + "config/marlfind/marl.ini"));
        EXPECT_EQ(about[3], "Languages: " + QString::fromStdString(home + "data/marlfind/lang/, " + shipped));
        EXPECT_EQ(about[4], "Databases: " + QString::fromStdString(Folder + "elsewhere/"));
        EXPECT_EQ(about[5], "Temporary files: " + QString::fromStdString(home + ".cache/marlfind/tmp/"));
        EXPECT_EQ(about[6], "Lock file: " + QString::fromStdString(home + ".cache/marlfind/marlfind.lock"));

        // Each language once; the user's own file wins over the shipped one of the same name.
        QComboBox* languages = app.Windows().Setup->ComboLanguage;
        ASSERT_EQ(languages->count(), 3);
        EXPECT_EQ(languages->itemText(0), "English");  // the built-in texts
        EXPECT_EQ(languages->itemText(1), "Deutsch.txt");
        EXPECT_EQ(languages->itemText(2), "Espanol.txt");
        test::Choose(languages, "Deutsch.txt");
        EXPECT_EQ(app.Main().PageControl1->tabText(0), "Meine Suche");
        test::Choose(languages, "Espanol.txt");
        EXPECT_EQ(app.Main().PageControl1->tabText(0), "Buscar");
        app.Main().close();
    }
    // The settings went to the home; nothing was written beside the program.
    const IniSettings saved = ReadIni(home + "config/marlfind/marl.ini");
    EXPECT_EQ(saved.LanguageName, "Espanol.txt");
    EXPECT_EQ(saved.DatabaseFolder, Folder + "elsewhere/");
    EXPECT_TRUE(fs::is_empty(bin));
}

}  // namespace
}  // namespace marl
