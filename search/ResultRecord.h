#pragma once
// One hit of a search run, or one entry of the tree browser's file list, kept compact:
// a million rows must fit in a few hundred megabytes. A row holds the raw values only;
// the eleven display texts are produced on demand by ResultText(), so a language or
// locale change shows up the next time a cell is drawn.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Format.h"

namespace marl {

// Field numbers of ResultText(); field k is the text of list column k.
namespace ResultField {
inline constexpr int Index = 0;          // tree browser's line index as decimal text; empty for a search hit
inline constexpr int Name = 1;           // entry name without path
inline constexpr int Folder = 2;         // folder path ending with "/"
inline constexpr int Extension = 3;      // ".ext", "" or " Folder" (blank + UiText vCap4070) for folders
inline constexpr int Size = 4;           // FormatSize text, "0 Bytes" for 0
inline constexpr int Modified = 5;       // FormatDateTime text
inline constexpr int Database = 6;       // database title
inline constexpr int SizeHide = 7;       // size in bytes, decimal
inline constexpr int ExtensionHide = 8;  // Extension, or ".~~~" when that is blank
inline constexpr int TypeFile = 9;       // type letter a/A/f/F
inline constexpr int ModifiedHide = 10;  // LocalUnixSeconds, decimal
inline constexpr int Count = 11;
}  // namespace ResultField

// The 32-bit kind code of a row.
namespace ResultKind {
inline constexpr std::int32_t Folder = 0;  // "f"
inline constexpr std::int32_t File = 1;    // "a"
inline constexpr std::int32_t Link = 2;    // "A" and "F"
}  // namespace ResultKind

struct ResultRecord {
    std::string Name;
    // All rows of one folder (and one database) share one string; never null in a filled row.
    std::shared_ptr<const std::string> Folder;
    std::shared_ptr<const std::string> Database;
    std::int64_t Size = 0;      // bytes, as stored in the index file
    std::int64_t Modified = 0;  // LocalUnixSeconds, as stored in the index file
    std::int64_t Index = -1;    // tree browser's line index; -1 gives an empty text
    char TypeLetter = 'a';

    // 0 folder, 1 file, 2 symbolic link.
    std::int32_t Kind() const;
    bool IsFolder() const { return TypeLetter == 'f' || TypeLetter == 'F'; }
    // Folder followed by Name: the bytes to open the entry with.
    std::string FullPath() const;
};

// The display text of field k (ResultField::*) of a row; empty for k outside 0..10.
std::string ResultText(const ResultRecord& row, int k, const LocaleFormats& lf = CurrentLocale());

// The extension of a name: from its last "." to its end, when that dot is not the first
// byte; otherwise empty. A "\" is an ordinary byte of a name here. Points into `name`.
std::string_view NameExtension(std::string_view name);

// ASCII case-insensitive byte order (a prefix sorts first): negative, zero or positive.
int CompareTextIgnoreAsciiCase(std::string_view a, std::string_view b);

// What a sort by the Extension column compares for a row of this name and type letter, by
// CompareTextIgnoreAsciiCase: the name's extension, `folderText` for a folder, a text after
// every extension when there is none. `folderText` comes from ExtensionFolderText() and
// outlives the key.
std::string ExtensionFolderText();
std::string_view ExtensionSortKey(std::string_view name, char typeLetter, const std::string& folderText);

// Order of two rows for a sort by list column `column`: text compare of Name (1), Folder (2),
// ExtensionHide (3), Database (6); number compare of size (4) and time (5); every other column
// compares equal. Result -1, 0 or 1.
int CompareResults(const ResultRecord& a, const ResultRecord& b, int column);

// Called now and then during a long sort, so that a caller on the interface thread can process
// events; the rows must not be touched until the sort returns.
using SortPump = std::function<void()>;

// The rows of one result list.
struct ResultList {
    std::vector<ResultRecord> Rows;

    void Clear() { Rows.clear(); }
    std::size_t Size() const { return Rows.size(); }
    // Stable sort by a column as CompareResults orders it; descending reverses the order.
    // `pump`, when given, is called at the start and between the phases of a sort of at least
    // 65,536 rows, and every 65,536 rows moved.
    void Sort(int column, bool ascending = true, const SortPump& pump = {});
};

}  // namespace marl
