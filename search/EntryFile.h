#pragma once
// Reading a database's index files for a search: the folder file held in memory and addressed
// by folder number, the entry file streamed in large blocks.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace marl {

// <RealName>.prt. The file is opened at once (so a missing one is reported before anything is
// read) but loaded whole only when the first hit needs a folder. Paths, their shared copies for
// result rows and their Unicode upper case are made once per folder, on first use.
class FolderFile {
public:
    // A folder line longer than this is damage, not a path (4,000 levels of the longest names).
    static constexpr std::size_t kMaxLineBytes = 1 << 20;

    FolderFile() = default;
    // Throws marl::Error when the file cannot be opened.
    explicit FolderFile(const std::string& path);
    // Takes over `fd`, open for reading `path` (see OpenIndexPair).
    FolderFile(int fd, std::string path);
    ~FolderFile();
    FolderFile(FolderFile&& other) noexcept;
    FolderFile& operator=(FolderFile&& other) noexcept;
    FolderFile(const FolderFile&) = delete;
    FolderFile& operator=(const FolderFile&) = delete;

    const std::string& Path() const { return m_path; }
    // Number of folder lines; loads the file. Throws marl::Error when it cannot be read or holds
    // a line longer than kMaxLineBytes.
    std::size_t Count();
    // The folder path of line `index` (< Count()); throws marl::Error when that line has no separator.
    std::string_view FolderPath(std::size_t index);
    const std::shared_ptr<const std::string>& Shared(std::size_t index);
    const std::string& Upper(std::size_t index);

private:
    void Load();

    std::string m_path;
    int m_fd = -1;
    bool m_loaded = false;
    std::string m_content;
    // Offsets into m_content rather than views, so that moving the object keeps them valid.
    struct Span {
        std::size_t Begin = 0;
        std::size_t Length = 0;
    };
    std::vector<Span> m_lines;
    std::vector<std::shared_ptr<const std::string>> m_shared;
    std::vector<std::unique_ptr<std::string>> m_upper;
};

// <RealName>.dbt, read sequentially in blocks of whole lines (at least kBlockSize bytes are read
// at a time). The header line is skipped. Lines end with a line feed; the last line of the file
// may lack it.
class EntryFileReader {
public:
    static constexpr std::size_t kBlockSize = 1 << 20;
    // The longest entry line is a name of at most a few hundred bytes and four short fields; a
    // longer line is damage, reported before it costs memory.
    static constexpr std::size_t kMaxLineBytes = 64 * 1024;

    // Throws marl::Error when the file cannot be opened.
    explicit EntryFileReader(const std::string& path);
    // Takes over `fd`, open for reading `path` (see OpenIndexPair).
    EntryFileReader(int fd, std::string path);
    ~EntryFileReader();
    EntryFileReader(const EntryFileReader&) = delete;
    EntryFileReader& operator=(const EntryFileReader&) = delete;

    // The next run of whole lines (valid until the next call) and the file offset of its first
    // byte; false at the end. Throws marl::Error on a read error and for a line longer than
    // kMaxLineBytes.
    bool NextBlock(std::string_view& block, std::uint64_t& fileOffset);
    // 1-based number of the line holding the byte at `fileOffset` (reads the file again: meant
    // for error messages only).
    std::int64_t LineNumberAt(std::uint64_t fileOffset) const;
    const std::string& Path() const { return m_path; }

private:
    bool Fill();

    std::string m_path;
    int m_fd = -1;
    std::string m_buffer;
    std::size_t m_begin = 0;  // first byte not yet handed out
    std::size_t m_end = 0;    // end of the bytes read
    std::uint64_t m_offset = 0;  // file offset of m_buffer[0]
    bool m_eof = false;
    bool m_headerSkipped = false;
};

// Splits a block into lines, dropping a carriage return before a line feed. Calls
// fn(line, offsetInBlock) for each line from `from` on; stops early when fn returns false and
// then returns the offset just past that line, else block.size().
template <class Fn>
std::size_t ForEachLine(std::string_view block, std::size_t from, Fn&& fn);

// The fields of one entry line, as views into the line.
struct EntryLine {
    std::string_view FolderNumber;
    std::string_view Name;
    char Type = 0;
    std::string_view Size;
    std::string_view Time;
    bool Complete = false;  // all five fields present
};

// Finds the folder number and the name; false when the name is empty (the line has fewer than
// two separators), so the line can never be a hit. Type, size and time never hold a separator,
// so they are taken from the end and a name that holds "[///]" stays whole; a line without the
// three trailing fields keeps the text between its first two separators as the name.
bool SplitEntryName(std::string_view line, EntryLine& entry);

// A line without its final carriage return, if any.
inline std::string_view StripCarriageReturn(std::string_view line) {
    return (!line.empty() && line.back() == '\r') ? line.substr(0, line.size() - 1) : line;
}

template <class Fn>
std::size_t ForEachLine(std::string_view block, std::size_t from, Fn&& fn) {
    while (from < block.size()) {
        const void* nl = std::memchr(block.data() + from, '\n', block.size() - from);
        std::size_t end = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - block.data()) : block.size();
        std::size_t next = nl ? end + 1 : end;
        if (!fn(StripCarriageReturn(block.substr(from, end - from)), from)) return next;
        from = next;
    }
    return block.size();
}

}  // namespace marl
