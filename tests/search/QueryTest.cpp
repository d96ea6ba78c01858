/*
 * Checks how ParseQuery splits a query into name terms and folder terms in each SearchMode, and
 * how ParseContent splits content text. Each OR group in a term list ends with the kGroupEnd
 * marker, held here in E. Tables give the expected lists directly. A further test takes a typed
 * word from a findings file and checks that it stays an ordinary term, so the count of E still
 * equals the number of groups.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/Text.h"
#include "search/Query.h"

namespace marl {
namespace {

using Terms = std::vector<std::string>;
// Every group adds exactly one E to both the name list and the folder list, even when it has no
// folder terms, so the tables spell out group ends with it.
const std::string E(kGroupEnd);

struct QueryCase {
    std::string query;
    SearchMode mode;
    Terms nameTerms;
    Terms folderTerms;
    // This is true whenever a "<...>" folder term was typed, even an empty one as in "x<>y".
    bool hasFolderTerms;
};

// Quoting each term makes empty terms and whitespace visible in failure messages.
std::string Show(const Terms& t) {
    std::string s;
    for (const auto& x : t) s += "'" + x + "' ";
    return s;
}

TEST(Query, ParseQueryTable) {
    // Full mode wraps each word in stars, so "report" becomes "*report*". A query with only a
    // folder term gets "*" in Classic mode and that wrapped again, "***", in Full mode. An
    // unmatched < or > stays literal. A repeated folder term that differs only in case keeps its
    // first spelling. An empty group gives "*", except a trailing one, which is dropped. Fuzzy
    // mode keeps a group as one term with runs of spaces squeezed. Sensitive mode splits on spaces
    // but not on tabs.
    const QueryCase cases[] = {
        {"report 2023", SearchMode::Full, {"*report*", "*2023*", E}, {E}, false},
        {"*.txt // *.doc", SearchMode::Classic, {"*.txt", E, "*.doc", E}, {E, E}, false},
        {"*.jpg <Canon> <Nikon>", SearchMode::Classic, {"*.jpg", E}, {"Canon", "Nikon", E}, true},
        {"<system32>", SearchMode::Full, {"***", E}, {"system32", E}, true},
        {"<system32>", SearchMode::Classic, {"*", E}, {"system32", E}, true},
        {"a <b", SearchMode::Classic, {"a", "<b", E}, {E}, false},
        {"a> <b", SearchMode::Classic, {"a>", "<b", E}, {E}, false},
        {"x<>y", SearchMode::Classic, {"xy", E}, {"", E}, true},
        {"< Canon > *.jpg", SearchMode::Classic, {"*.jpg", E}, {"Canon", E}, true},
        {"<canon> x <CANON>", SearchMode::Classic, {"x", E}, {"canon", E}, true},
        {"// doc", SearchMode::Classic, {"*", E, "doc", E}, {E, E}, false},
        {"a // // b", SearchMode::Classic, {"a", E, "*", E, "b", E}, {E, E, E}, false},
        {"a //", SearchMode::Classic, {"a", E}, {E}, false},
        {"*.jpg <Canon> // *.jpg <Nikon>", SearchMode::Classic, {"*.jpg", E, "*.jpg", E}, {"Canon", E, "Nikon", E},
         true},
        {"rpgoram fioels", SearchMode::Fuzzy, {"rpgoram fioels", E}, {E}, false},
        {"abc   def // xyz", SearchMode::Fuzzy, {"abc def", E, "xyz", E}, {E, E}, false},
        {"a|b", SearchMode::Full, {"*a|b*", E}, {E}, false},
        {"Type Your Search", SearchMode::Full, {"*Type*", "*Your*", "*Search*", E}, {E}, false},
        {"Read\tMe  now", SearchMode::Sensitive, {"Read\tMe", "now", E}, {E}, false},
    };
    for (const auto& c : cases) {
        ParsedQuery q = ParseQuery(c.query, c.mode);
        SCOPED_TRACE("query '" + c.query + "' mode " + std::to_string(static_cast<int>(c.mode)));
        EXPECT_EQ(q.NameTerms, c.nameTerms) << Show(q.NameTerms);
        EXPECT_EQ(q.FolderTerms, c.folderTerms) << Show(q.FolderTerms);
        EXPECT_EQ(q.HasFolderTerms, c.hasFolderTerms);
    }
}

// Found by fuzzing: a typed word equal to the group-end marker opened a section of its own, so the
// term lists no longer held one section per OR group.
TEST(Query, TypedGroupEndMarkerStaysAWord) {
    const std::string typed = ReadFileBytes(std::string(MARL_FUZZ_FINDINGS_DIR) + "/query/group-end-marker");
    auto sections = [](const Terms& t) { return std::count(t.begin(), t.end(), E); };
    // Values 0 through 3 are cast to SearchMode so the word is tried in each of those modes.
    for (int m = 0; m <= 3; ++m) {
        SCOPED_TRACE("mode " + std::to_string(m));
        const ParsedQuery q = ParseQuery(typed, static_cast<SearchMode>(m));
        EXPECT_EQ(sections(q.NameTerms), 1) << Show(q.NameTerms);
        EXPECT_EQ(sections(q.FolderTerms), 1) << Show(q.FolderTerms);
    }
    // Mixed with other input, the typed word stays a name term, a folder term and a content term,
    // and each list has one E per group, two in all.
    const ParsedQuery q = ParseQuery("a " + typed + " <" + typed + "> // b", SearchMode::Classic);
    EXPECT_EQ(q.NameTerms, (Terms{"a", typed, E, "b", E})) << Show(q.NameTerms);
    EXPECT_EQ(q.FolderTerms, (Terms{typed, E, E})) << Show(q.FolderTerms);
    EXPECT_EQ(sections(q.NameTerms), 2);
    EXPECT_EQ(sections(q.FolderTerms), 2);
    const Terms content = ParseContent(typed + " // x");
    EXPECT_EQ(content, (Terms{typed, E, "x", E})) << Show(content);
    EXPECT_EQ(sections(content), 2);
}

// Unlike ParseQuery, empty groups are dropped completely, and empty or blank text gives no terms,
// not even an E.
TEST(Query, ParseContentTable) {
    const struct {
        std::string text;
        Terms terms;
    } cases[] = {
        {"Country // Database", {"Country", E, "Database", E}},
        {"London Travel", {"London", "Travel", E}},
        {"", {}},
        {"  //  ", {}},
        {"// a //  // b c", {"a", E, "b", "c", E}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseContent(c.text), c.terms) << "content '" << c.text << "'";
}

}  // namespace
}  // namespace marl
