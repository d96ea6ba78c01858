#pragma once
// Shared ground of the window tests: one QApplication on the offscreen platform, a fresh
// temporary program folder per test, small file writers, a catalogue builder and a recorder
// that answers the program's modal dialogs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ui/Modal.h"
#include "core/Format.h"
#include "core/RunState.h"
#include "settings/UiText.h"

namespace marl::test {

inline QApplication& TestApp() {
    static int argc = 1;
    static char name[] = "marl_gui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);  // lives until the process ends
    return *app;
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One database of a test catalogue; the fields not given get plausible values.
struct TestDb {
    std::string Name;
    std::string TotalItems = "0";
    bool Active = false;
    std::string SizeDatabase = "0";
    std::string TimeIndex = "-";
    std::string LastUpdate = "0";
    std::string RealName = "abcdefghijklm";
};

// The text of a Databases.ini holding `dbs` in order.
inline std::string CatalogueText(const std::vector<TestDb>& dbs) {
    auto line = [](const char* key, const std::string& value) {
        std::string k(key);
        return std::string(16 - k.size(), ' ') + k + value + "\n";
    };
    std::string text = ";Databases - NOT EDIT - v.2020\nNumberDatabases:" + std::to_string(dbs.size()) + "\n\n";
    for (const TestDb& db : dbs) {
        text += line("Active:", db.Active ? "True" : "False");
        text += line("NameDatabase:", db.Name);
        text += line("Include:", "/srv/" + db.Name + "/[///]");
        text += line("Exclude:", "");
        text += line("TotalItems:", db.TotalItems);
        text += line("SizeDatabase:", db.SizeDatabase);
        text += line("TimeIndex:", db.TimeIndex);
        text += line("LastUpdate:", db.LastUpdate);
        text += line("ScheduledDB:", "False");
        text += line("Every:", "1");
        text += line("TimeEvery:", "0");
        text += line("StartDate:", "0");
        text += line("StartTime:", "0");
        text += line("RealName:", db.RealName);
        text += line("ID:", "<disk>");
        text += "\n";
    }
    return text;
}

// Answers every modal dialog with its default result and remembers which ones opened and the
// text their panel showed.
class DialogRecorder {
public:
    DialogRecorder() {
        SetModalAnswer([this](QDialog& dialog) {
            Opened.push_back(dialog.objectName().toStdString());
            auto* panel = dialog.findChild<QLabel*>("PanelStop");
            Texts.push_back(panel ? panel->text().toStdString() : std::string());
            return int(QDialog::Accepted);
        });
    }
    ~DialogRecorder() { SetModalAnswer({}); }
    DialogRecorder(const DialogRecorder&) = delete;
    DialogRecorder& operator=(const DialogRecorder&) = delete;

    std::vector<std::string> Opened;
    std::vector<std::string> Texts;
};

// A fresh program folder (ending with "/") for each test, removed afterwards.
class ProgramFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        SetCurrentLocale(LocaleFormats{});
        ResetLang();
        AppRunState() = RunState{};
        std::string pattern = (std::filesystem::temp_directory_path() / "marlgui-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        Folder = pattern + "/";
    }
    void TearDown() override {
        AppRunState() = RunState{};
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }

    std::string Folder;  // the program folder

private:
    std::filesystem::path m_root;
};

}  // namespace marl::test
