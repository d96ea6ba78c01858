#pragma once
// Reads a file line by line through a large buffer, so an entry file of millions of lines
// is streamed without holding it in memory. Internal to the views engine.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace marl {

class LineReader {
public:
    // Opens `path` for reading; throws marl::Error naming the file when that fails.
    explicit LineReader(const std::string& path);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line without its line feed; false at the end of the file. A last line without
    // a final line feed is still returned. The view stays valid until the next call.
    bool Next(std::string_view& line);
    // 1-based number of the line Next returned last.
    std::size_t LineNumber() const { return m_lineNumber; }

private:
    bool Fill();

    std::string m_path;
    int m_fd = -1;
    std::vector<char> m_buffer;
    std::size_t m_begin = 0;  // first unread byte in m_buffer
    std::size_t m_end = 0;    // one past the last valid byte
    bool m_eof = false;
    std::size_t m_lineNumber = 0;
};

}  // namespace marl
