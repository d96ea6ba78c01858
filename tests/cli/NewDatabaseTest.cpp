// The new catalogue row built from the New dialog's input.

#include <gtest/gtest.h>

#include <set>

#include "core/Format.h"
#include "dbadmin/NewDatabase.h"

namespace marl {
namespace {

// Entries are "mount point[///]disk ID"; a folder under the USB mount gets 1A2B-3C4D, while a home
// folder matches only "/" and gets root-uuid.
const MountTable kMounts = {"/[///]root-uuid", "/media/anna/USB[///]1A2B-3C4D"};

TEST(NewDatabase, BuildsTheRowFromTrimmedLines) {
    // The default locale fixes the text FormatDateTime produces for the comparison below.
    SetCurrentLocale(LocaleFormats{});
    NewDatabaseInput input;
    input.Title = "  Music and data \t";
    // Blank lines and carriage returns are dropped, and each remaining line is trimmed.
    input.IncludeMemo = "  /home/anna/Music \r\n\r\n/media/anna/USB/x\n";
    input.ExcludeMemo = "\n /home/anna/Music/tmp\n";
    input.Scheduled = true;
    input.Every = " 6 ";
    input.TimeEvery = 3;
    input.StartDate = 1700000000;
    input.StartTime = 1700003600;
    const std::int64_t now = ToLocalUnixSeconds({2024, 5, 1, 10, 30, 0});

    // 4 is the number of rows already present; the new row's Number is one more, "5".
    auto row = BuildNewDatabase(input, 4, kMounts, now);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->Number, "5");
    EXPECT_EQ(row->NameDatabase, "Music and data");
    // The display text ends each folder with ";" and the stored form ends each with "[///]",
    // including the last.
    EXPECT_EQ(row->IncludeText, "/home/anna/Music;/media/anna/USB/x;");
    EXPECT_EQ(row->Include, "/home/anna/Music[///]/media/anna/USB/x[///]");
    EXPECT_EQ(row->ExcludeText, "/home/anna/Music/tmp;");
    EXPECT_EQ(row->Exclude, "/home/anna/Music/tmp[///]");
    // One disk ID per included folder, in the same order as Include.
    EXPECT_EQ(row->ID, "<root-uuid><1A2B-3C4D>");
    EXPECT_EQ(row->Status, "Queued");
    EXPECT_EQ(row->TypeStatus, "01");
    EXPECT_TRUE(row->Active);
    for (const std::string* zero : {&row->ItemsText, &row->TotalItems, &row->SizeText, &row->SizeDatabase})
        EXPECT_EQ(*zero, "0");
    EXPECT_EQ(row->TimeIndex, "-");
    // `now` is stored as decimal seconds, and its formatted text as the display value.
    EXPECT_EQ(row->LastUpdate, std::to_string(now));
    EXPECT_EQ(row->LastUpdateText, FormatDateTime(now));
    EXPECT_EQ(row->ScheduledText, "Yes");
    EXPECT_EQ(row->TypeSheduled, "1");
    EXPECT_EQ(row->Every, "6");
    EXPECT_EQ(row->TimeEvery, "3");
    EXPECT_EQ(row->StartDate, "1700000000");
    EXPECT_EQ(row->StartTime, "1700003600");
    EXPECT_TRUE(row->SheduledRun.empty());

    input.Scheduled = false;
    input.ExcludeMemo.clear();
    // Unscheduled input gives "No" and "0", and an empty exclude list leaves both exclude fields
    // empty, with no separator.
    row = BuildNewDatabase(input, 0, kMounts, now);
    EXPECT_EQ(row->ScheduledText, "No");
    EXPECT_EQ(row->TypeSheduled, "0");
    EXPECT_EQ(row->Exclude, "");
    EXPECT_EQ(row->ExcludeText, "");
}

TEST(NewDatabase, IncompleteInputAddsNothing) {
    NewDatabaseInput input;
    input.Title = "T";
    EXPECT_FALSE(BuildNewDatabase(input, 0, kMounts, 0).has_value());  // no included folder
    input.Title.clear();
    input.IncludeMemo = "/data";
    EXPECT_FALSE(BuildNewDatabase(input, 0, kMounts, 0).has_value());  // no title
    // Blanks pass the emptiness tests and are stored trimmed, as the dialog does.
    input.Title = "   ";
    auto row = BuildNewDatabase(input, 0, kMounts, 0);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->NameDatabase, "");
}

TEST(NewDatabase, RealNamesAreThirteenLettersAToYAndDiffer) {
    std::set<std::string> names;
    std::set<char> letters;
    // Two thousand draws, so that the set size at the end exposes any repeated name.
    for (int i = 0; i < 2000; ++i) {
        std::string name = RandomRealName();
        ASSERT_EQ(name.size(), 13u);
        for (char c : name) {
            ASSERT_TRUE(c >= 'a' && c <= 'y') << name;
            letters.insert(c);
        }
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 2000u);  // back-to-back calls within one clock tick still differ
    EXPECT_EQ(letters.size(), 25u);  // every letter but "z" turns up in 26,000 draws
}

}  // namespace
}  // namespace marl
