#pragma once
// A fresh folder under the system temporary folder, removed with everything in it at the end.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace marl::testing {

class SearchTempFolder {
public:
    SearchTempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "marl-search-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        m_path = pattern + "/";
    }
    ~SearchTempFolder() {
        std::error_code ec;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    SearchTempFolder(const SearchTempFolder&) = delete;
    SearchTempFolder& operator=(const SearchTempFolder&) = delete;

    // Folder path ending with "/".
    const std::string& Path() const { return m_path; }

    // Writes `content` byte for byte to a file in the folder (creating parent folders) and
    // returns its path.
    std::string Write(const std::string& name, std::string_view content) const {
        std::string file = m_path + name;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out) throw std::runtime_error("cannot write " + file);
        return file;
    }

private:
    std::string m_path;
};

}  // namespace marl::testing
