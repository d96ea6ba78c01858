#include "core/RunMarker.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <vector>

#include "core/Error.h"
#include "core/IndexFiles.h"
#include "core/Text.h"
#include "settings/UiText.h"

namespace marl {

namespace {

constexpr std::size_t kMaxMarkerBytes = 4096;  // a marker longer than this is not one of ours
// Temporary names beside the marker while it is placed or removed, followed by a process id.
constexpr std::string_view kNewInfix = ".new-";
constexpr std::string_view kStaleInfix = ".stale-";

// The first line of a small file under /proc; empty when it cannot be read.
std::string ReadSmallFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buf[1024];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

std::string BootId() {
    return Trim(ReadSmallFile("/proc/sys/kernel/random/boot_id"));
}

std::string HostName() {
    char buf[HOST_NAME_MAX + 1] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0) return {};
    return buf;
}

// Field 22 (starttime) of /proc/PID/stat; nothing when the process does not exist. The second
// field (the command name in parentheses) may hold blanks and parentheses, so the fields are
// counted from the last ")".
std::optional<std::uint64_t> ProcessStartTicks(std::int64_t pid) {
    const std::string stat = ReadSmallFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::string_view rest = std::string_view(stat).substr(close + 1);
    // rest starts with " S ..." : field 3 is the state; starttime is field 22.
    for (int field = 3; field <= 22; ++field) {
        rest = rest.substr(std::min(rest.find_first_not_of(' '), rest.size()));
        const std::size_t end = std::min(rest.find(' '), rest.size());
        if (field == 22) {
            const auto ticks = ParseInt64(rest.substr(0, end));
            if (!ticks || *ticks < 0) return std::nullopt;
            return static_cast<std::uint64_t>(*ticks);
        }
        rest.remove_prefix(end);
    }
    return std::nullopt;
}

// Seconds since the epoch at which the machine booted, from the "btime" line of /proc/stat.
std::optional<std::int64_t> BootTime() {
    const int fd = ::open("/proc/stat", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string content;
    char buf[8192];
    ssize_t n = 0;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) content.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    for (const std::string& line : SplitLines(content)) {
        if (line.rfind("btime ", 0) == 0) return ParseInt64(Trim(std::string_view(line).substr(6)));
    }
    return std::nullopt;
}

std::string MarkerPath(const std::string& dbFolder) {
    return dbFolder + kMarkerFileName;
}

std::string Describe(const MarkerHolder& holder, bool otherHost) {
    std::string text = (holder.Program.empty() ? std::string("a program") : holder.Program) + " (process " +
                       std::to_string(holder.Pid);
    if (otherHost) text += " on the computer \"" + holder.Host + "\"";
    return text + ")";
}

// Judges a holder named by a marker against this machine and its processes.
void Judge(const MarkerHolder& holder, MarkerInfo& info) {
    const std::string host = HostName();
    const bool otherHost = !holder.Host.empty() && !host.empty() && holder.Host != host;
    info.Holds = Describe(holder, otherHost);
    info.State = MarkerState::Held;
    // A process on another computer sharing the folder cannot be looked at from here.
    if (otherHost) return;
    const std::string boot = BootId();
    if (boot.empty()) return;
    if (holder.BootId != boot) {
        info.State = MarkerState::Stale;
        info.StaleBecause = "the computer has been restarted since " + info.Holds + " made it";
        return;
    }
    const std::optional<std::uint64_t> start = ProcessStartTicks(holder.Pid);
    if (!start || *start != holder.StartTicks) {
        info.State = MarkerState::Stale;
        info.StaleBecause = info.Holds + " has ended";
        return;
    }
    info.Own = holder.Pid == static_cast<std::int64_t>(::getpid());
}

// Judges an open marker file; `st` is its status.
MarkerInfo JudgeOpenMarker(int fd, const struct stat& st) {
    MarkerInfo info;
    info.State = MarkerState::Held;
    info.Holds = "a program that left no name in it";
    if (!S_ISREG(st.st_mode)) return info;  // not a file we could have made: never removed
    std::string content;
    char buf[kMaxMarkerBytes + 1];
    ssize_t n = 0;
    while (content.size() <= kMaxMarkerBytes && (n = ::read(fd, buf, sizeof buf)) > 0)
        content.append(buf, static_cast<std::size_t>(n));
    info.Holder = ParseMarker(content);
    if (info.Holder) {
        Judge(*info.Holder, info);
        return info;
    }
    // No holder named: only the machine's last boot proves that nobody holds it any more.
    const std::optional<std::int64_t> boot = BootTime();
    if (boot && st.st_mtim.tv_sec < *boot) {
        info.State = MarkerState::Stale;
        info.StaleBecause = "it was made before the computer was last started";
    }
    return info;
}

struct OpenMarker {
    int Fd = -1;
    struct stat St {};
    ~OpenMarker() {
        if (Fd >= 0) ::close(Fd);
    }
};

// Opens the marker without following a link and without blocking on a named pipe. False when
// there is none.
bool Open(const std::string& path, OpenMarker& marker) {
    marker.Fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (marker.Fd >= 0) return ::fstat(marker.Fd, &marker.St) == 0;
    // A link, or a file we may not read: it exists, so it holds the folder.
    return errno != ENOENT && ::lstat(path.c_str(), &marker.St) == 0;
}

MarkerInfo Inspect(const std::string& path, OpenMarker& marker) {
    if (!Open(path, marker)) return {};
    if (marker.Fd < 0) {
        MarkerInfo info;
        info.State = MarkerState::Held;
        info.Holds = "a program that left no name in it";
        return info;
    }
    return JudgeOpenMarker(marker.Fd, marker.St);
}

// Removes the stale marker that `marker` has open. It is first moved aside and compared with
// the file that was judged: when a new run created a fresh marker in between, that one is the
// file moved aside, and it is put back.
bool RemoveJudged(const std::string& path, const OpenMarker& marker) {
    const std::string aside = path + std::string(kStaleInfix) + std::to_string(::getpid());
    if (::rename(path.c_str(), aside.c_str()) != 0) return false;  // gone already, or not ours to move
    struct stat st {};
    if (::lstat(aside.c_str(), &st) == 0 && st.st_dev == marker.St.st_dev && st.st_ino == marker.St.st_ino) {
        ::unlink(aside.c_str());
        return true;
    }
    if (::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
        // Another marker stands there again: the folder is held either way.
        if (errno == EINVAL || errno == ENOSYS) {
            ::rename(aside.c_str(), path.c_str());
        } else {
            ::unlink(aside.c_str());
        }
    }
    return false;
}

// Writes `content` to a temporary file of this process beside `path`.
std::string WriteTemporary(const std::string& path, const std::string& content) {
    const std::string temp = path + std::string(kNewInfix) + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) throw Error("Cannot create the marker file \"" + path + "\": " + ErrnoText(errno));
    const bool written = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    const int err = errno;
    ::close(fd);
    if (!written) {
        ::unlink(temp.c_str());
        throw Error("Cannot write the marker file \"" + path + "\": " + ErrnoText(err));
    }
    return temp;
}

