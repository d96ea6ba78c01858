// The per-database settings travel with exported databases and land under the RealNames the
// import gives them; the archive's catalogue stays the one older programs read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArchiveTestSupport.h"
#include "core/CatalogueStore.h"
#include "core/DatabaseSettings.h"
#include "dbadmin/ExportArchive.h"
#include "dbadmin/ImportArchive.h"

namespace marl::test {
namespace {

class SettingsCarryTest : public ProgramFolderTest {};

TEST_F(SettingsCarryTest, ExportCarriesTheChosenDatabasesSettingsAndImportRenamesThem) {
    std::vector<DatabaseEntry> rows = {MakeRow("alpha", "aaaaaaaaaaaaa", "1"), MakeRow("beta", "bbbbbbbbbbbbb", "1")};
    for (const DatabaseEntry& r : rows)
        WriteIndexFiles(m_db, r.RealName, SamplePrt(r.NameDatabase), SampleDbt(r.NameDatabase));
    std::vector<SearchDbRow> search;
    WriteDataBases(m_db, rows, search);
    CatalogueStore store(m_db);
    const FolderDiskRecord disk{"/media/al/BACKUP", {"1A2B-3C4D", "BACKUP", "/media/al/BACKUP", "/"}};
    store.TransactSettings([&](DatabaseSettingsMap& s) {
        s["aaaaaaaaaaaaa"].IndexOnConnect = true;
        s["aaaaaaaaaaaaa"].Folders = {disk};
        s["bbbbbbbbbbbbb"].IndexOnConnect = true;
    });

    const std::string out = m_root + "one.exp";
    ExportDatabases({rows[0]}, m_db, m_tmp, out, {});
    std::string packedText;
    for (const auto& [name, content] : ReadZip(out))
        if (name == kDatabaseSettingsFileName) packedText = content;
    ASSERT_FALSE(packedText.empty());
    const DatabaseSettingsMap packed = ParseDatabaseSettings(packedText);
    EXPECT_EQ(packed.size(), 1u) << "only the exported database's settings";

    // Imported into the same folder, alpha needs a fresh RealName: its settings follow it, and
    // nothing is logged as a stray file.
    std::vector<std::string> log;
    ArchiveCallbacks cb;
    cb.Log = [&](const std::string& line) { log.push_back(line); };
    std::vector<DatabaseEntry> after;
    ImportDatabases(out, m_db, m_tmp, after, search, cb);
    ASSERT_EQ(after.size(), 3u);
    const std::string fresh = after[2].RealName;
    ASSERT_NE(fresh, "aaaaaaaaaaaaa");
    const DatabaseSettingsMap stored = store.ReadSettings();
    ASSERT_EQ(stored.count(fresh), 1u);
    EXPECT_TRUE(stored.at(fresh).IndexOnConnect);
    EXPECT_EQ(stored.at(fresh).Folders, std::vector<FolderDiskRecord>{disk});
    EXPECT_EQ(stored.count("bbbbbbbbbbbbb"), 1u);
    for (const std::string& line : log) EXPECT_EQ(line.find("Not imported"), std::string::npos) << line;
}

}  // namespace
}  // namespace marl::test
