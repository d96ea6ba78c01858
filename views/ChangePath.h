#pragma once
// Rewriting the folder part of selected result rows, e.g. to follow a disk that is now
// mounted elsewhere. Only rows in memory change; index files stay as they are.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace marl {

struct ResultList;

// `folder` with every occurrence of `search` replaced by `replacement`, scanning left to
// right (replaced text is not scanned again), case-sensitive. Both texts are trimmed of
// the bytes 0x00..0x20 first; an empty search text leaves `folder` unchanged.
std::string ChangePath(std::string_view folder, std::string_view search, std::string_view replacement);

// Applies ChangePath to the Folder of the rows at `rowIndices`, in that order (a row listed
// twice changes once; an index out of range is ignored). Rows that shared a folder string keep sharing the new one.
// Returns the number of rows whose folder changed.
std::size_t ChangePathOfRows(ResultList& list, const std::vector<std::size_t>& rowIndices, std::string_view search,
                             std::string_view replacement);

}  // namespace marl
