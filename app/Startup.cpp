#include "app/Startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include "core/Text.h"

namespace marl {

void CreateFolderOneLevel(const std::string& folder) {
    if (DirectoryExists(folder)) return;
    ::mkdir(folder.c_str(), 0777);  // the parent must exist; a failure is reported later by the folder check
}

BusyVerdict CheckBusy(bool markerExists, bool indexingActive, bool searchingActive) {
    if (markerExists || indexingActive) return BusyVerdict::StopIndex;
    if (searchingActive) return BusyVerdict::StopSearch;
    return BusyVerdict::Proceed;
}

}  // namespace marl
