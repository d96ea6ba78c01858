#pragma once
// The folder tree of the database tree browser: the outline file tree.txt read into plain
// nodes, their sort order, and the folder path a node stands for.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace marl {

struct TreeNode {
    std::string Caption;
    std::size_t Line = 0;  // 0-based line of the outline the node came from
    std::vector<TreeNode> Children;
};

// Outline lines to nodes. A line's depth is the number of tab and blank bytes it starts
// with, its caption the rest. A line more than one level deeper than the line before it
// becomes a child of that line's node. Empty lines are skipped. Order is kept.
std::vector<TreeNode> ParseTreeOutline(const std::vector<std::string>& lines);
// Reads an outline file; throws marl::Error when it cannot be read.
std::vector<TreeNode> ReadTreeOutline(const std::string& path);

// Caption order: ASCII case-insensitive, ties broken by plain byte order so that captions
// differing in letter case only still come out in one repeatable order.
int CompareTreeCaptions(std::string_view a, std::string_view b);
// Sorts the children of every node (and the top level) by caption; equal captions keep
// their order.
void SortTreeOutline(std::vector<TreeNode>& nodes);

// The folder path of a node from the captions on the way down, top-level node first: the
// top-level caption (a full path ending with its separator c), then each further caption
// followed by c.
std::string TreeNodePath(const std::vector<std::string_view>& captions);

// True while an index run writes the index files of the database named `realName`
// (leading and trailing bytes 0x00..0x20 ignored); the browser then shows nothing.
bool DatabaseBeingWritten(std::string_view realName);

// The tree of a database for the browser: builds tree.txt in `databasesFolder` from
// <realName>.prt and reads it back, sorted. The top-level node with Line 0 is the first
// included folder, the one the browser expands and selects. Empty (and tree.txt left alone) when the folder
// file is missing, holds 2 bytes or fewer, or is being written by an index run.
std::vector<TreeNode> LoadDatabaseTree(const std::string& databasesFolder, std::string_view realName);

}  // namespace marl
