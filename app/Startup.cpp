#include "app/Startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "core/Text.h"

namespace marl {

namespace fs = std::filesystem;

void CreateFolderOneLevel(const std::string& folder) {
    if (DirectoryExists(folder)) return;
    ::mkdir(folder.c_str(), 0777);  // the parent must exist; a failure is reported later by the folder check
}

void EmptyTmpFolder(const std::string& tmpFolder) {
    if (!DirectoryExists(tmpFolder)) return;
    std::error_code ec;
    std::vector<fs::path> files;
    // The iterator never descends into a linked folder, so nothing outside tmp is touched.
    fs::recursive_directory_iterator it(tmpFolder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_directory(typeError) || it->is_symlink(typeError)) files.push_back(it->path());
    }
    for (const auto& file : files) ::unlink(file.c_str());
    ::rmdir(tmpFolder.c_str());
}

void RemoveFileIfPresent(const std::string& path) {
    ::unlink(path.c_str());
}

BusyVerdict CheckBusy(bool markerExists, bool indexingActive, bool searchingActive) {
    if (markerExists || indexingActive) return BusyVerdict::StopIndex;
    if (searchingActive) return BusyVerdict::StopSearch;
    return BusyVerdict::Proceed;
}

}  // namespace marl
