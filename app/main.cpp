// Marlfind: a desktop file finder that indexes folders into small named databases and finds
// files by name in them. A portable program keeps its settings and databases in its own folder,
// an installed one in each user's home (see core/ProgramFolders.h).

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdlib>

#include "app/InstanceServer.h"
#include "app/MarlApp.h"
#include "app/MarlApplication.h"
#include "app/SingleInstance.h"
#include "core/Format.h"
#include "core/ProgramFolders.h"

namespace {

// How long a second start waits for the running window (which may still be starting) to answer.
constexpr int kRaiseWaitMs = 5000;

int g_signalPipe[2] = {-1, -1};

void OnEndSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);  // async-signal-safe
}

// SIGTERM (a session ending, `kill`), SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal
// closing) close the main window as the user would, so the settings are written and a run is
// stopped orderly. The handler only writes a byte into a pipe. It is in place before the
// instance lock is taken: a signal that comes while the program is still starting waits in the
// pipe until the event loop reads it.
void CatchEndSignals() {
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

void CloseOnEndSignals(marl::MarlApp& program, QObject& owner) {
    if (g_signalPipe[0] < 0) return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &owner);
    QObject::connect(notifier, &QSocketNotifier::activated, &owner, [&program] {
        char buffer[16];
        while (::read(g_signalPipe[0], buffer, sizeof buffer) > 0) {
        }
        // A window hidden in the tray closes too; the program then ends with it.
        if (program.Main().close()) QCoreApplication::quit();
    });
}

}  // namespace

int main(int argc, char** argv) {
    CatchEndSignals();
    const char* path = std::getenv("PATH");
    const marl::ProgramFolders folders = marl::ChooseProgramFolders(
        marl::FindProgramFolder(argc > 0 ? argv[0] : "", path ? path : ""), marl::ProcessFolderEnvironment());
    // A second start ends here, before any file of the running program is touched, once it has
    // asked the running window to come to the front.
    marl::InstanceLock lock(folders.LockFile);
    const std::string serverName =
        marl::InstanceServerName(folders.LockFile, ::getuid(), marl::ProcessFolderEnvironment().RuntimeDir);
    if (!lock.Acquired()) {
        QCoreApplication second(argc, argv);
        marl::AskRunningInstanceToRaise(serverName, kRaiseWaitMs);
        return 0;
    }

    marl::MarlApplication app(argc, argv);
    marl::SetCurrentLocale(marl::SystemLocaleFormats());
    marl::MarlApp program(folders);
    CloseOnEndSignals(program, app);
    marl::InstanceServer server(serverName);
    QObject::connect(&server, &marl::InstanceServer::raiseRequested, &program.Main(),
                     [&program] { program.Main().BringToFront(); });
    server.Listen();
    program.Main().ShowFromSettings();
    return app.exec();
}
