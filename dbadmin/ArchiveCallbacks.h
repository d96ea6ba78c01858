#pragma once
// How the export and the import report to whoever runs them (a dialog's log and progress bar,
// or the companion's standard error).

#include <functional>
#include <string>

#include "dbadmin/FileOps.h"

namespace marl {

struct ArchiveCallbacks {
    std::function<void(const std::string& line)> Log;  // one log line, in the current language
    std::function<void(int position)> Progress;        // import progress bar position, 0 to 7
    PumpFn Pump;                                        // called often during long copies and packing

    void LogLine(const std::string& line) const {
        if (Log) Log(line);
    }
    void SetProgress(int position) const {
        if (Progress) Progress(position);
    }
};

}  // namespace marl
