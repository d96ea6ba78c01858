#include <gtest/gtest.h>

#include <memory>

#include "search/ResultRecord.h"
#include "views/TypeIconIndex.h"

namespace marl {
namespace {

struct IconCase {
    const char* Name;
    char Type;
    int ResultList;
    int TreeBrowser;
};

std::ostream& operator<<(std::ostream& os, const IconCase& c) {
    return os << c.Type << " \"" << c.Name << "\"";
}

ResultRecord Row(const IconCase& c) {
    ResultRecord row;
    row.Name = c.Name;
    row.TypeLetter = c.Type;
    row.Folder = std::make_shared<const std::string>("/data/");
    return row;
}

const IconCase kCases[] = {
    {"REPORT.PDF", 'a', 23, 23},                              // ASCII case ignored
    {"music.mp3", 'f', 0, 0},                                 // a folder keeps the folder icon whatever its name
    {"clip.mp4", 'A', 12, 12},                                // a link with a listed extension gets the family icon
    {"notes", 'A', 2, 2},                                     // a link without extension
    {"photos.JPG", 'F', 2, 2},                                // a link to a folder is a folder row: no extension lookup
    {"letter.docx", 'a', 21, 1},                              // word-processor rows are absent from the tree table
    {"talk.PPS", 'a', 22, 1},                                 // so are slide-show rows
    {"german.lng", 'a', 1, 30},                               // only the tree table knows ".lng" (index 30: no image)
    {"odd.LnG", 'A', 2, 30},        {".profile", 'a', 1, 1},  // a leading dot is no extension
    {"trailing.", 'a', 1, 1},                                 // "." alone is in no row
    {"backup.tar.gz", 'a', 15, 15},                           // the last dot counts
    {"archive.Z", 'a', 15, 15},                               // one-letter extension
    {"page.MHTML", 'a', 8, 8},                                // longest listed extension
    {"data.mhtmlx", 'a', 1, 1},                               // longer than any entry
    {"photo.jpeg", 'a', 13, 13},    {"disk.raw", 'a', 16, 16},
    {"tool.exe", 'A', 3, 3},        {"setup.ini", 'a', 4, 4},
    {"font.sfp", 'a', 5, 5},        {"key.PFX", 'a', 10, 10},
    {"mail.pst", 'a', 18, 18},      {"sheet.xlw", 'a', 20, 20},
    {"flash.swf", 'a', 25, 25},     {"doc.xml", 'a', 29, 29},
    {"doc.xml.bak", 'a', 1, 1},     {"weird.pdf", '?', 23, 23},  // an unknown type letter starts from the file icon
    {"weird", '?', 1, 1},
};

TEST(TypeIconIndexTest, PicksBaseThenExtensionTableForBothLists) {
    for (const IconCase& c : kCases) {
        SCOPED_TRACE(::testing::PrintToString(c));
        const ResultRecord row = Row(c);
        EXPECT_EQ(TypeIconIndex(row, IconTable::ResultList), c.ResultList);
        EXPECT_EQ(TypeIconIndex(row, IconTable::TreeBrowser), c.TreeBrowser);
        // The row form must agree with the rule stated on the row's ExtensionHide text.
        const std::string key = ResultText(row, ResultField::ExtensionHide);
        EXPECT_EQ(TypeIconIndex(c.Type, key, IconTable::ResultList), c.ResultList) << key;
        EXPECT_EQ(TypeIconIndex(c.Type, key, IconTable::TreeBrowser), c.TreeBrowser) << key;
    }
}

TEST(TypeIconIndexTest, ExtensionKeysOfFoldersAndBareNamesKeepTheBase) {
    EXPECT_EQ(TypeIconIndex('f', " Folder"), kIconFolder);
    EXPECT_EQ(TypeIconIndex('F', " Folder"), kIconLink);
    EXPECT_EQ(TypeIconIndex('a', ".~~~"), kIconFile);
    EXPECT_EQ(TypeIconIndex('a', ""), kIconFile);
    // A key is compared whole: no prefix or trimmed match.
    EXPECT_EQ(TypeIconIndex('a', ".pd"), kIconFile);
    EXPECT_EQ(TypeIconIndex('a', " .pdf"), kIconFile);
    EXPECT_EQ(TypeIconIndex('a', "pdf"), kIconFile);
}

}  // namespace
}  // namespace marl
