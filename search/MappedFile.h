#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace marl {

// A whole open file mapped for reading. It owns the descriptor it is given and closes it with
// the mapping, also when mapping fails (then marl::Error names the file). An empty file maps
// nothing and views as "".
class MappedFile {
public:
    enum class Access { Sequential, Random };
    MappedFile(int fd, const std::string& path, Access access);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::string_view View() const { return {m_data ? m_data : "", m_size}; }
    int Fd() const { return m_fd; }

private:
    int m_fd;
    const char* m_data = nullptr;
    std::size_t m_size = 0;
};

}  // namespace marl
