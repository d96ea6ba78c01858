// The catalogue store: merging a caller's changes with what other programs wrote meanwhile,
// locked transactions from many processes at once, and damaged files that are never written.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/Catalogue.h"
#include "core/CatalogueStore.h"
#include "core/Error.h"
#include "core/Format.h"
#include "core/Text.h"
#include "settings/UiText.h"

namespace marl {
namespace {

namespace fs = std::filesystem;

DatabaseEntry Row(const std::string& title, const std::string& realName, const std::string& items = "0") {
    DatabaseEntry row;
    row.NameDatabase = title;
    row.RealName = realName;
    row.Include = "/data/" + title + "[///]";
    row.TotalItems = items;
    row.SizeDatabase = "0";
    row.TimeIndex = "-";
    row.LastUpdate = "0";
    row.TypeSheduled = "0";
    row.Every = "1";
    row.TimeEvery = "0";
    row.StartDate = "0";
    row.StartTime = "0";
    row.ID = "<x>";
    RefreshDisplayFields(row);
    return row;
}

std::vector<std::string> Titles(const std::vector<DatabaseEntry>& rows) {
    std::vector<std::string> out;
    for (const DatabaseEntry& r : rows) out.push_back(r.NameDatabase + ":" + r.TotalItems);
    return out;
}

class CatalogueStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetLang();
        SetCurrentLocale(LocaleFormats{});
        char tmpl[] = "/tmp/marl-store-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_root = tmpl;
        m_db = m_root + "/";
    }
    void TearDown() override { fs::remove_all(m_root); }

    void WriteRows(const std::vector<DatabaseEntry>& rows) {
        std::vector<SearchDbRow> search;
        WriteDataBases(m_db, rows, search);
    }
    std::vector<DatabaseEntry> OnDisk() {
        std::vector<DatabaseEntry> rows;
        std::vector<SearchDbRow> search;
        ReadDataBases(m_db, rows, search);
        return rows;
    }

    std::string m_root, m_db;
};

struct MergeCase {
    const char* what;
    std::vector<DatabaseEntry> base, mine, current;
    std::vector<std::string> expected;
};

TEST(MergeCatalogueTest, KeepsWhatOthersDidAndAppliesWhatTheCallerDid) {
    const DatabaseEntry a = Row("a", "aaaaaaaaaaaaa"), b = Row("b", "bbbbbbbbbbbbb"), c = Row("c", "ccccccccccccc");
    const DatabaseEntry a5 = Row("a", "aaaaaaaaaaaaa", "5"), b7 = Row("b", "bbbbbbbbbbbbb", "7");
    const std::vector<MergeCase> cases = {
        {"nothing changed", {a, b}, {a, b}, {a, b}, {"a:0", "b:0"}},
        {"another program added c", {a, b}, {a, b}, {a, b, c}, {"a:0", "b:0", "c:0"}},
        {"the caller added c", {a, b}, {a, b, c}, {a, b}, {"a:0", "b:0", "c:0"}},
        {"both added", {a}, {a, b}, {a, c}, {"a:0", "b:0", "c:0"}},
        {"the caller removed b", {a, b}, {a}, {a, b}, {"a:0"}},
        {"another program removed b", {a, b}, {a, b}, {a}, {"a:0"}},
        {"the caller changed a, another b", {a, b}, {a5, b}, {a, b7}, {"a:5", "b:7"}},
        {"both changed a: the caller wins", {a, b}, {a5, b}, {Row("a", "aaaaaaaaaaaaa", "9"), b}, {"a:5", "b:0"}},
        {"the caller sorted", {a, b, c}, {c, a, b}, {a, b, c}, {"c:0", "a:0", "b:0"}},
        {"the caller changed b, another removed it", {a, b}, {a, b7}, {a}, {"a:0", "b:7"}},
    };
    for (const MergeCase& m : cases) EXPECT_EQ(Titles(MergeCatalogue(m.base, m.mine, m.current)), m.expected) << m.what;
}

// A window that loaded the catalogue, while the companion adds a database, then writes its own
// change: both are in the file, and the window's next refresh shows both.
TEST_F(CatalogueStoreTest, SaveKeepsARowAnotherProgramAdded) {
    WriteRows({Row("a", "aaaaaaaaaaaaa")});
    CatalogueStore window(m_db);
    std::vector<DatabaseEntry> rows;
    std::vector<SearchDbRow> search;
    window.Load(rows, search);

    CatalogueStore companion(m_db);
    companion.Transact([](std::vector<DatabaseEntry>& disk) { disk.push_back(Row("b", "bbbbbbbbbbbbb")); });
    EXPECT_TRUE(window.ChangedOnDisk());

    rows[0].TotalItems = "3";
    std::vector<DatabaseEntry> merged = window.Save(rows);
    EXPECT_EQ(Titles(merged), (std::vector<std::string>{"a:3", "b:0"}));
    EXPECT_EQ(Titles(OnDisk()), (std::vector<std::string>{"a:3", "b:0"}));
    EXPECT_FALSE(window.ChangedOnDisk());

    // The window deletes "a" from its list; the companion's row stays.
    window.Save({merged[1]});
    EXPECT_EQ(Titles(OnDisk()), std::vector<std::string>{"b:0"});
}

