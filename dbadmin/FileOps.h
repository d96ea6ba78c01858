#pragma once
// File moves and copies of the export and import, and the emptying of the scratch folder.
// Every failure throws marl::Error naming the file; a failed copy leaves no partial target.

#include <functional>
#include <string>
#include <vector>

namespace marl {

// Called between blocks of a long copy so that a window can keep painting.
using PumpFn = std::function<void()>;

// What the emptying of the scratch folder found where the folder should be.
enum class TmpFolderFound {
    Nothing,     // no such entry
    Folder,      // a real folder, emptied
    LinkOrFile,  // a symbolic link or a file: removed itself and replaced by an empty real folder
};

// Deletes every non-folder entry below `folder` (links themselves, never their targets), then
// removes `folder`, which fails silently when a subfolder or an undeletable file is left. No
// link is followed at any depth. When `folder` itself is a link or not a folder, only that link
// or file is removed and an empty folder of our own made in its place (and kept).
TmpFolderFound EmptyTmpFolder(const std::string& folder);

// Empties the scratch folder as above and makes sure it exists as a real folder (not a link) of
// our own. Throws marl::Error when it cannot be made. Returns what the emptying found.
TmpFolderFound PrepareTmpFolder(const std::string& folder);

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
