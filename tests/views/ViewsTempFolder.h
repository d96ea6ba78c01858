#pragma once
// A fresh folder under the system temporary folder, removed with everything in it at the end.

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace marl::testing {

class ViewsTempFolder {
public:
    ViewsTempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "marl-views-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        m_path = pattern + "/";
    }
    ~ViewsTempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    ViewsTempFolder(const ViewsTempFolder&) = delete;
    ViewsTempFolder& operator=(const ViewsTempFolder&) = delete;

    // Folder path ending with "/".
    const std::string& Path() const { return m_path; }

    // Writes `content` byte for byte to a file in the folder (creating parent folders) and
    // returns its path.
    std::string Write(const std::string& name, std::string_view content, mode_t mode = 0644) const {
        std::string file = m_path + name;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(content.data(), static_cast<std::streamsize>(content.size()));
            if (!out) throw std::runtime_error("cannot write " + file);
        }
        ::chmod(file.c_str(), mode);
        return file;
    }

private:
    std::string m_path;
};

}  // namespace marl::testing
