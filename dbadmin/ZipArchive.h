#pragma once
// A thin layer over libzip: writing an archive from disk files, and extracting entries into
// one folder under bounds that keep a hostile archive from escaping the folder or filling the disk.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dbadmin/FileOps.h"

namespace marl {

// Writes a new archive at `archivePath` (replacing it) holding each disk file under its entry
// name, with libzip's default compression (deflate). Nothing is left at `archivePath` on failure.
void WriteZipArchive(const std::string& archivePath,
                     const std::vector<std::pair<std::string, std::string>>& diskPathAndEntryName,
                     const PumpFn& pump = {});

// True when an entry name may be written into the extraction folder as it is: not empty, no
// folder part ("/" or "\"), not absolute, no "..", not ".".
bool IsPlainEntryName(std::string_view name);

// Bounds of one import, counted over the outer archive and every archive nested in it.
struct ExtractLimits {
    std::uint64_t MaxEntries = 10000;              // entries an archive may list; files written in all
    std::uint64_t MaxTotalBytes = 16ULL << 30;     // uncompressed bytes written in all (16 GiB)
    std::uint64_t MinFreeBytes = 16ULL << 20;      // kept free beyond each entry on the target file system
    std::uint64_t MaxRatio = 200;                  // uncompressed bytes per compressed byte of one entry...
    std::uint64_t RatioFloorBytes = 1ULL << 20;    // ...checked for entries above this size
};

struct ExtractBudget {
    ExtractLimits Limits;
    std::uint64_t Entries = 0;  // files written so far
    std::uint64_t Bytes = 0;    // bytes written so far
};

struct ExtractHandlers {
    std::function<bool(std::string_view name)> Wanted;          // plain names to extract; all when empty
    std::function<void(const std::string& name)> UnsafeSkipped;  // an entry refused by IsPlainEntryName
    PumpFn Pump;
};

// Extracts the entries of `archivePath` whose names are plain and wanted into `folder` (ending in
// "/"), replacing same-named files. Throws marl::Error when the archive cannot be opened or read,
// or when a bound of `budget` would be passed; files already extracted then stay for the caller
// to discard. Returns the names written, in archive order.
std::vector<std::string> ExtractZipArchive(const std::string& archivePath, const std::string& folder,
                                           ExtractBudget& budget, const ExtractHandlers& handlers);

}  // namespace marl
