#pragma once
// The query language: "//" separates OR groups, a space separates the AND words of a group,
// "<text>" is a folder term of its group. Term lists are flat; kGroupEnd closes every group's
// section so that section k of NameTerms and of FolderTerms belong to the same group.

#include <string>
#include <string_view>
#include <vector>

namespace marl {

// Item index of the mode list.
enum class SearchMode : int { Full = 0, Classic = 1, Fuzzy = 2, Sensitive = 3 };

// It starts with a blank, which no term can (every term is trimmed or wrapped in "*"), so a
// typed "[/~/]" stays a word and never ends a group.
inline constexpr std::string_view kGroupEnd = " [/~/]";

struct ParsedQuery {
    std::vector<std::string> NameTerms;    // per group: at least one term, then kGroupEnd
    std::vector<std::string> FolderTerms;  // per group: zero or more terms, then kGroupEnd
    bool HasFolderTerms = false;
};

// Splits a text into trimmed OR groups at "//"; groups may be empty, a trailing "//" adds none.
std::vector<std::string> SplitOrGroups(std::string_view text);

// Turns the query text into term lists. Full wraps each word in "*", Classic and Sensitive keep
// it, Fuzzy joins a group's words into one phrase; an empty group stands for "*".
ParsedQuery ParseQuery(std::string_view query, SearchMode mode);

// Content words per non-empty OR group, each group closed by kGroupEnd.
std::vector<std::string> ParseContent(std::string_view content);

}  // namespace marl
