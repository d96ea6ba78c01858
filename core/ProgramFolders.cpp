/*
 * Finds the folder of the running executable and decides from it where settings, languages,
 * databases, scratch space and the lock file live. FindProgramFolder resolves argv[0] through PATH
 * and symbolic links, falling back to /proc/self/exe. ChooseProgramFolders then takes either the
 * portable layout of MakeProgramFolders or an installed layout built from the XDG homes of a
 * FolderEnvironment, which ProcessFolderEnvironment reads from this process. The folders an
 * installed layout lists in Create are made afterwards by PrepareUserFolders, each with its
 * parents, through CreateFolderPath.
 */
#include "core/ProgramFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "core/RunState.h"
#include "core/Text.h"

// The relative path from the installed bin folder to the installed shared-data folder; the
// build passes the one of its install layout.
#ifndef MARL_DATA_FROM_BIN
#define MARL_DATA_FROM_BIN "../share/marlfind/"
#endif

namespace marl {

namespace {

constexpr const char* kSettingsFileName = "marl.ini";
constexpr const char* kLockFileName = "marlfind.lock";
constexpr const char* kOwnFolder = "marlfind/";

// realpath resolves links and ".." parts; a path that does not exist yields an empty string, which
// FindProgramFolder takes as its cue to fall back.
std::string RealPath(const std::string& path) {
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf) == nullptr) return {};
    return buf;
}

std::string FolderOf(const std::string& file) {
    auto slash = file.rfind('/');
    // The trailing slash is kept, so "/usr/bin/marlfind" gives "/usr/bin/"; a path without any
    // slash, including the empty result of a failed RealPath, gives "/".
    return slash == std::string::npos ? std::string("/") : file.substr(0, slash + 1);
}

// Folders usually carry the execute bit too, so without the folder test a PATH entry holding a
// subfolder of the program's name would match.
bool IsExecutableFile(const std::string& path) { return ::access(path.c_str(), X_OK) == 0 && !DirectoryExists(path); }

std::string AbsoluteOrEmpty(const char* value) {
    // A relative value counts as unset, which applies the XDG rule from the header to HOME as
    // well.
    if (value == nullptr || value[0] != '/') return {};
    return value;
}

// "/usr/bin/../share/marlfind/" -> "/usr/share/marlfind/".
std::string NormalFolder(const std::string& folder) {
    return WithTrailingSlash(std::filesystem::path(folder).lexically_normal().string());
}

// An XDG home: the variable's value when set, else the fallback below the home folder.
std::string XdgHome(const std::string& value, const std::string& home, const char* fallback) {
    return WithTrailingSlash(!value.empty() ? value : WithTrailingSlash(home) + fallback);
}

// A folder the program may keep using as it is: settings or databases are already there.
bool HoldsPortableFiles(const std::string& program) {
    return FileExists(program + kSettingsFileName) || FileExists(program + "databases");
}

}  // namespace

RunState& AppRunState() {
    // A function-local static is built on the first call (thread-safe since C++11), and every
    // caller shares that one object.
    static RunState state;
    return state;
}

const char* LivingModeName(LivingMode mode) {
    return mode == LivingMode::Installed ? "installed" : "portable";
}

std::string_view InstalledDataFromProgram() {
    return MARL_DATA_FROM_BIN;
}

FolderEnvironment ProcessFolderEnvironment() {
    FolderEnvironment env;
    env.Home = AbsoluteOrEmpty(std::getenv("HOME"));
    if (env.Home.empty()) {
        // No usable $HOME (a service, a stripped environment): the account's home folder.
        if (const passwd* account = ::getpwuid(::geteuid()); account != nullptr)
            env.Home = AbsoluteOrEmpty(account->pw_dir);
    }
    env.ConfigHome = AbsoluteOrEmpty(std::getenv("XDG_CONFIG_HOME"));
    env.DataHome = AbsoluteOrEmpty(std::getenv("XDG_DATA_HOME"));
    env.CacheHome = AbsoluteOrEmpty(std::getenv("XDG_CACHE_HOME"));
    env.RuntimeDir = AbsoluteOrEmpty(std::getenv("XDG_RUNTIME_DIR"));
    return env;
}

std::string WithTrailingSlash(std::string_view folder) {
    std::string out(folder);
    if (out.empty() || out.back() != '/') out += '/';
    return out;
}

