#pragma once
// The folder walker: writes the index lines of one folder and, depth first, of everything
// below it. Each folder is read once; its non-folder entries ("a", "A") are written in listing
// order, then its folder entries ("f", "F") in listing order, then its subfolders are walked.
// Symbolic links are never followed; a folder that cannot be read contributes no lines.
// Folders are opened relative to their parent's descriptor, so the depth of a tree (and the
// length of its paths) has no limit.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Format.h"
#include "core/RunState.h"
#include "indexer/IndexOutput.h"
#include "indexer/IndexProgress.h"

namespace marl {

// Walker state shared across the included folders of one database; the index run resets it.
struct WalkState {
    std::int32_t FolderCounter = 0;        // FolderNumber of the last folder line written
    std::string LastFolderWritten;         // path (with final "/") of that folder line
    std::vector<std::string> ExcludeList;  // excluded folders, each ending with "/"
};

class FolderWalker {
public:
    // `pump` runs once per folder before it is read (the window processes its events there);
    // the walk goes on while `runState.IndexingActive` stays true.
    FolderWalker(IndexOutput& output, WalkState& walk, IndexProgress& progress, RunState& runState,
                 std::function<void()> pump, const LocaleFormats& locale = CurrentLocale());

    // Indexes `path` (with or without final "/") and everything below it. The caller has
    // written the folder line of `path` and set LastFolderWritten to it. Every name is taken.
    // Throws marl::Error when an index file cannot be written.
    void IndexMachine(std::string_view path);

private:
    // A folder entry held back until the folder's non-folder entries are written.
    struct FolderEntry {
        std::uint32_t NameOffset;
        std::uint32_t NameLength;
        std::int64_t Size;
        std::int64_t Time;
        bool IsLink;
        bool Descend;
    };
    // Scratch of one depth level, reused by every folder at that depth so that the walk
    // does not allocate per folder once the levels have grown.
    struct Level {
        std::string Names;
        std::vector<FolderEntry> Folders;
        int Fd = -1;              // the folder open for reading; -1 while closed to save descriptors
        std::uint64_t Device = 0;  // identity of the folder, to find it again through ".."
        std::uint64_t Inode = 0;
    };

    void Walk(size_t depth, std::string_view name);
    bool OpenLevel(size_t depth, std::string_view name);
    void CloseLevel(size_t depth);
    void ReopenParent(size_t depth);
    bool ReadFolder(Level& level);
    bool WriteFolderEntries(Level& level);
    void EnsureFolderLine();
    void CountItem(std::string_view name);
    bool IsExcluded(std::string_view name) const;

    IndexOutput& m_output;
    WalkState& m_walk;
    IndexProgress& m_progress;
    RunState& m_run;
    std::function<void()> m_pump;
    LocaleFormats m_locale;
    std::string m_path;          // folder being walked, ending with "/"
    bool m_lineWritten = false;  // m_path's folder line is the last one written
    std::deque<Level> m_levels;  // deque: references stay valid while deeper levels are added
};

}  // namespace marl
