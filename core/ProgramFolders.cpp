#include "core/ProgramFolders.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

#include "core/RunState.h"
#include "core/Text.h"

namespace marl {

namespace {

std::string RealPath(const std::string& path) {
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf) == nullptr) return {};
    return buf;
}

std::string FolderOf(const std::string& file) {
    auto slash = file.rfind('/');
    return slash == std::string::npos ? std::string("/") : file.substr(0, slash + 1);
}

bool IsExecutableFile(const std::string& path) { return ::access(path.c_str(), X_OK) == 0 && !DirectoryExists(path); }

}  // namespace

RunState& AppRunState() {
    static RunState state;
    return state;
}

std::string WithTrailingSlash(std::string_view folder) {
    std::string out(folder);
    if (out.empty() || out.back() != '/') out += '/';
    return out;
}

std::string FindProgramFolder(std::string_view argv0, std::string_view pathEnv) {
    std::string candidate;
    if (argv0.find('/') != std::string_view::npos) {
        candidate = std::string(argv0);
    } else if (!argv0.empty()) {
        size_t pos = 0;
        while (pos <= pathEnv.size()) {
            size_t colon = pathEnv.find(':', pos);
            if (colon == std::string_view::npos) colon = pathEnv.size();
            std::string dir(pathEnv.substr(pos, colon - pos));
            if (dir.empty()) dir = ".";
            std::string full = WithTrailingSlash(dir) + std::string(argv0);
            if (IsExecutableFile(full)) {
                candidate = full;
                break;
            }
            pos = colon + 1;
        }
    }
    std::string real = candidate.empty() ? std::string() : RealPath(candidate);
    if (real.empty()) real = RealPath("/proc/self/exe");
    return FolderOf(real);
}

ProgramFolders MakeProgramFolders(const std::string& programFolder) {
    ProgramFolders f;
    f.Program = WithTrailingSlash(programFolder);
    f.Lang = f.Program + "lang/";
    f.Databases = f.Program + "databases/";
    f.Tmp = f.Program + "tmp/";
    return f;
}

}  // namespace marl
