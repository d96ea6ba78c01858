/*
 * Builds the catalogue's disk ID text from the mount table that lsblk reports. ReadMountTable
 * spawns lsblk through CaptureOutput and passes its lines to ParseMountTable. BuildDiskID maps
 * each folder line through MountPointOf and looks the result up in that table, so one table read
 * serves every folder line. CaptureProgramOutput uses the same spawning for any other program.
 */
#include "indexer/DiskIdentity.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "core/Text.h"

extern char** environ;

namespace marl {

namespace {

constexpr std::string_view kSeparator = "[///]";
constexpr std::string_view kMediaPrefix = "/media/";
constexpr std::string_view kNullGroup = "<null>";

// Runs a program found through PATH with its standard output on a pipe and returns what it
// printed, reading while it runs so that a large output cannot block it. Empty when it
// cannot be started or does not exit with status 0.
std::string CaptureOutput(const char* program, char* const argv[]) {
    int pipeFds[2];
    // O_CLOEXEC keeps both pipe ends out of other children. The dup2 onto standard output gives
    // this child a copy without that flag, so only its stdout holds the write end.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    pid_t pid = -1;
    int spawnError = ::posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawnError != 0) {
        ::close(pipeFds[0]);
        return {};
    }

    std::string output;
    char buffer[8192];
    while (true) {
        // Reading to end of file before waiting lets a child with more output than the pipe can
        // hold run to completion. EINTR retries the read; any other error, or end of file, ends
        // the loop.
        ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        output.append(buffer, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return {};
    }
    // A child killed by a signal or exiting with a nonzero status gives an empty result, and any
    // output already read is dropped.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return output;
}

}  // namespace

MountTable ParseMountTable(const std::vector<std::string>& lsblkLines) {
    MountTable table;
    if (lsblkLines.empty()) return table;
    // The header's MOUNTPOINT offset splits every later line. With that column at 37, for example,
    // a line's first 37 characters, trimmed, are the UUID and the rest, trimmed, is the mount
    // point.
    size_t column = lsblkLines[0].find("MOUNTPOINT");
    if (column == std::string::npos) return table;
    for (size_t i = 1; i < lsblkLines.size(); ++i) {
        std::string_view line = lsblkLines[i];
        std::string_view uuid = TrimView(line.substr(0, column));
        std::string_view mountPoint = line.size() > column ? TrimView(line.substr(column)) : std::string_view{};
        // Devices without a UUID or without a mount point leave no entry.
        if (uuid.empty() || mountPoint.empty()) continue;
        std::string entry;
        entry.reserve(mountPoint.size() + kSeparator.size() + uuid.size());
        entry.append(mountPoint).append(kSeparator).append(uuid);
        table.push_back(std::move(entry));
    }
    return table;
}

MountTable ReadMountTable() {
    char arg0[] = "lsblk";
    char arg1[] = "-f";
    char arg2[] = "-o";
    char arg3[] = "UUID,MOUNTPOINT";
    char* const argv[] = {arg0, arg1, arg2, arg3, nullptr};
    return ParseMountTable(SplitLines(CaptureOutput("lsblk", argv)));
}

std::string MountPointOf(std::string_view folderLine, const MountTable& table) {
    // For "/media/u/DISK/photos", rest is "u/DISK/photos", userEnd is 1 and labelEnd is 4. That
    // keeps the first 7+1+1+4 = 13 characters, "/media/u/DISK". A line with no component below the
    // label, or none below the user, is returned whole.
    if (folderLine.substr(0, kMediaPrefix.size()) == kMediaPrefix) {
        // Removable disks are mounted at /media/<user>/<label>: any folder below that
        // belongs to the disk mounted there.
        std::string_view rest = folderLine.substr(kMediaPrefix.size());
        size_t userEnd = rest.find('/');
        if (userEnd == std::string_view::npos) return std::string(folderLine);
        std::string_view afterUser = rest.substr(userEnd + 1);
        size_t labelEnd = afterUser.find('/');
        if (labelEnd == std::string_view::npos) return std::string(folderLine);
        return std::string(folderLine.substr(0, kMediaPrefix.size() + userEnd + 1 + labelEnd));
    }
    for (const auto& entry : table) {
        std::string_view mountPoint = std::string_view(entry).substr(0, entry.find(kSeparator));
        if (mountPoint == folderLine) return std::string(folderLine);
    }
    // Any other absolute folder counts as lying on the file system mounted at "/"; a relative one
    // falls through to "<null>".
    if (!folderLine.empty() && folderLine[0] == '/') return "/";
    return std::string(kNullGroup);
}

std::string BuildDiskID(const std::vector<std::string>& folderLines, const MountTable& table) {
    std::string id;
    for (const auto& line : folderLines) {
        if (line.empty()) continue;
        std::string mountPoint = MountPointOf(line, table);
        std::string group(kNullGroup);
        for (const auto& entry : table) {
            size_t sep = entry.find(kSeparator);
            // The first table entry whose mount point matches wins. Its UUID is the text after the
            // separator, wrapped in angle brackets; with no match the folder contributes "<null>".
            if (EqualsIgnoreAsciiCase(std::string_view(entry).substr(0, sep), mountPoint)) {
                group = "<" + entry.substr(sep + kSeparator.size()) + ">";
                break;
            }
        }
        id += group;
    }
    return Trim(id);
}

std::string BuildDiskID(const std::vector<std::string>& folderLines) {
    return BuildDiskID(folderLines, ReadMountTable());
}

std::string CaptureProgramOutput(const std::vector<std::string>& args) {
    if (args.empty()) return {};
    // The words are copied because argv needs writable char pointers, and the copy must outlive
    // the CaptureOutput call.
    std::vector<std::string> words = args;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    return CaptureOutput(words[0].c_str(), argv.data());
}

}  // namespace marl
