#pragma once
// The file-type icon of a list row: a fixed table from type letter and extension to an
// index into the 30-image ListIconSet. Painting calls this for every visible row, so it
// touches no file system and allocates nothing.

#include <string_view>

namespace marl {

struct ResultRecord;

// Number of images in ListIconSet (indices 0..29).
inline constexpr int kListIconCount = 30;

// A few indices the windows name directly.
inline constexpr int kIconFolder = 0;
inline constexpr int kIconFile = 1;
inline constexpr int kIconLink = 2;

// The result list and the tree browser's file list use slightly different tables: the tree
// browser has no word-processor or slide-show rows and maps ".lng" to 30, an index outside
// ListIconSet (such a row shows no icon).
enum class IconTable { ResultList, TreeBrowser };

// Base index from the type letter ("f" 0, "a" 1, "F"/"A" 2; any other letter 1), replaced by
// the first table entry equal to `extensionHide` with ASCII letters lower-cased.
int TypeIconIndex(char typeLetter, std::string_view extensionHide, IconTable table = IconTable::ResultList);

// The same for a row: its type letter and its ExtensionHide key (folders never match a
// table entry, because their key is the " Folder" text).
int TypeIconIndex(const ResultRecord& row, IconTable table = IconTable::ResultList);

}  // namespace marl
