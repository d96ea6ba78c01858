// Marlfind: a desktop file finder that indexes folders into small named databases and finds
// files by name in them. The program keeps its settings and databases in its own folder.

#include <cstdlib>

#include "app/MarlApp.h"
#include "app/MarlApplication.h"
#include "app/SingleInstance.h"
#include "core/Format.h"
#include "core/ProgramFolders.h"

int main(int argc, char** argv) {
    const char* path = std::getenv("PATH");
    const std::string folder = marl::FindProgramFolder(argc > 0 ? argv[0] : "", path ? path : "");
    // A second start ends here, before any file of the running program is touched.
    marl::InstanceLock lock(folder);
    if (!lock.Acquired()) return 0;

    marl::MarlApplication app(argc, argv);
    marl::SetCurrentLocale(marl::SystemLocaleFormats());
    marl::MarlApp program(folder);
    program.Main().ShowFromSettings();
    return app.exec();
}
