#pragma once
// File moves and copies of the export and import, and the emptying of the scratch folder.
// Every failure throws marl::Error naming the file; a failed copy leaves no partial target.

#include <functional>
#include <string>
#include <vector>

namespace marl {

// Called between blocks of a long copy so that a window can keep painting.
using PumpFn = std::function<void()>;

// Deletes every non-folder entry below `folder` (links themselves, never their targets), then
// removes `folder`, which fails silently when a subfolder or an undeletable file is left.
void EmptyTmpFolder(const std::string& folder);

// Creates `folder` (one level) unless it exists.
void EnsureFolder(const std::string& folder);

// Copies `src` to `dst`, replacing `dst`. On failure `dst` is removed.
void CopyFileReplacing(const std::string& src, const std::string& dst, const PumpFn& pump = {});

// Copies `src` to a temporary file beside `dst`, flushes it and renames it over `dst`, so `dst`
// is either the old file or the complete new one.
void CopyFileAtomic(const std::string& src, const std::string& dst, const PumpFn& pump = {});

// Moves `src` to `dst`, replacing `dst`; across file systems through CopyFileAtomic.
void MoveFileReplacing(const std::string& src, const std::string& dst, const PumpFn& pump = {});

// Names of the regular files directly in `folder`, sorted by byte value.
std::vector<std::string> ListFiles(const std::string& folder);

// Removes a file; a missing file is no error. Returns false when it exists and cannot be removed.
bool RemoveFileIfPresent(const std::string& path);

// Free bytes for an unprivileged user on the file system holding `path`.
unsigned long long FreeBytes(const std::string& path);

}  // namespace marl