std::string FindProgramFolder(std::string_view argv0, std::string_view pathEnv) {
    std::string candidate;
    // A name with a slash is used as given, relative to the current folder; only a bare name is
    // searched in PATH, as a shell does.
    if (argv0.find('/') != std::string_view::npos) {
        candidate = std::string(argv0);
    } else if (!argv0.empty()) {
        size_t pos = 0;
        // "<=" gives the text after the last colon, and an empty PATH, one pass: "/bin::/usr/bin"
        // visits "/bin", then "." for the empty entry, then "/usr/bin"; pos then passes the end
        // and the loop stops.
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
    // This also covers an empty argv0, or one that names no executable file.
    if (real.empty()) real = RealPath("/proc/self/exe");
    return FolderOf(real);
}

ProgramFolders MakeProgramFolders(const std::string& programFolder) {
    ProgramFolders f;
    f.Mode = LivingMode::Portable;
    f.Program = WithTrailingSlash(programFolder);
    f.SettingsFile = f.Program + kSettingsFileName;
    f.Lang = {f.Program + "lang/"};
    f.DatabasesDefault = f.Program + "databases/";
    f.Databases = f.DatabasesDefault;
    f.Tmp = f.Program + "tmp/";
    f.LockFile = f.Program + kLockFileName;
    return f;
}

ProgramFolders ChooseProgramFolders(const std::string& programFolder, const FolderEnvironment& env) {
    const std::string program = WithTrailingSlash(programFolder);
    // For example, program "/usr/bin/" gives "/usr/share/marlfind/"; whether that folder exists
    // decides whether this is an installation.
    const std::string shared = NormalFolder(program + std::string(InstalledDataFromProgram()));
    const bool installation = DirectoryExists(shared);
    // Existing settings or databases keep a folder portable even inside an installation; in the
    // portable layout, Create stays empty.
    if (HoldsPortableFiles(program) || (!installation && ::access(program.c_str(), W_OK) == 0))
        return MakeProgramFolders(program);

    ProgramFolders f;
    f.Mode = LivingMode::Installed;
    f.Program = program;
    const std::string config = XdgHome(env.ConfigHome, env.Home, ".config") + kOwnFolder;
    const std::string data = XdgHome(env.DataHome, env.Home, ".local/share") + kOwnFolder;
    const std::string cache = XdgHome(env.CacheHome, env.Home, ".cache") + kOwnFolder;
    f.SettingsFile = config + kSettingsFileName;
    // A user adds or overrides a language in their own folder; the shipped ones come next (beside
    // the executable when it was copied somewhere without an installation's shared data).
    f.Lang = {data + "lang/", installation ? shared + "lang/" : program + "lang/"};
    f.DatabasesDefault = data + "databases/";
    f.Databases = f.DatabasesDefault;
    f.Tmp = cache + "tmp/";
    // The runtime folder is preferred for the lock; without it, the lock goes in the user's cache
    // folder.
    f.LockFile = (env.RuntimeDir.empty() ? cache : WithTrailingSlash(env.RuntimeDir)) + kLockFileName;
    f.Create = {config, data, data + "lang/", cache};
    return f;
}

bool CreateFolderPath(const std::string& folder, unsigned mode) {
    if (folder.empty()) return false;
    std::string path;
    std::size_t pos = 0;
    while (pos < folder.size()) {
        // The search starts one past pos so that each pass adds one component: "/a/b/" makes "/a",
        // then "/a/b", then "/a/b/" (which already exists).
        const std::size_t slash = folder.find('/', pos + 1);
        path = folder.substr(0, slash == std::string::npos ? folder.size() : slash);
        pos = slash == std::string::npos ? folder.size() : slash;
        if (path.empty() || path == "/") continue;
        // EEXIST is also reported when a plain file has the name, so the final DirectoryExists
        // call decides the result.
        if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) return false;
    }
    return DirectoryExists(folder);
}

void PrepareUserFolders(const ProgramFolders& folders) {
    // The result of each creation is ignored here.
    for (const std::string& folder : folders.Create) CreateFolderPath(folder);
}

// A single mkdir with mode 0777, narrowed by the process umask.
void CreateFolderOneLevel(const std::string& folder) {
    if (DirectoryExists(folder)) return;
    ::mkdir(folder.c_str(), 0777);  // the parent must exist
}

}  // namespace marl