// Places the marker with its content in one step, so that a kill at any moment leaves either no
// marker or a complete one. False when a marker exists; other failures throw.
bool PlaceMarker(const std::string& path, const std::string& content) {
    const std::string temp = WriteTemporary(path, content);
    int rc = ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
    int err = errno;
    if (rc != 0 && (err == EINVAL || err == ENOSYS)) {
        // No RENAME_NOREPLACE on this file system: a hard link refuses an existing name as well.
        rc = ::link(temp.c_str(), path.c_str());
        err = errno;
    }
    ::unlink(temp.c_str());
    if (rc == 0) return true;
    if (err == EEXIST) return false;
    if (err != EPERM && err != ENOTSUP && err != EOPNOTSUPP)
        throw Error("Cannot create the marker file \"" + path + "\": " + ErrnoText(err));
    // Neither (a file system without links): created exclusively, then written. A kill in
    // between leaves a marker that names nobody, which holds until the computer restarts.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST) return false;
        throw Error("Cannot create the marker file \"" + path + "\": " + ErrnoText(errno));
    }
    const bool written = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    err = errno;
    ::close(fd);
    if (!written) {
        ::unlink(path.c_str());
        throw Error("Cannot write the marker file \"" + path + "\": " + ErrnoText(err));
    }
    return true;
}

// Removes the temporaries of marker work (".new-PID", ".stale-PID") that a process killed
// meanwhile left behind; those of live processes stay.
void RemoveLeftovers(const std::string& dbFolder) {
    DIR* dir = ::opendir(dbFolder.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> gone;
    const std::string base = kMarkerFileName;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        for (std::string_view infix : {kNewInfix, kStaleInfix}) {
            const std::string prefix = base + std::string(infix);
            if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) continue;
            const auto pid = ParseInt64(name.substr(prefix.size()));
            if (pid && *pid > 0 && !ProcessStartTicks(*pid)) gone.emplace_back(name);
        }
    }
    ::closedir(dir);
    for (const std::string& name : gone) ::unlink((dbFolder + name).c_str());
}

}  // namespace

