/*
 * Parses the query text. SplitOrGroups cuts it at "//", ExtractFolderTerms moves each group's
 * "<...>" parts into FolderTerms, and AppendNameTerms turns what is left into name terms by mode.
 * Each group's section in both lists ends with kGroupEnd, so the lists stay aligned by group.
 * ParseContent splits groups and words the same way but drops empty groups.
 */
#include "search/Query.h"

#include "core/Text.h"
#include "search/Wildcard.h"

namespace marl {

namespace {

// Splits at single spaces into trimmed words; a tab stays inside a word.
std::vector<std::string> SplitWords(std::string_view text) {
    std::vector<std::string> words;
    // Each split is trimmed again, so runs of spaces give no empty words: "a   b" gives "a" and
    // "b".
    std::string_view rest = TrimView(text);
    while (!rest.empty()) {
        size_t space = rest.find(' ');
        if (space == std::string_view::npos) {
            words.emplace_back(TrimView(rest));
            break;
        }
        words.emplace_back(TrimView(rest.substr(0, space)));
        rest = TrimView(rest.substr(space + 1));
    }
    return words;
}

// Position of `needle` in `hay` at or after `from`, ASCII letters compared without case.
size_t FindIgnoreAsciiCase(std::string_view hay, std::string_view needle, size_t from) {
    if (needle.size() > hay.size()) return std::string_view::npos;
    // The bound is written as i + needle.size() <= hay.size() so that it cannot underflow; an
    // empty needle is found at `from`.
    for (size_t i = from; i + needle.size() <= hay.size(); ++i) {
        size_t k = 0;
        while (k < needle.size() && FoldAscii(static_cast<unsigned char>(hay[i + k])) ==
                                        FoldAscii(static_cast<unsigned char>(needle[k]))) {
            ++k;
        }
        if (k == needle.size()) return i;
    }
    return std::string_view::npos;
}

std::string RemoveAllIgnoreAsciiCase(std::string_view text, std::string_view part) {
    std::string out;
    size_t pos = 0;
    while (true) {
        size_t hit = FindIgnoreAsciiCase(text, part, pos);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(pos, hit - pos));
        // The search resumes after each removed match, so matches never overlap.
        pos = hit + part.size();
    }
    out.append(text.substr(pos));
    return out;
}

// Moves the "<...>" parts of a group into `folderTerms` and returns what is left.
std::string ExtractFolderTerms(std::string group, ParsedQuery& q) {
    while (true) {
        size_t open = group.find('<');
        size_t close = group.find('>');
        // Example: "a <x> b" gives the folder term "x" and leaves "a  b". Text such as "a>b<c"
        // stops the loop because its '>' comes first. The removal ignores ASCII case, so "<X>"
        // goes out along with "<x>".
        if (open == std::string::npos || close == std::string::npos || close < open) break;
        std::string inner = group.substr(open + 1, close - open - 1);
        q.FolderTerms.push_back(Trim(inner));
        group = Trim(RemoveAllIgnoreAsciiCase(group, "<" + inner + ">"));
        q.HasFolderTerms = true;
    }
    // The end mark is added even when a group has no folder terms, so section k still belongs to
    // group k.
    q.FolderTerms.emplace_back(kGroupEnd);
    return group;
}

void AppendNameTerms(const std::string& groupText, SearchMode mode, ParsedQuery& q) {
    // A group holding only folder terms becomes "*", so every group has at least one name term.
    std::vector<std::string> words = SplitWords(groupText.empty() ? std::string_view("*") : groupText);
    if (mode == SearchMode::Fuzzy) {
        std::string phrase;
        for (const std::string& w : words) {
            if (!phrase.empty()) phrase += ' ';
            phrase += w;
        }
        q.NameTerms.push_back(std::move(phrase));
    } else {
        // In Full mode "abc" becomes "*abc*"; Classic and Sensitive keep the word as typed.
        for (std::string& w : words) q.NameTerms.push_back(mode == SearchMode::Full ? "*" + w + "*" : std::move(w));
    }
    q.NameTerms.emplace_back(kGroupEnd);
}

}  // namespace

std::vector<std::string> SplitOrGroups(std::string_view text) {
    std::vector<std::string> groups;
    std::string_view rest = TrimView(text);
    while (!rest.empty()) {
        // For "a //// b" the groups are "a", "" and "b". A trailing "//" leaves an empty rest,
        // which ends the loop.
        size_t sep = rest.find("//");
        if (sep == std::string_view::npos) {
            groups.emplace_back(rest);
            break;
        }
        groups.emplace_back(TrimView(rest.substr(0, sep)));
        rest = TrimView(rest.substr(sep + 2));
    }
    return groups;
}

ParsedQuery ParseQuery(std::string_view query, SearchMode mode) {
    ParsedQuery q;
    for (std::string& group : SplitOrGroups(query)) {
        std::string nameText = ExtractFolderTerms(std::move(group), q);
        AppendNameTerms(nameText, mode, q);
    }
    return q;
}

std::vector<std::string> ParseContent(std::string_view content) {
    std::vector<std::string> terms;
    for (const std::string& group : SplitOrGroups(content)) {
        // Empty groups are skipped here, unlike in ParseQuery, where they stand for "*".
        if (group.empty()) continue;
        for (std::string& w : SplitWords(group)) terms.push_back(std::move(w));
        terms.emplace_back(kGroupEnd);
    }
    return terms;
}

}  // namespace marl
