#pragma once
// The two index files of a database while an index run writes them. Lines are gathered in
// large buffers and written with write(2). The files are written under temporary names
// beside the final ones and renamed over them by Commit() in the order core/IndexFiles.h
// describes, so that after a kill at any moment the pair is the old one or the new one, never
// a mix; an object destroyed without Commit() removes its temporaries.

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace marl {

class IndexOutput {
public:
    // Puts right what an interrupted run left of this database (RecoverIndexPair: the caller
    // holds the marker file), then creates the temporary files for <dbFolder><realName>.prt/.dbt;
    // the folder ends with "/". Throws marl::Error naming the file that cannot be created, or
    // the name when it is empty or holds a "/" (it would lead out of the folder).
    IndexOutput(const std::string& dbFolder, const std::string& realName);
    ~IndexOutput();
    IndexOutput(const IndexOutput&) = delete;
    IndexOutput& operator=(const IndexOutput&) = delete;

    // Appends one line (carriage returns and line feeds removed). Throws marl::Error naming
    // the index file when a write fails.
    void FolderLine(std::int64_t folderNumber, std::string_view path);
    void FileLine(std::int64_t folderNumber, std::string_view name, char type, std::int64_t size, std::int64_t time);
    // The entry file's first line.
    void EntryHeader();

    // Flushes, syncs and closes both files and renames them over the index. Throws
    // marl::Error naming the file at fault; the temporaries are gone either way, and the
    // index is then still the old pair unless the entry file was already renamed into place
    // (the new pair is then current and complete).
    void Commit();

    const std::string& FolderFilePath() const { return m_prt.FinalPath; }
    const std::string& EntryFilePath() const { return m_dbt.FinalPath; }

private:
    struct File {
        std::string FinalPath;
        std::string TempPath;
        int Fd = -1;
        std::string Buffer;
    };
    static void Open(File& file);
    static void Flush(File& file);
    static void MaybeFlush(File& file);
    static void Close(File& file, struct stat* status = nullptr);
    void Rename(const std::string& from, const std::string& to, const std::string& finalPath);
    void Discard();

    std::string m_folder;
    std::string m_realName;
    File m_prt;
    File m_dbt;
    std::string m_waitingPath;  // the finished folder file between the first and last rename
};

}  // namespace marl
