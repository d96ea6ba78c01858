/*
 * Exercises ChangePath, which swaps search text for replacement text inside a folder string, and
 * ChangePathOfRows, which applies it to chosen rows of a ResultList. The first test drives a table
 * of cases covering trimming of both texts, empty search text, left-to-right replacement without
 * rescanning, case sensitivity and byte-wise matching. The second test checks which rows change,
 * and whether rows that shared one folder string still share one string afterwards, by comparing
 * pointers.
 */
#include <gtest/gtest.h>

#include <memory>

#include "search/ResultRecord.h"
#include "views/ChangePath.h"

namespace marl {
namespace {

TEST(ChangePathTest, ReplacesEveryTrimmedOccurrenceLeftToRight) {
    struct Case {
        const char* Folder;
        const char* Search;
        const char* Replacement;
        const char* Expected;
    };
    // Replacement scans left to right and never overlaps. For example, in "/aaa/" the match "aa"
    // at offset 1 becomes "b", and the remaining "a/" holds no further match, giving "/ba/".
    const Case cases[] = {
        {"/mnt/old/x/old/", "old", "new", "/mnt/new/x/new/"},          // both occurrences
        {"/media/disk/", "Z:\\", "C:\\", "/media/disk/"},              // not contained: unchanged
        {"/media/disk/", "", "/x/", "/media/disk/"},                   // empty search text
        {"/media/disk/", " \t\r\n", "/x/", "/media/disk/"},            // empty after trimming
        {"/media/disk/", "  /media/ \t", "\t/mnt/ ", "/mnt/disk/"},    // both texts trimmed
        {"/a/b/", "/", "//", "//a//b//"},                              // replaced text is not scanned again
        {"/aaa/", "aa", "b", "/ba/"},                                  // left to right, no overlap
        {"/Data/data/", "data", "x", "/Data/x/"},                      // case-sensitive
        {"/m\xe9/caf\xc3\xa9/", "caf\xc3\xa9", "tea", "/m\xe9/tea/"},  // bytes, not characters
    };
    for (const Case& c : cases) {
        // The trace names the case's inputs, so a failure inside the shared loop shows which row
        // of the table failed.
        SCOPED_TRACE(std::string(c.Folder) + " | " + c.Search + " | " + c.Replacement);
        EXPECT_EQ(ChangePath(c.Folder, c.Search, c.Replacement), c.Expected);
    }
}

// The row holds the caller's shared_ptr rather than a copy of the string, so later checks can
// compare folder pointers as well as text.
ResultRecord Row(const std::shared_ptr<const std::string>& folder, const char* name) {
    ResultRecord row;
    row.Name = name;
    row.Folder = folder;
    return row;
}

TEST(ChangePathTest, RowsChangeOnlyWhenSelectedAndKeepSharingTheirFolder) {
    auto shared = std::make_shared<const std::string>("/mnt/usb/docs/");
    auto other = std::make_shared<const std::string>("/home/u/");
    ResultList list;
    list.Rows = {Row(shared, "a.txt"), Row(shared, "b.txt"), Row(shared, "c.txt"), Row(other, "usb.txt")};

    // Rows 0, 1 and 3 selected; row 1 listed twice, an index past the end ignored.
    const std::size_t changed = ChangePathOfRows(list, {3, 0, 1, 1, 99}, " /mnt/usb/ ", "/media/stick/");
    // Rows 0 and 1 change, and the repeated index 1 counts once. Row 3's folder lacks "/mnt/usb/",
    // and index 99 is skipped, so the result is 2.
    EXPECT_EQ(changed, 2u);
    EXPECT_EQ(*list.Rows[0].Folder, "/media/stick/docs/");
    // This compares pointers, not text: both selected rows of the shared folder must point at one
    // new string.
    EXPECT_EQ(list.Rows[0].Folder, list.Rows[1].Folder) << "rows of one folder keep one string";
    EXPECT_EQ(*list.Rows[2].Folder, "/mnt/usb/docs/") << "an unselected row is left alone";
    EXPECT_EQ(list.Rows[2].Folder, shared);
    EXPECT_EQ(list.Rows[3].Folder, other) << "a folder without the text keeps its string";
    EXPECT_EQ(list.Rows[0].Name, "a.txt");
    EXPECT_EQ(list.Rows[0].FullPath(), "/media/stick/docs/a.txt");

    // Search text made only of blanks trims to empty, so no row changes even with every row
    // selected.
    EXPECT_EQ(ChangePathOfRows(list, {0, 1, 2, 3}, "   ", "/x/"), 0u);
    EXPECT_EQ(*list.Rows[2].Folder, "/mnt/usb/docs/");
}

}  // namespace
}  // namespace marl
