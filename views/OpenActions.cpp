/*
 * Starts desktop programs with a path passed as its own argv element, so no shell ever parses it.
 * Files go through OpenWithDesktop, which takes the first of kDesktopOpeners found on PATH and
 * starts it through a double fork without waiting for it. Folders go through OpenFolderWindow,
 * which starts xdg-open with posix_spawn and waits for its exit status. The row helpers call one
 * of these once per row, refuse more than kOpenLimit rows before opening any, and stop at the
 * first error thrown.
 */
#include "views/OpenActions.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "core/Error.h"
#include "core/Text.h"
#include "search/ResultRecord.h"

// execve and posix_spawn are both handed the current environment explicitly through this.
extern char** environ;

namespace marl {

namespace {

// True only for an existing regular file this process may execute. stat follows links, so a link
// to an executable counts, while a folder with execute permission does not.
bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// argv of a handler: its name, an optional command word and the path, kept alive here.
struct HandlerArgv {
    std::string Name;
    std::string Command;
    std::string Argument;
    char* Argv[4];

    // Argv is filled in the order name, optional command, argument, terminating null. An empty
    // command gives {"xdg-open", path, nullptr}; a non-empty one gives four entries, so the
    // four-slot array is never overrun.
    HandlerArgv(std::string_view name, std::string_view command, const std::string& argument)
        : Name(name), Command(command), Argument(argument) {
        std::size_t n = 0;
        Argv[n++] = Name.data();
        if (!Command.empty()) Argv[n++] = Command.data();
        Argv[n++] = Argument.data();
        Argv[n] = nullptr;
    }
    // Argv points into this object's own strings.
    HandlerArgv(const HandlerArgv&) = delete;
    HandlerArgv& operator=(const HandlerArgv&) = delete;
};

[[noreturn]] void StartFailed(const std::string& program, int err) {
    throw Error("Cannot start " + program + ": " + ErrnoText(err));
}

// Puts the signal state a freshly started program expects; only async-signal-safe calls,
// because it runs between fork and exec.
void ResetSignalsInChild() {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &dfl, nullptr);
}

// Repeats waitpid only when a signal interrupted it. Any other failure returns -1 with errno still
// set for the caller.
pid_t WaitForChild(pid_t pid, int& status) {
    pid_t r;
    do {
        r = ::waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    return r;
}

// Starts `program` detached: an intermediate child forks the handler into its own session
// and exits at once, so the handler is adopted by init and never becomes our zombie. A
// close-on-exec pipe carries an exec failure back to us; it reaches end-of-file as soon as
// the exec succeeded.
void SpawnDetached(const std::string& program, HandlerArgv& args) {
    // Both ends are close-on-exec. A successful exec in the handler drops its write end, and the
    // intermediate's exit drops the other copy, so the parent's read then sees end of file with
    // zero bytes.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) StartFailed(program, errno);

    const pid_t child = ::fork();
    if (child < 0) {
        int err = errno;
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        StartFailed(program, err);
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        const pid_t handler = ::fork();
        if (handler == 0) {
            ::setsid();
            ResetSignalsInChild();
            ::execve(program.c_str(), args.Argv, environ);
        }
        // Here only after a failed exec (in the handler) or a failed fork (in the intermediate).
        if (handler <= 0) {
            int err = errno;
            [[maybe_unused]] ssize_t n = ::write(pipeFds[1], &err, sizeof err);
        }
        ::_exit(handler > 0 ? 0 : 127);
    }

    ::close(pipeFds[1]);
    // The intermediate exits right after its fork, so this wait is short, and reaping it leaves
    // the handler orphaned. The read below then blocks until the handler has either exec'd or
    // exited.
    int status = 0;
    WaitForChild(child, status);
    int err = 0;
    ssize_t got;
    do {
        got = ::read(pipeFds[0], &err, sizeof err);
    } while (got < 0 && errno == EINTR);
    ::close(pipeFds[0]);
    // Only a full int means the child reported a failure; zero bytes means the exec went through.
    if (got == static_cast<ssize_t>(sizeof err)) StartFailed(program, err);
}

}  // namespace

std::string FindProgramOnPath(std::string_view name) {
    // Names containing a slash are not searched, and neither are empty names.
    if (name.empty() || name.find('/') != std::string_view::npos) return {};
    const char* pathEnv = std::getenv("PATH");
    std::string_view folders = pathEnv ? pathEnv : "/usr/local/bin:/usr/bin:/bin";
    // Walks the colon-separated folders in order, turning an empty element into ".". For example,
    // PATH "/usr/bin::/bin" tries "/usr/bin/name", then "./name", then "/bin/name".
    while (true) {
        size_t colon = folders.find(':');
        std::string_view folder = folders.substr(0, colon);
        std::string candidate = folder.empty() ? std::string(".") : std::string(folder);
        candidate += '/';
        candidate += name;
        if (IsExecutableFile(candidate)) return candidate;
        // The last element has no colon after it, so the search ends once it has been tried.
        if (colon == std::string_view::npos) return {};
        folders.remove_prefix(colon + 1);
    }
}

OpenOutcome OpenWithDesktop(const std::string& path) {
    struct stat st {};
    // stat follows links, so a broken link reports NoSuchPath.
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return OpenOutcome::NoSuchPath;
    for (const DesktopOpener& opener : kDesktopOpeners) {
        // Only the first opener found is used. If it cannot be started, the thrown error ends the
        // call instead of falling through to the next opener.
        std::string program = FindProgramOnPath(opener.Program);
        if (program.empty()) continue;
        HandlerArgv args(opener.Program, opener.Command, path);
        SpawnDetached(program, args);
        return OpenOutcome::Started;
    }
    return OpenOutcome::NoHandler;
}

int OpenFolderWindow(const std::string& folder) {
    const std::string program = FindProgramOnPath("xdg-open");
    if (program.empty()) throw Error("Cannot open the folder " + folder + ": xdg-open is not on the search path");

    HandlerArgv args("xdg-open", "", folder);
    // The child gets an empty signal mask and a default SIGPIPE, the same state
    // ResetSignalsInChild sets. Without these flags, posix_spawn would pass on our blocked and
    // ignored signals.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &pipeOnly);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int err = ::posix_spawn(&pid, program.c_str(), nullptr, &attr, args.Argv, environ);
    // The attributes are released before the error check, so a failed spawn does not leak them.
    posix_spawnattr_destroy(&attr);
    if (err != 0) StartFailed(program, err);

    int status = 0;
    if (WaitForChild(pid, status) < 0) StartFailed(program, errno);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // For example, if SIGTERM ends xdg-open, the result is 128 + 15 = 143. -1 stands for any other
    // status.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

RowAction DoubleClickAction(int column) {
    if (column == 1) return RowAction::OpenFile;
    if (column >= 2 && column <= 6) return RowAction::OpenFolder;
    return RowAction::None;
}

bool HasContextMenu(int column) {
    return column >= 0 && column <= 6;
}

bool OpenFilesOfRows(const std::vector<const ResultRecord*>& rows, const RowPlace& place) {
    // The limit is checked before anything is opened, so 11 rows open nothing. OpenWithDesktop's
    // outcome is not looked at: true means only that the limit held.
    if (rows.size() > kOpenLimit) return false;
    for (const ResultRecord* row : rows) {
        // With a place set, a row whose optional comes back empty is skipped.
        if (!place) OpenWithDesktop(row->FullPath());
        else if (std::optional<std::string> path = place(*row, false)) OpenWithDesktop(*path);
    }
    return true;
}

bool OpenFoldersOfRows(const std::vector<const ResultRecord*>& rows, const RowPlace& place) {
    if (rows.size() > kOpenLimit) return false;
    for (const ResultRecord* row : rows) {
        // The folder text comes from the row's Folder field. The place is asked with folder ==
        // true.
        if (!place) OpenFolderWindow(ResultText(*row, ResultField::Folder));
        else if (std::optional<std::string> path = place(*row, true)) OpenFolderWindow(*path);
    }
    return true;
}

}  // namespace marl