MarkerHolder CurrentProcessHolder(std::string_view program) {
    MarkerHolder holder;
    holder.Pid = static_cast<std::int64_t>(::getpid());
    holder.BootId = BootId();
    holder.StartTicks = ProcessStartTicks(holder.Pid).value_or(0);
    holder.Host = HostName();
    holder.Program = program.empty() ? std::string(program_invocation_short_name) : std::string(program);
    return holder;
}

std::string FormatMarker(const MarkerHolder& holder) {
    // Names are written without line breaks, so that every value stays on its own line.
    auto clean = [](const std::string& s) { return ReplaceAll(ReplaceAll(s, "\n", " "), "\r", " "); };
    return "pid=" + std::to_string(holder.Pid) + "\nboot=" + clean(holder.BootId) +
           "\nstart=" + std::to_string(holder.StartTicks) + "\nhost=" + clean(holder.Host) +
           "\nprogram=" + clean(holder.Program) + "\n";
}

std::optional<MarkerHolder> ParseMarker(std::string_view content) {
    // A marker caught half-written lacks its last line feed or a line: it names nobody yet.
    if (content.empty() || content.back() != '\n') return std::nullopt;
    MarkerHolder holder;
    bool pid = false, boot = false, start = false, host = false, program = false;
    for (const std::string& line : SplitLines(content)) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string_view key = std::string_view(line).substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (key == "pid") {
            const auto n = ParseInt64(value);
            if (!n || *n <= 0) return std::nullopt;
            holder.Pid = *n;
            pid = true;
        } else if (key == "boot") {
            holder.BootId = value;
            boot = true;
        } else if (key == "start") {
            const auto n = ParseInt64(value);
            if (!n || *n < 0) return std::nullopt;
            holder.StartTicks = static_cast<std::uint64_t>(*n);
            start = true;
        } else if (key == "host") {
            holder.Host = value;
            host = true;
        } else if (key == "program") {
            holder.Program = value;
            program = true;
        }
    }
    if (!(pid && boot && start && host && program)) return std::nullopt;
    return holder;
}

MarkerInfo InspectMarker(const std::string& dbFolder) {
    OpenMarker marker;
    return Inspect(MarkerPath(dbFolder), marker);
}

MarkerCheck CheckMarker(const std::string& dbFolder) {
    const std::string path = MarkerPath(dbFolder);
    // A marker removed as stale may be followed at once by a fresh one of a new run; that one
    // is judged again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        OpenMarker marker;
        const MarkerInfo info = Inspect(path, marker);
        MarkerCheck check;
        if (info.State == MarkerState::Absent) return check;
        if (info.State == MarkerState::Held) {
            check.Held = true;
            check.Holds = info.Holds;
            return check;
        }
        if (RemoveJudged(path, marker)) {
            check.Cleared = "removed the marker \"" + path + "\" of an index run that is over: " + info.StaleBecause;
            return check;
        }
    }
    MarkerCheck busy;
    busy.Held = FileExists(path);
    busy.Holds = "a program that keeps replacing it";
    return busy;
}

MarkerClaim CreateRunMarker(const std::string& dbFolder, std::string_view program) {
    const std::string path = MarkerPath(dbFolder);
    const std::string content = FormatMarker(CurrentProcessHolder(program));
    RemoveLeftovers(dbFolder);
    MarkerClaim claim;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Of two programs starting at once, one places it; it appears with its lines written.
        if (PlaceMarker(path, content)) {
            claim.Taken = true;
            return claim;
        }
        MarkerCheck check = CheckMarker(dbFolder);
        if (!check.Cleared.empty()) claim.Cleared = check.Cleared;
        if (check.Held) {
            claim.Holds = check.Holds;
            return claim;
        }
    }
    claim.Holds = "a program that keeps replacing it";
    return claim;
}

void ReleaseRunMarker(const std::string& dbFolder) {
    const std::string path = MarkerPath(dbFolder);
    OpenMarker marker;
    const MarkerInfo info = Inspect(path, marker);
    if (info.State == MarkerState::Stale || (info.State == MarkerState::Held && info.Own)) RemoveJudged(path, marker);
}

std::string HeldMarkerText(const std::string& dbFolder, const std::string& holds) {
    return UiText("vCap4180") + ": an index run of " + holds + " is writing in \"" + dbFolder +
           "\" (marker file \"" + MarkerPath(dbFolder) + "\")";
}

}  // namespace marl
