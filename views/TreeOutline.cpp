#include "views/TreeOutline.h"

#include <sys/stat.h>

#include <algorithm>

#include "core/IndexFiles.h"
#include "core/ProgramFolders.h"
#include "core/RunState.h"
#include "core/Text.h"
#include "search/ResultRecord.h"

namespace marl {

std::vector<TreeNode> ParseTreeOutline(const std::vector<std::string>& lines) {
    std::vector<TreeNode> roots;
    // levels[d] is the list a node of depth d joins: the top level, then the children of the
    // last node added at each depth. A list is only appended to while it is the deepest
    // open one, so the pointers above it stay valid.
    std::vector<std::vector<TreeNode>*> levels{&roots};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty()) continue;
        std::size_t indent = line.find_first_not_of("\t ");
        if (indent == std::string::npos) indent = line.size();
        const std::size_t depth = std::min(indent, levels.size() - 1);
        std::vector<TreeNode>& siblings = *levels[depth];
        siblings.push_back(TreeNode{line.substr(indent), i, {}});
        levels.resize(depth + 1);
        levels.push_back(&siblings.back().Children);
    }
    return roots;
}

std::vector<TreeNode> ReadTreeOutline(const std::string& path) {
    return ParseTreeOutline(ReadFileLines(path));
}

int CompareTreeCaptions(std::string_view a, std::string_view b) {
    int folded = CompareTextIgnoreAsciiCase(a, b);
    if (folded != 0) return folded;
    int plain = a.compare(b);
    return plain < 0 ? -1 : (plain > 0 ? 1 : 0);
}

void SortTreeOutline(std::vector<TreeNode>& nodes) {
    std::stable_sort(nodes.begin(), nodes.end(), [](const TreeNode& a, const TreeNode& b) {
        return CompareTreeCaptions(a.Caption, b.Caption) < 0;
    });
    for (TreeNode& node : nodes) SortTreeOutline(node.Children);
}

std::string TreeNodePath(const std::vector<std::string_view>& captions) {
    if (captions.empty()) return {};
    std::string path(captions.front());
    const char separator = path.empty() ? '/' : path.back();
    for (std::size_t i = 1; i < captions.size(); ++i) {
        path += captions[i];
        path += separator;
    }
    return path;
}

bool DatabaseBeingWritten(std::string_view realName) {
    const std::string& writing = AppRunState().CurrentRealName;
    return !writing.empty() && TrimView(realName) == writing;
}

std::vector<TreeNode> LoadDatabaseTree(const std::string& databasesFolder, std::string_view realName) {
    if (DatabaseBeingWritten(realName)) return {};
    const std::string folder = WithTrailingSlash(databasesFolder);
    std::string prt = folder + Trim(realName) + ".prt";
    // With its entry file present, the folder file is the one that belongs to it (after an
    // interrupted run it may still wait under its temporary name).
    if (FileExists(folder + Trim(realName) + ".dbt")) prt = OpenIndexPair(folder, Trim(realName)).FolderPath;
    struct stat st {};
    if (::stat(prt.c_str(), &st) != 0 || st.st_size <= 2) return {};
    const std::string treeFile = folder + kTreeFileName;
    if (!BuildTreeFile(prt, treeFile)) return {};
    std::vector<TreeNode> tree = ReadTreeOutline(treeFile);
    SortTreeOutline(tree);
    return tree;
}

}  // namespace marl
