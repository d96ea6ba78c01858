#pragma once
// The two index files of a database and the outline file of the tree browser.
//   <RealName>.prt  one IndexFolderLine per folder:  FolderNumber[///]/path/
//   <RealName>.dbt  header line, then one IndexFileLine per entry:
//                   FolderNumber[///]name[///]TypeLetter[///]size[///]time

#include <sys/stat.h>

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

// How a database's two files change together. An index run writes <R>.prt.tmp and <R>.dbt.tmp,
// syncs both, then renames in three steps:
//   1. <R>.prt.tmp -> <R>.prt.next-<inode of <R>.dbt.tmp>
//   2. <R>.dbt.tmp -> <R>.dbt                       (the new index is current from here on)
//   3. <R>.prt.next-<inode> -> <R>.prt
// After a kill at any moment, <R>.dbt and the folder file that belongs to it are either the old
// pair or the new one: a waiting <R>.prt.next-<inode>-<size>-<mtime> belongs to <R>.dbt exactly
// when the name holds the inode, size and modification time (ns) of <R>.dbt, which a rename
// keeps and no other file shares.

// The name of the finished folder file waiting for the entry file whose status is `entryFile`.
std::string WaitingFolderFileName(const std::string& realName, const struct stat& entryFile);

// A database's index files opened as one pair. Move-only; closes what it holds.
class IndexPair {
public:
    IndexPair() = default;
    ~IndexPair();
    IndexPair(IndexPair&& other) noexcept;
    IndexPair& operator=(IndexPair&& other) noexcept;
    IndexPair(const IndexPair&) = delete;
    IndexPair& operator=(const IndexPair&) = delete;

    // The descriptors pass to the caller, who closes them.
    int ReleaseFolderFd();
    int ReleaseEntryFd();

    std::string FolderPath;  // the folder file opened: <R>.prt, or a waiting one
    std::string EntryPath;   // <R>.dbt

private:
    friend IndexPair OpenIndexPair(const std::string& dbFolder, const std::string& realName);
    int m_folderFd = -1;
    int m_entryFd = -1;
};

// Opens <dbFolder><realName>.dbt and the folder file that belongs to it. Throws marl::Error
// naming the file when one is missing or unreadable, and asks to index the database again when
// the two files do not belong together (a run of an older version was killed between its two
// renames) or keep changing while they are opened.
IndexPair OpenIndexPair(const std::string& dbFolder, const std::string& realName);

// Every database of `dbFolder` that an interrupted run left something of (a waiting folder file
// or a temporary) is put right as RecoverIndexPair does, while the marker file is taken for this
// process. Does nothing while another program's live run holds the marker.
void RecoverIndexFolder(const std::string& dbFolder);

// Completes or undoes what an interrupted index run left of a database: a waiting folder file
// whose entry file is current takes its place, other waiting folder files and both temporaries
// go. Only the holder of the marker file may call this, since nobody else writes meanwhile.
void RecoverIndexPair(const std::string& dbFolder, const std::string& realName);

// The tab-indented outline of a folder file's lines (tree.txt), blank-after-tab rule applied.
std::vector<std::string> BuildTreeLines(const std::vector<std::string>& prtLines);
// Reads <prtPath>, builds the outline and writes it to `treePath`. Returns false (and writes
// nothing) when the folder file is smaller than 3 bytes.
bool BuildTreeFile(const std::string& prtPath, const std::string& treePath);

}  // namespace marl
