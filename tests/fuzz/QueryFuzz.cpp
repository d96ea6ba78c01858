// The query parser over any text in each search mode. The flat term lists must keep the shape the
// search run relies on: one closing mark per OR group in both lists, at least one name term per
// group, and folder terms only where the text had a "<...>" part.

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core/Text.h"
#include "search/Query.h"

namespace {

using marl::kGroupEnd;

// Sizes of the sections that kGroupEnd closes; a last section without its end counts as -1.
std::vector<long> SectionSizes(const std::vector<std::string>& terms) {
    std::vector<long> sizes;
    long n = 0;
    for (const std::string& t : terms) {
        if (t == kGroupEnd) {
            sizes.push_back(n);
            n = 0;
        } else {
            ++n;
        }
    }
    if (n != 0) sizes.push_back(-1);
    return sizes;
}

std::string Listed(const std::vector<std::string>& terms) {
    std::string out;
    for (const std::string& t : terms) out += "[" + marl::fuzz::Shown(t) + "]";
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace marl;
    using namespace marl::fuzz;
    const std::string_view text = AsView(data, size);
    const std::vector<std::string> groups = SplitOrGroups(text);
    for (const std::string& g : groups) MARL_FUZZ_CHECK(Trim(g) == g, "group not trimmed: " + Shown(g));

    for (int m = 0; m <= 3; ++m) {
        const auto mode = static_cast<SearchMode>(m);
        const ParsedQuery q = ParseQuery(text, mode);
        const std::vector<long> names = SectionSizes(q.NameTerms);
        const std::vector<long> folders = SectionSizes(q.FolderTerms);
        const std::string shown = "mode " + std::to_string(m) + " query " + Shown(text) + "\n  names " +
                                  Listed(q.NameTerms) + "\n  folders " + Listed(q.FolderTerms);
        MARL_FUZZ_CHECK(names.size() == groups.size(), "name sections are not the OR groups: " + shown);
        MARL_FUZZ_CHECK(folders.size() == groups.size(), "folder sections are not the OR groups: " + shown);
        bool anyFolder = false;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            MARL_FUZZ_CHECK(names[g] >= 1, "a group without a name term: " + shown);
            MARL_FUZZ_CHECK(folders[g] >= 0, "folder terms without a closing mark: " + shown);
            if (mode == SearchMode::Fuzzy) MARL_FUZZ_CHECK(names[g] == 1, "fuzzy groups are one phrase: " + shown);
            anyFolder = anyFolder || folders[g] > 0;
        }
        MARL_FUZZ_CHECK(anyFolder == q.HasFolderTerms, "HasFolderTerms disagrees: " + shown);
        if (mode == SearchMode::Full) {
            for (const std::string& t : q.NameTerms) {
                if (t != kGroupEnd) MARL_FUZZ_CHECK(t.size() >= 2 && t.front() == '*' && t.back() == '*', shown);
            }
        }
    }

    const std::vector<std::string> content = ParseContent(text);
    for (long n : SectionSizes(content)) MARL_FUZZ_CHECK(n >= 1, "an empty content group: " + Listed(content));
    return 0;
}
