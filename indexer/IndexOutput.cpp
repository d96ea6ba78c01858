#include "indexer/IndexOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "core/Catalogue.h"
#include "core/Error.h"
#include "core/IndexFiles.h"
#include "core/Text.h"

namespace marl {

namespace {

// Lines gather until the buffer holds this much, then go out in one write(2). The capacity
// leaves room for one more line of any length a path can have, so appending never reallocates.
constexpr size_t kFlushBytes = 256 * 1024;
constexpr size_t kBufferCapacity = kFlushBytes + 64 * 1024;

[[noreturn]] void ThrowWriteError(const std::string& path, int err) {
    throw Error("Cannot write the index file \"" + path + "\": " + ErrnoText(err));
}

// A test stops the process at a named step of Commit() through MARL_TEST_PAUSE_AT (read once,
// and only to stop there), so that it can kill it between two renames. Without the variable
// this does nothing.
void PausePoint(const char* step) {
    static const char* const wanted = std::getenv("MARL_TEST_PAUSE_AT");
    if (wanted != nullptr && std::strcmp(wanted, step) == 0) std::raise(SIGSTOP);
}

// Makes the renames in `folder` durable; a failure costs durability only, never the pair.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

IndexOutput::IndexOutput(const std::string& dbFolder, const std::string& realName)
    : m_folder(dbFolder), m_realName(realName) {
    // The name comes from the catalogue file; it must name a file inside the databases folder.
    if (realName.empty() || realName == "." || realName == ".." || realName.find('/') != std::string::npos)
        throw Error("The database name \"" + realName + "\" in the catalogue of \"" + dbFolder +
                    "\" cannot name index files");
    m_prt.FinalPath = dbFolder + realName + ".prt";
    m_dbt.FinalPath = dbFolder + realName + ".dbt";
    RecoverIndexPair(dbFolder, realName);
    try {
        Open(m_prt);
        Open(m_dbt);
    } catch (...) {
        Discard();
        throw;
    }
}

IndexOutput::~IndexOutput() {
    Discard();
}

void IndexOutput::Open(File& file) {
    // A fixed temporary name, made afresh (RecoverIndexPair removed any leftover): an inode
    // number in a waiting folder file's name then always means this run's entry file.
    // O_NOFOLLOW keeps a planted link from redirecting the write outside the databases folder.
    file.TempPath = file.FinalPath + ".tmp";
    ::unlink(file.TempPath.c_str());
    file.Fd = ::open(file.TempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (file.Fd < 0) {
        int err = errno;
        file.TempPath.clear();
        throw Error("Cannot create the index file \"" + file.FinalPath + "\": " + ErrnoText(err));
    }
    file.Buffer.reserve(kBufferCapacity);
}

void IndexOutput::Flush(File& file) {
    std::string_view data = file.Buffer;
    while (!data.empty()) {
        ssize_t n = ::write(file.Fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowWriteError(file.FinalPath, errno);
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    file.Buffer.clear();
}

void IndexOutput::MaybeFlush(File& file) {
    if (file.Buffer.size() >= kFlushBytes) Flush(file);
}

void IndexOutput::Close(File& file, struct stat* status) {
    Flush(file);
    // Index files are replaced by rename; syncing first makes sure a crash right after the
    // rename cannot leave an empty file under the final name.
    if (::fdatasync(file.Fd) != 0) ThrowWriteError(file.FinalPath, errno);
    if (status != nullptr && ::fstat(file.Fd, status) != 0) ThrowWriteError(file.FinalPath, errno);
    int fd = file.Fd;
    file.Fd = -1;
    if (::close(fd) != 0) ThrowWriteError(file.FinalPath, errno);
}

void IndexOutput::FolderLine(std::int64_t folderNumber, std::string_view path) {
    AppendFolderLine(m_prt.Buffer, folderNumber, path);
    MaybeFlush(m_prt);
}

void IndexOutput::FileLine(std::int64_t folderNumber, std::string_view name, char type, std::int64_t size,
                           std::int64_t time) {
    AppendFileLine(m_dbt.Buffer, folderNumber, name, type, size, time);
    MaybeFlush(m_dbt);
}

void IndexOutput::EntryHeader() {
    m_dbt.Buffer.append(kFileHeader);
    m_dbt.Buffer.push_back('\n');
}

void IndexOutput::Rename(const std::string& from, const std::string& to, const std::string& finalPath) {
    if (::rename(from.c_str(), to.c_str()) != 0)
        throw Error("Cannot replace the index file \"" + finalPath + "\": " + ErrnoText(errno));
}

void IndexOutput::Commit() {
    try {
        struct stat entry {};
        Close(m_prt);
        Close(m_dbt, &entry);
        // 1. The folder file waits under a name that ties it to the new entry file.
        PausePoint("rename1");
        m_waitingPath = m_folder + WaitingFolderFileName(m_realName, entry);
        Rename(m_prt.TempPath, m_waitingPath, m_prt.FinalPath);
        m_prt.TempPath.clear();
        // 2. The new entry file becomes current: from here on the new pair is the index.
        PausePoint("rename2");
        Rename(m_dbt.TempPath, m_dbt.FinalPath, m_dbt.FinalPath);
        m_dbt.TempPath.clear();
        // 3. Its folder file follows.
        PausePoint("rename3");
        Rename(m_waitingPath, m_prt.FinalPath, m_prt.FinalPath);
        m_waitingPath.clear();
        SyncFolder(m_folder);
        PausePoint("renamed");
    } catch (...) {
        Discard();
        throw;
    }
}

void IndexOutput::Discard() {
    // A waiting folder file belongs to no index while the entry file still has its temporary
    // name; once that was renamed, the waiting file is the new index's folder file and stays.
    if (!m_waitingPath.empty() && !m_dbt.TempPath.empty()) ::unlink(m_waitingPath.c_str());
    m_waitingPath.clear();
    for (File* file : {&m_prt, &m_dbt}) {
        if (file->Fd >= 0) ::close(file->Fd);
        file->Fd = -1;
        if (!file->TempPath.empty()) ::unlink(file->TempPath.c_str());
        file->TempPath.clear();
        file->Buffer.clear();
        file->Buffer.shrink_to_fit();
    }
}

}  // namespace marl
