/*
 * Turns the Edit dialog's input into a catalogue row: memo lines are trimmed and joined into shown
 * and raw folder lists, schedule numbers become decimal text, and the ID is recomputed only when a
 * folder list changed.
 */
#include "dbadmin/EditDatabase.h"

#include "core/Text.h"
#include "settings/UiText.h"

namespace marl {

bool FolderListsChanged(const std::string& oldInclude, const std::string& oldExclude, const std::string& newInclude,
                        const std::string& newExclude) {
    // Only ASCII letter case is folded: "/Data" against "/data" is no change, but "/data " against
    // "/data" is one.
    return AsciiUpper(newInclude) != AsciiUpper(oldInclude) || AsciiUpper(newExclude) != AsciiUpper(oldExclude);
}

bool ApplyDatabaseEdit(DatabaseEntry& row, const NewDatabaseInput& input, const std::string& oldInclude,
                       const std::string& oldExclude, const DiskIdFn& diskId) {
    // The raw input is tested, so a title of only spaces passes this check.
    if (input.Title.empty() || input.IncludeMemo.empty()) return false;
    const std::vector<std::string> included = TrimmedMemoLines(input.IncludeMemo);
    const JoinedFolders include = JoinFolderLines(included);
    const JoinedFolders exclude = JoinFolderLines(TrimmedMemoLines(input.ExcludeMemo));

    DatabaseEntry edited = row;
    edited.NameDatabase = Trim(input.Title);
    edited.IncludeText = include.Text;
    edited.Include = include.Raw;
    edited.ExcludeText = exclude.Text;
    edited.Exclude = exclude.Raw;
    edited.ScheduledText = UiText(input.Scheduled ? "vCap4120" : "vCap4110");
    edited.TypeSheduled.assign(1, input.Scheduled ? '1' : '0');  // one char: GCC 12 warns falsely on "1"/"0"
    edited.Every = Trim(input.Every);
    edited.TimeEvery = std::to_string(input.TimeEvery);
    edited.StartDate = std::to_string(input.StartDate);
    edited.StartTime = std::to_string(input.StartTime);
    // The new raw lists are compared, so retyping the same folders in another letter case keeps
    // the old ID.
    if (FolderListsChanged(oldInclude, oldExclude, edited.Include, edited.Exclude)) edited.ID = Trim(diskId(included));
    row = std::move(edited);
    return true;
}

}  // namespace marl