// Twenty processes add a row each at the same moment: every row arrives.
TEST_F(CatalogueStoreTest, ParallelTransactionsLoseNothing) {
    constexpr int kWriters = 20;
    std::vector<pid_t> children;
    for (int i = 0; i < kWriters; ++i) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            try {
                CatalogueStore store(m_db);
                store.Transact([i](std::vector<DatabaseEntry>& rows) {
                    rows.push_back(Row("w" + std::to_string(i), std::string(12, 'k') + char('a' + i)));
                });
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<std::string> titles;
    for (const DatabaseEntry& r : OnDisk()) titles.insert(r.NameDatabase);
    EXPECT_EQ(titles.size(), static_cast<size_t>(kWriters));
}

// A catalogue that does not read is shown as far as it reads, kept aside once, and never written.
TEST_F(CatalogueStoreTest, DamagedCatalogueIsNeverWrittenBack) {
    WriteRows({Row("a", "aaaaaaaaaaaaa"), Row("b", "bbbbbbbbbbbbb"), Row("c", "ccccccccccccc")});
    std::string text = ReadFileBytes(m_db + kCatalogueFileName);
    const size_t at = text.find("     TotalItems:0", text.find("bbbbbbbbbbbbb") - 300);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 17, "     TotalItems:x");
    WriteFileAtomic(m_db + kCatalogueFileName, text);

    CatalogueStore store(m_db);
    std::vector<DatabaseEntry> rows;
    std::vector<SearchDbRow> search;
    try {
        store.Load(rows, search);
        FAIL() << "the damage went unnoticed";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("is damaged at line"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(store.Damaged());
    EXPECT_LT(rows.size(), 3u);

    rows.push_back(Row("d", "ddddddddddddd"));
    EXPECT_THROW(store.Save(rows), Error);
    EXPECT_THROW(store.Transact([](std::vector<DatabaseEntry>&) {}), Error);
    EXPECT_EQ(ReadFileBytes(m_db + kCatalogueFileName), text);
    size_t copies = 0;
    for (const auto& e : fs::directory_iterator(m_db)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("Databases.ini.damaged-", 0) == 0) {
            ++copies;
            EXPECT_EQ(ReadFileBytes(e.path().string()), text);
        }
    }
    EXPECT_EQ(copies, 1u) << "one copy, however often the damage is met";

    // Once repaired by hand, the next change goes through and keeps every row (the caller's
    // rows in its order first, then those it could not read).
    text.replace(at, 17, "     TotalItems:0");
    WriteFileAtomic(m_db + kCatalogueFileName, text);
    store.Save(rows);
    EXPECT_EQ(Titles(OnDisk()), (std::vector<std::string>{"a:0", "d:0", "b:0", "c:0"}));
}

// Found by fuzzing: rows sharing a RealName (as an import made them before a clashing name got a
// fresh one) were merged into one at the next save, losing the others.
TEST_F(CatalogueStoreTest, RowsSharingARealNameAreAllKept) {
    WriteFileAtomic(m_db + kCatalogueFileName,
                    ReadFileBytes(std::string(MARL_FUZZ_FINDINGS_DIR) + "/catalogue/shared-realname"));
    CatalogueStore store(m_db);
    std::vector<DatabaseEntry> rows;
    std::vector<SearchDbRow> search;
    store.Load(rows, search);
    ASSERT_EQ(Titles(rows), (std::vector<std::string>{"Home:1532", "Home again:7"}));
    EXPECT_EQ(Titles(store.Save(rows)), (std::vector<std::string>{"Home:1532", "Home again:7"}));
    EXPECT_EQ(Titles(OnDisk()), (std::vector<std::string>{"Home:1532", "Home again:7"}));
    // A change to the second row reaches the second row.
    rows[1].TotalItems = "9";
    store.Save(rows);
    EXPECT_EQ(Titles(OnDisk()), (std::vector<std::string>{"Home:1532", "Home again:9"}));
}

TEST_F(CatalogueStoreTest, ACountThatIsNotANumberOfDatabasesIsAnError) {
    for (const char* count : {"-1", "x", ""}) {
        WriteFileAtomic(m_db + kCatalogueFileName, std::string(kFileHeader) + "\nNumberDatabases:" + count + "\n\n");
        std::vector<DatabaseEntry> rows;
        std::vector<SearchDbRow> search;
        try {
            ReadDataBases(m_db, rows, search);
            ADD_FAILURE() << "count \"" << count << "\" was accepted";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
        }
        CatalogueStore store(m_db);
        EXPECT_THROW(store.Transact([](std::vector<DatabaseEntry>& r) { r.push_back(Row("n", "nnnnnnnnnnnnn")); }),
                     Error)
            << count;
    }
}

}  // namespace
}  // namespace marl
