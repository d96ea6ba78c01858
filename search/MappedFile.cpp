/*
 * Maps a whole open file read-only and private, with its pages loaded up front, and holds its
 * descriptor until destruction, when the mapping is removed before the descriptor is closed. A
 * throwing constructor never reaches the destructor, so each failure path closes the descriptor
 * itself first.
 */
#include "search/MappedFile.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/Error.h"
#include "core/Text.h"

namespace marl {

MappedFile::MappedFile(int fd, const std::string& path, Access access) : m_fd(fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // errno is saved before close, which may overwrite it.
        const int err = errno;
        ::close(fd);
        throw Error("Cannot read \"" + path + "\": " + ErrnoText(err));
    }
    m_size = static_cast<std::size_t>(st.st_size);
    // A zero-length mmap fails, so an empty file keeps m_data null, and View then returns "".
    if (m_size == 0) return;
    void* p = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (p == MAP_FAILED) {
        const int err = errno;
        ::close(fd);
        throw Error("Cannot read \"" + path + "\": " + ErrnoText(err));
    }
    m_data = static_cast<const char*>(p);
    // One reader from start to end reads ahead; blocks searched in parallel do not.
    if (access == Access::Sequential) ::madvise(p, m_size, MADV_SEQUENTIAL);
}

MappedFile::~MappedFile() {
    if (m_data) ::munmap(const_cast<char*>(m_data), m_size);
    if (m_fd >= 0) ::close(m_fd);
}

}  // namespace marl
