// Changing a catalogue row from the Edit dialog's input: which fields change, and when the
// disk identity is computed again.

#include <gtest/gtest.h>

#include "core/Catalogue.h"
#include "core/Format.h"
#include "dbadmin/EditDatabase.h"
#include "settings/UiText.h"

namespace marl {
namespace {

// The fields that an edit must leave alone (Number, Status, TypeStatus, TotalItems, RealName,
// Active) get distinctive values so the checks after each case can detect a change.
DatabaseEntry StoredRow() {
    DatabaseEntry row;
    row.Number = "3";
    row.Status = "Completed";
    row.TypeStatus = "08";
    row.NameDatabase = "Music";
    row.Include = "/home/anna/Music[///]/data[///]";
    row.IncludeText = "/home/anna/Music;/data;";
    row.Exclude = "/data/tmp[///]";
    row.ExcludeText = "/data/tmp;";
    row.TotalItems = "12";
    row.ItemsText = "12";
    row.RealName = "abcdefghijklm";
    row.ID = "<old>";
    row.Active = true;
    return row;
}

NewDatabaseInput InputOf(const DatabaseEntry& row) {
    NewDatabaseInput input;
    input.Title = row.NameDatabase;
    // The memos list the same folders as Include and Exclude, one with CRLF and one with LF line
    // ends, so an unchanged input matches the stored lists.
    input.IncludeMemo = "/home/anna/Music\r\n/data\r\n";
    input.ExcludeMemo = "/data/tmp\n";
    return input;
}

TEST(EditDatabase, TheIdIsRecomputedOnlyWhenAFolderListChanges) {
    ResetLang();
    struct Case {
        const char* What;
        void (*Change)(NewDatabaseInput&);
        bool Recomputed;
    };
    const Case cases[] = {
        {"nothing", [](NewDatabaseInput&) {}, false},
        {"title", [](NewDatabaseInput& in) { in.Title = "Other"; }, false},
        {"schedule",
         [](NewDatabaseInput& in) {
             in.Scheduled = true;
             in.Every = "5";
             in.TimeEvery = 3;
         },
         false},
        {"ASCII case of a folder", [](NewDatabaseInput& in) { in.IncludeMemo = "/HOME/anna/music\n/DATA"; }, false},
        {"blanks and blank lines", [](NewDatabaseInput& in) { in.ExcludeMemo = "\n\n  /data/tmp \t\n"; }, false},
        {"folder order", [](NewDatabaseInput& in) { in.IncludeMemo = "/data\n/home/anna/Music"; }, true},
        {"included folder", [](NewDatabaseInput& in) { in.IncludeMemo += "/srv"; }, true},
        {"excluded folder removed", [](NewDatabaseInput& in) { in.ExcludeMemo.clear(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        DatabaseEntry row = StoredRow();
        NewDatabaseInput input = InputOf(row);
        c.Change(input);
        int calls = 0;
        std::vector<std::string> seen;
        // The old Include and Exclude strings are passed in, and the callback counts its calls and
        // keeps the lines it was given.
        const bool applied = ApplyDatabaseEdit(row, input, "/home/anna/Music[///]/data[///]", "/data/tmp[///]",
                                               [&](const std::vector<std::string>& lines) {
                                                   ++calls;
                                                   seen = lines;
                                                   // The blanks around "<new>" must be gone in the
                                                   // stored ID, which shows that the returned identity
                                                   // is trimmed.
                                                   return std::string(" <new> ");
                                               });
        ASSERT_TRUE(applied);
        EXPECT_EQ(calls, c.Recomputed ? 1 : 0);
        EXPECT_EQ(row.ID, c.Recomputed ? "<new>" : "<old>");
        if (c.Recomputed) {
            // The callback receives the trimmed lines of the include memo only, in memo order.
            EXPECT_EQ(seen, TrimmedMemoLines(input.IncludeMemo));
        }
        // What an edit never touches.
        EXPECT_EQ(row.Number + row.Status + row.TypeStatus + row.TotalItems + row.RealName,
                  "3Completed0812abcdefghijklm");
        EXPECT_TRUE(row.Active);
    }
}

TEST(EditDatabase, WritesTrimmedFieldsOrNothingAtAll) {
    ResetLang();
    DatabaseEntry row = StoredRow();
    NewDatabaseInput input;
    input.Title = "  New title\t";
    input.IncludeMemo = " /a \n\n/b\n";
    input.ExcludeMemo = "";
    input.Scheduled = true;
    input.Every = " 7 ";
    input.TimeEvery = 2;
    input.StartDate = 1700000000;
    // A negative StartTime is stored as "-5"; the edit applies no range check.
    input.StartTime = -5;
    // The memo differs from the row's current Include, so the ID is computed again and becomes
    // "<x>".
    ASSERT_TRUE(ApplyDatabaseEdit(row, input, row.Include, row.Exclude, [](const auto&) { return "<x>"; }));
    EXPECT_EQ(row.NameDatabase, "New title");
    EXPECT_EQ(row.IncludeText, "/a;/b;");
    // The memo " /a \n\n/b\n" trims to the lines "/a" and "/b", which become "/a[///]/b[///]" and
    // the display text "/a;/b;".
    EXPECT_EQ(row.Include, "/a[///]/b[///]");
    EXPECT_EQ(row.ExcludeText, "");
    EXPECT_EQ(row.Exclude, "");
    EXPECT_EQ(row.ScheduledText, "Yes");
    EXPECT_EQ(row.TypeSheduled, "1");
    EXPECT_EQ(row.Every, "7");
    EXPECT_EQ(row.TimeEvery, "2");
    EXPECT_EQ(row.StartDate, "1700000000");
    EXPECT_EQ(row.StartTime, "-5");
    EXPECT_EQ(row.ID, "<x>");

    // An empty title or included-folder text (before trimming) changes nothing; blanks pass.
    const DatabaseEntry before = row;
    // The callback throws if it is ever called, so any attempt to compute an ID fails the test.
    auto unexpected = [](const auto&) -> std::string { throw std::logic_error("no ID for incomplete input"); };
    // Each pair leaves either the title or the include memo empty; the edit must return false and
    // write nothing.
    for (auto [title, include] : {std::pair{"", "/a"}, std::pair{"T", ""}}) {
        input.Title = title;
        input.IncludeMemo = include;
        EXPECT_FALSE(ApplyDatabaseEdit(row, input, row.Include, row.Exclude, unexpected));
        EXPECT_EQ(row.NameDatabase, before.NameDatabase);
        EXPECT_EQ(row.Include, before.Include);
    }
    // "   " is not empty before trimming, so the edit applies and stores an empty title.
    input.Title = "   ";
    input.IncludeMemo = "/a\n/b";
    input.Scheduled = false;
    // "/a\n/b" gives the same list as the current Include, so no ID is computed and `unexpected`
    // is never called.
    ASSERT_TRUE(ApplyDatabaseEdit(row, input, row.Include, row.Exclude, unexpected));
    EXPECT_EQ(row.NameDatabase, "");
    EXPECT_EQ(row.ScheduledText, "No");
    EXPECT_EQ(row.TypeSheduled, "0");

    // A failing identity leaves the row as it was.
    const DatabaseEntry kept = row;
    // "/c" changes the list, so the callback runs; its exception passes out and no field of the
    // row is written.
    input.IncludeMemo = "/c";
    EXPECT_THROW(ApplyDatabaseEdit(row, input, row.Include, row.Exclude,
                                   [](const auto&) -> std::string { throw std::runtime_error("no table"); }),
                 std::runtime_error);
    EXPECT_EQ(row.Include, kept.Include);
    EXPECT_EQ(row.ScheduledText, kept.ScheduledText);
    EXPECT_EQ(row.ID, kept.ID);
}

}  // namespace
}  // namespace marl
