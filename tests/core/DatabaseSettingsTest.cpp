// The per-database settings beside the catalogue: the file format, and its changes as locked
// transactions of the catalogue store that leave Databases.ini untouched.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "core/Catalogue.h"
#include "core/CatalogueStore.h"
#include "core/DatabaseSettings.h"
#include "core/Format.h"
#include "core/Text.h"
#include "settings/UiText.h"

namespace marl {
namespace {

namespace fs = std::filesystem;

// Each data line is RealName, key and values, joined by "[///]". Lines with unknown keys are kept
// verbatim in OtherLines. A line without a separator and the empty line are dropped.
TEST(DatabaseSettings, RoundTripKeepsUnknownLinesAndSkipsDamagedOnes) {
    const std::string text =
        ";Marlfind database settings: RealName[///]key[///]values\n"
        "bbbbbbbbbbbbb[///]IndexOnConnect[///]1\n"
        "bbbbbbbbbbbbb[///]Folder[///]/media/al ice/BACKUP/x[///]1A2B-3C4D[///]BACKUP[///]/media/al ice/BACKUP[///]/\n"
        "bbbbbbbbbbbbb[///]Colour[///]blue\n"
        "aaaaaaaaaaaaa[///]IndexOnConnect[///]0\n"
        "no separator at all\n"
        "\n";
    const DatabaseSettingsMap parsed = ParseDatabaseSettings(text);
    ASSERT_EQ(parsed.count("bbbbbbbbbbbbb"), 1u);
    const DatabaseSettings& b = parsed.at("bbbbbbbbbbbbb");
    EXPECT_TRUE(b.IndexOnConnect);
    ASSERT_EQ(b.Folders.size(), 1u);
    EXPECT_EQ(b.Folders[0].Folder, "/media/al ice/BACKUP/x");
    // The four values after a folder path form its FolderDisk. Spaces inside values are kept,
    // since only "[///]" splits fields.
    EXPECT_EQ(b.Folders[0].Disk, (FolderDisk{"1A2B-3C4D", "BACKUP", "/media/al ice/BACKUP", "/"}));
    EXPECT_EQ(b.OtherLines, std::vector<std::string>{"bbbbbbbbbbbbb[///]Colour[///]blue"});
    // "0" parses as false, but the database still gets a map entry.
    EXPECT_FALSE(parsed.at("aaaaaaaaaaaaa").IndexOnConnect);
    // A database without any setting leaves no line behind.
    const DatabaseSettingsMap again = ParseDatabaseSettings(FormatDatabaseSettings(parsed));
    EXPECT_EQ(again.size(), 1u);
    EXPECT_EQ(again.at("bbbbbbbbbbbbb"), b);
}

class DatabaseSettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetLang();
        SetCurrentLocale(LocaleFormats{});
        char tmpl[] = "/tmp/marl-dbsettings-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        // The trailing slash is needed because file names such as "Databases.ini" are appended
        // directly.
        m_db = std::string(tmpl) + "/";
    }
    void TearDown() override { fs::remove_all(m_db); }

    // Fills every stored field, so the store can write the catalogue without empty required
    // values.
    static DatabaseEntry Row(const std::string& title, const std::string& realName) {
        DatabaseEntry row;
        row.NameDatabase = title;
        row.RealName = realName;
        row.Include = "/data/" + title + "[///]";
        row.TotalItems = row.SizeDatabase = row.LastUpdate = row.StartDate = row.StartTime = "0";
        row.TimeIndex = "-";
        row.TypeSheduled = "0";
        row.Every = "1";
        row.TimeEvery = "0";
        row.ID = "<null>";
        RefreshDisplayFields(row);
        return row;
    }

    std::string m_db;
};

TEST_F(DatabaseSettingsStoreTest, ChangesLeaveTheCatalogueAsItWasAndFollowItsRows) {
    CatalogueStore store(m_db);
    // Transact saves the rows to the catalogue. Its bytes are captured afterwards, so later
    // settings changes can be compared against them.
    store.Transact([](std::vector<DatabaseEntry>& rows) {
        rows.push_back(Row("one", "aaaaaaaaaaaaa"));
        rows.push_back(Row("two", "bbbbbbbbbbbbb"));
    });
    const std::string catalogue = ReadFileBytes(m_db + "Databases.ini");

    store.TransactSettings([](DatabaseSettingsMap& s) {
        s["aaaaaaaaaaaaa"].IndexOnConnect = true;
        s["bbbbbbbbbbbbb"].IndexOnConnect = true;
        s["zzzzzzzzzzzzz"].IndexOnConnect = true;  // no such database: dropped
    });
    // A settings transaction rewrites only the settings file. Databases.ini stays byte for byte
    // the same.
    EXPECT_EQ(ReadFileBytes(m_db + "Databases.ini"), catalogue);
    DatabaseSettingsMap stored = store.ReadSettings();
    // Only RealNames present in the catalogue keep their settings, so zzzzzzzzzzzzz is gone.
    EXPECT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored.count("zzzzzzzzzzzzz"), 0u);

    // The catalogue reader knows nothing of the file and reads the same rows.
    std::vector<DatabaseEntry> rows;
    std::vector<SearchDbRow> search;
    ReadDataBases(m_db, rows, search);
    EXPECT_EQ(rows.size(), 2u);

    // A database that leaves the catalogue takes its settings along; the last one removes the file.
    store.Transact([](std::vector<DatabaseEntry>& r) { r.erase(r.begin()); });
    stored = store.ReadSettings();
    EXPECT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.count("bbbbbbbbbbbbb"), 1u);
    store.TransactSettings([](DatabaseSettingsMap& s) { s["bbbbbbbbbbbbb"].IndexOnConnect = false; });
    // With bbbbbbbbbbbbb's only setting now false, no database has any setting left, so the
    // settings file is deleted rather than written empty.
    EXPECT_FALSE(FileExists(m_db + kDatabaseSettingsFileName));
}

}  // namespace
}  // namespace marl
