/*
 * Turns the two stored texts into a similarity score by handing them to a subclass's Compare. When
 * AutoPrepare is set, Similarity first runs Prepare, which rewrites Text1 and Text2 in place: it
 * upper-cases them, then drops spaces, dashes and dots as Options selects.
 */
#include "search/SimilarityAlgorithmClass.h"

namespace marl {

std::string TSimilarityAlgorithm::UpperText(std::string_view text) const {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
    }
    return out;
}

std::string TSimilarityAlgorithm::RemoveChar(std::string_view text, char c) const {
    std::string out;
    out.reserve(text.size());
    for (char b : text) {
        if (b != c) out += b;
    }
    return out;
}

void TSimilarityAlgorithm::Prepare() {
    if (Options & kUpperCase) {
        Text1 = UpperText(Text1);
        Text2 = UpperText(Text2);
    }
    const struct {
        unsigned flag;
        char c;
    } removals[] = {{kRemoveSpaces, ' '}, {kRemoveDashes, '-'}, {kRemoveDots, '.'}};
    for (const auto& r : removals) {
        if (Options & r.flag) {
            Text1 = RemoveChar(Text1, r.c);
            Text2 = RemoveChar(Text2, r.c);
        }
    }
}

double TSimilarityAlgorithm::Similarity() {
    // Prepare overwrites the stored texts, so a later call prepares text that is already prepared;
    // the same options then change nothing more.
    if (AutoPrepare) Prepare();
    return Compare(Text1, Text2);
}

}  // namespace marl
