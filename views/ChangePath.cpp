#include "views/ChangePath.h"

#include <map>
#include <memory>
#include <utility>

#include "core/Text.h"
#include "search/ResultRecord.h"

namespace marl {

std::string ChangePath(std::string_view folder, std::string_view search, std::string_view replacement) {
    const std::string_view from = TrimView(search);
    if (from.empty()) return std::string(folder);
    return ReplaceAll(folder, from, TrimView(replacement));
}

std::size_t ChangePathOfRows(ResultList& list, const std::vector<std::size_t>& rowIndices, std::string_view search,
                             std::string_view replacement) {
    if (TrimView(search).empty()) return 0;
    // Old folder string -> (old, new): a folder is rewritten once however many rows hold it,
    // and those rows keep sharing one string. Holding the old string keeps its address
    // from being reused while it is a key.
    using Pair = std::pair<std::shared_ptr<const std::string>, std::shared_ptr<const std::string>>;
    std::map<const std::string*, Pair> done;
    std::vector<bool> visited(list.Rows.size(), false);
    std::size_t changed = 0;
    for (std::size_t i : rowIndices) {
        if (i >= list.Rows.size() || visited[i]) continue;
        visited[i] = true;
        ResultRecord& row = list.Rows[i];
        if (!row.Folder) continue;
        auto [it, inserted] = done.try_emplace(row.Folder.get());
        if (inserted) {
            std::string next = ChangePath(*row.Folder, search, replacement);
            it->second.first = row.Folder;
            it->second.second = next == *row.Folder ? row.Folder : std::make_shared<const std::string>(std::move(next));
        }
        if (it->second.second != row.Folder) {
            row.Folder = it->second.second;
            ++changed;
        }
    }
    return changed;
}

}  // namespace marl
