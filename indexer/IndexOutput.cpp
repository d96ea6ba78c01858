#include "indexer/IndexOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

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

}  // namespace

IndexOutput::IndexOutput(const std::string& dbFolder, const std::string& realName) {
    // The name comes from the catalogue file; it must name a file inside the databases folder.
    if (realName.empty() || realName == "." || realName == ".." || realName.find('/') != std::string::npos)
        throw Error("The database name \"" + realName + "\" in the catalogue of \"" + dbFolder +
                    "\" cannot name index files");
    m_prt.FinalPath = dbFolder + realName + ".prt";
    m_dbt.FinalPath = dbFolder + realName + ".dbt";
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
    // A fixed temporary name: a run killed half-way leaves at most one stale pair, which the
    // next run of the same database overwrites. O_NOFOLLOW keeps a planted link from
    // redirecting the write outside the databases folder.
    file.TempPath = file.FinalPath + ".tmp";
    file.Fd = ::open(file.TempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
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

void IndexOutput::Close(File& file) {
    Flush(file);
    // Index files are replaced by rename; syncing first makes sure a crash right after the
    // rename cannot leave an empty file under the final name.
    if (::fdatasync(file.Fd) != 0) ThrowWriteError(file.FinalPath, errno);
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

void IndexOutput::Commit() {
    try {
        Close(m_prt);
        Close(m_dbt);
        for (File* file : {&m_prt, &m_dbt}) {
            if (::rename(file->TempPath.c_str(), file->FinalPath.c_str()) != 0)
                throw Error("Cannot replace the index file \"" + file->FinalPath + "\": " + ErrnoText(errno));
            file->TempPath.clear();
        }
    } catch (...) {
        Discard();
        throw;
    }
}

void IndexOutput::Discard() {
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
