#pragma once
// The two index files of a database and the outline file of the tree browser.
//   <RealName>.prt  one IndexFolderLine per folder:  FolderNumber[///]/path/
//   <RealName>.dbt  header line, then one IndexFileLine per entry:
//                   FolderNumber[///]name[///]TypeLetter[///]size[///]time

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace marl {

inline constexpr const char* kTreeFileName = "tree.txt";
inline constexpr const char* kMarkerFileName = "semaphore";

// Type letters of IndexFileLine.
inline constexpr char kTypeFile = 'a';         // anything but a folder or a link
inline constexpr char kTypeLink = 'A';         // link to a non-folder, or broken link
inline constexpr char kTypeFolder = 'f';       // folder
inline constexpr char kTypeFolderLink = 'F';   // link to a folder, never walked

// An IndexFolderLine split at its first separator.
struct FolderLineView {
    std::int64_t FolderNumber = 0;
    std::string_view Path;
};
// False when the line has no separator or the number is not an integer.
bool SplitFolderLine(std::string_view line, FolderLineView& out);

// An IndexFileLine split at the first separator, then at the next ones.
struct FileLineView {
    std::int64_t FolderNumber = 0;
    std::string_view Name;
    std::string_view Type;
    std::string_view Size;
    std::string_view Time;
};
// False when the line lacks a field or the folder number is not an integer.
bool SplitFileLine(std::string_view line, FileLineView& out);

// Appends one IndexFileLine / IndexFolderLine (with its line feed) to `out`, removing every
// carriage return and line feed from the line first.
void AppendFileLine(std::string& out, std::int64_t folderNumber, std::string_view name, char type,
                    std::int64_t size, std::int64_t time);
void AppendFolderLine(std::string& out, std::int64_t folderNumber, std::string_view path);

// The tab-indented outline of a folder file's lines (tree.txt), blank-after-tab rule applied.
std::vector<std::string> BuildTreeLines(const std::vector<std::string>& prtLines);
// Reads <prtPath>, builds the outline and writes it to `treePath`. Returns false (and writes
// nothing) when the folder file is smaller than 3 bytes.
bool BuildTreeFile(const std::string& prtPath, const std::string& treePath);

}  // namespace marl
