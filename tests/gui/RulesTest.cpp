// Rules of the main window that need no display: strip geometry, header clicks, restoring
// column positions, the busy rule and the start-up clean-up of the temporary folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "GuiTestSupport.h"
#include "ui/LayoutRules.h"
#include "app/Startup.h"

namespace marl {
namespace {

namespace fs = std::filesystem;

// The four index spans sum to 990 pixels, and the three 2-pixel gaps put the last one's right edge
// at 796 + 200 = 996. In the result strip the first four panels start 102 apart (100 wide plus a
// 2-pixel gap), but Progress starts one pixel after the fourth ends (308 + 100 + 1 = 409). Both
// cases end at width − 6: 409 + 289 = 698 and 349 + 249 = 598. Both values of p fit w / 7 in
// integer division.
TEST(LayoutRules, StatusStripsFollowTheirArithmetic) {
    // Index strip of 1000 pixels: 180, 450, 160, 200, each 2 pixels after its neighbour.
    EXPECT_EQ(IndexStatusLayout(1000), (std::vector<Span>{{0, 180}, {182, 450}, {634, 160}, {796, 200}}));
    // Result strip: w = 704 - 4 = 700, p = 100; Progress gets 700 - 400 - 11.
    EXPECT_EQ(ResultStatusLayout(704), (std::vector<Span>{{2, 100}, {104, 100}, {206, 100}, {308, 100}, {409, 289}}));
    // Integer division leaves the remainder to the Progress panel: w = 600, p = 85.
    EXPECT_EQ(ResultStatusLayout(604).back(), (Span{2 + 3 * 87 + 86, 600 - 4 * 85 - 11}));
}

// FitResultStatusPanels never narrows a panel below its design width: Found needs 60 and keeps
// 100. It widens the first four, left to right, from what Progress can spare above its own need.
// In the third case Progress spares 289 − 80 = 209; Found takes 200 of it and Selected the
// remaining 9, hence 109. Each widening pushes the panels to its right along by the same amount.
TEST(LayoutRules, ResultPanelsTakeTheRoomTheyNeedFromProgress) {
    const std::vector<Span> design = ResultStatusLayout(704);  // 100, 100, 100, 100, 289
    struct Case {
        const char* What;
        std::vector<int> Needed;
        std::vector<Span> Spans;
    } cases[] = {
        {"all fit", {60, 90, 100, 70, 80}, design},
        {"Selected and Size grow, the others move right",
         {60, 130, 120, 70, 80},
         {{2, 100}, {104, 130}, {236, 120}, {358, 100}, {459, 239}}},
        {"Progress gives no more than it can spare",
         {300, 300, 100, 100, 80},
         {{2, 300}, {304, 109}, {415, 100}, {517, 100}, {618, 80}}},
        {"a Progress panel that needs all its width gives nothing", {150, 150, 150, 150, 289}, design},
    };
    for (const Case& c : cases) {
        const std::vector<Span> spans = FitResultStatusPanels(design, c.Needed);
        EXPECT_EQ(spans, c.Spans) << c.What;
        // Whatever the first four panels gain, Progress loses (239 + 50 = 289 in the second case),
        // so Progress always ends at 698.
        EXPECT_EQ(spans.back().Left + spans.back().Width, 698) << c.What;  // the right edge stays
    }
}

TEST(LayoutRules, AllNoneInvertShareTheStrip) {
    // The last third always gets the width less the first two thirds plus one pixel, so the strip
    // ends one pixel past the width given: 336 − 224 + 1 = 113, 400 − 266 + 1 = 135, 401 − 268 + 1
    // = 134.
    EXPECT_EQ(AllNoneInvertLayout(336), (std::vector<Span>{{0, 112}, {112, 112}, {224, 113}}));
    // A third rounds to the nearest pixel: 400 / 3 = 133.33 -> 133; 401 / 3 = 133.67 -> 134.
    EXPECT_EQ(AllNoneInvertLayout(400), (std::vector<Span>{{0, 133}, {133, 133}, {266, 135}}));
    EXPECT_EQ(AllNoneInvertLayout(401), (std::vector<Span>{{0, 134}, {134, 134}, {268, 134}}));
}

TEST(LayoutRules, SearchBarAndPaneLimits) {
    // SearchBoxWidth takes 100 and another 18 pixels off 900. The pane width is clamped to
    // 336..450: 600 drops to 450, 200 rises to 336, and 400 lies inside and stays.
    EXPECT_EQ(SearchBoxWidth(900, 100), 782);
    EXPECT_EQ(ClampSearchPaneWidth(600), 450);
    EXPECT_EQ(ClampSearchPaneWidth(200), 336);
    EXPECT_EQ(ClampSearchPaneWidth(400), 400);
}

TEST(LayoutRules, HeaderClickSortsNewColumnAscendingAndFlipsTheSameOne) {
    HeaderSort sort;  // no sort column yet
    sort.Click(3);
    EXPECT_EQ(sort.Column, 3);
    EXPECT_TRUE(sort.Ascending);
    sort.Click(3);
    EXPECT_FALSE(sort.Ascending);
    sort.Click(3);
    EXPECT_TRUE(sort.Ascending);
    // This fourth click on column 3 leaves it descending, so the next click shows that a new
    // column resets the direction rather than inheriting it.
    sort.Click(3);
    sort.Click(5);  // another column always starts ascending
    EXPECT_EQ(sort.Column, 5);
    EXPECT_TRUE(sort.Ascending);
}

TEST(LayoutRules, ArrangeColumnsPlacesWishesAndKeepsTheRestInOrder) {
    const std::vector<int> identity{0, 1, 2, 3, 4, 5, 6};
    // Each vector lists columns by position: the index is the position, the value the column. A
    // wish is a (column, position) pair. In the clash case, column 2 takes position 4, column 3's
    // wish is dropped, and 0, 1, 3, 4, 5, 6 fill the free positions in their current order.
    struct Case {
        const char* what;
        std::vector<int> current;
        std::vector<std::pair<int, int>> wanted;
        std::vector<int> expected;
    } cases[] = {
        {"no wishes", identity, {}, identity},
        {"full permutation of 1..6", identity, {{1, 6}, {2, 5}, {3, 4}, {4, 3}, {5, 2}, {6, 1}}, {0, 6, 5, 4, 3, 2, 1}},
        {"one column moved", identity, {{5, 1}}, {0, 5, 1, 2, 3, 4, 6}},
        {"pinned column keeps its place", identity, {{3, 0}}, identity},
        {"position taken twice: the first wins", identity, {{2, 4}, {3, 4}}, {0, 1, 3, 4, 2, 5, 6}},
        {"out of range ignored", identity, {{2, 9}, {4, -1}}, identity},
        {"from a moved start", {0, 3, 1, 2, 4, 5, 6}, {{1, 1}, {2, 2}, {3, 3}}, identity},
    };
    // The third argument pins column 0, which is why a wish for position 0 changes nothing.
    for (const Case& c : cases) EXPECT_EQ(ArrangeColumns(c.current, c.wanted, {0}), c.expected) << c.what;
}

TEST(LayoutRules, StretchingColumnsShareTheSpareWidthOnly) {
    // The spare width (available minus the sum of the base widths) goes to the stretching columns
    // only, split evenly with the odd pixel to the left one: 575 − 475 = 100 gives 50 each, and 51
    // − 50 = 1 goes to the first. A column of width 0 takes no share. When the base exceeds
    // available, the widths come back unchanged.
    struct Case {
        const char* what;
        std::vector<int> base;
        std::vector<bool> stretch;
        int available;
        std::vector<int> expected;
    } cases[] = {
        {"spare split evenly", {75, 150, 150, 100}, {false, true, true, false}, 575, {75, 200, 200, 100}},
        {"odd pixel to the left one", {10, 20, 20}, {false, true, true}, 51, {10, 21, 20}},
        {"narrow view: nothing shrinks", {75, 150, 150}, {false, true, true}, 200, {75, 150, 150}},
        {"hidden column neither counts nor stretches", {50, 0, 50}, {false, true, true}, 200, {50, 0, 150}},
        {"no stretching column: the band stays", {50, 50}, {false, false}, 300, {50, 50}},
    };
    for (const Case& c : cases) EXPECT_EQ(StretchColumnWidths(c.base, c.stretch, c.available), c.expected) << c.what;

    // With floors the stretching columns also give up width to a narrow view, evenly, down to
    // their floors; the others never shrink.
    const std::vector<bool> nameAndFolder{false, true, true};
    // Without floors, 335 would leave all three unchanged. With them, the 40-pixel deficit (375 −
    // 335) comes off the two stretching columns, 20 each.
    EXPECT_EQ(StretchColumnWidths({75, 150, 150}, nameAndFolder, 335, {0, 60, 60}), (std::vector<int>{75, 130, 130}));
    // Here the deficit of 275 exceeds what the stretching columns can give: each stops at its
    // floor, and the result, 215 wide, stays wider than the 100 available.
    EXPECT_EQ(StretchColumnWidths({75, 150, 150}, nameAndFolder, 100, {0, 60, 80}), (std::vector<int>{75, 60, 80}));
}

TEST(BusyRule, MarkerAndIndexRunRefuseBeforeASearch) {
    // Each of the first two flags gives StopIndex and wins over the third flag, which on its own
    // gives StopSearch; all false proceeds.
    EXPECT_EQ(CheckBusy(false, false, false), BusyVerdict::Proceed);
    EXPECT_EQ(CheckBusy(true, false, false), BusyVerdict::StopIndex);
    EXPECT_EQ(CheckBusy(false, true, true), BusyVerdict::StopIndex);
    EXPECT_EQ(CheckBusy(false, false, true), BusyVerdict::StopSearch);
}

class TmpFolderTest : public test::ProgramFolderTest {};

TEST_F(TmpFolderTest, FilesGoSubfoldersStayAndLinksAreNotFollowed) {
    const fs::path tmp = Folder + "tmp";
    test::WriteText(tmp / "a.txt", "a");
    test::WriteText(tmp / "deep/b.txt", "b");
    fs::create_directories(tmp / "empty");
    // Links to a file and to a folder outside tmp: the links go, their targets stay.
    test::WriteText(Folder + "outside/keep.txt", "keep");
    fs::create_symlink(Folder + "outside/keep.txt", tmp / "file-link");
    fs::create_symlink(Folder + "outside", tmp / "folder-link");

    // EmptyTmpFolder gets the folder with its trailing slash. The folder link is removed as a
    // link, and keep.txt behind it survives, so the walk does not descend through it.
    EmptyTmpFolder(Folder + "tmp/");

    EXPECT_FALSE(fs::exists(tmp / "a.txt"));
    EXPECT_FALSE(fs::exists(tmp / "deep/b.txt"));
    EXPECT_FALSE(fs::is_symlink(tmp / "file-link"));
    EXPECT_FALSE(fs::is_symlink(tmp / "folder-link"));
    EXPECT_TRUE(fs::is_directory(tmp / "empty"));  // folders stay, so tmp stays too
    EXPECT_TRUE(fs::is_directory(tmp / "deep"));
    EXPECT_EQ(test::ReadText(Folder + "outside/keep.txt"), "keep");
}

TEST_F(TmpFolderTest, AFolderHoldingOnlyFilesIsRemoved) {
    test::WriteText(Folder + "tmp/x.exp", "x");
    EmptyTmpFolder(Folder + "tmp/");
    // Holding only a file, tmp itself is removed once emptied, unlike the previous case where
    // subfolders kept it.
    EXPECT_FALSE(fs::exists(Folder + "tmp"));
    // Here there is no tmp at all; the call only has to return without throwing.
    EmptyTmpFolder(Folder + "tmp/");  // a missing folder is fine
}

}  // namespace
}  // namespace marl
