/*
 * Finds literals in byte blocks for the search run. FindLiteral handles the trivial cases itself.
 * On x86-64 it then screens 32 (AVX2, when the processor has it) and 16 (SSE2) candidate starts at
 * a time by the needle's first and last byte, and confirms each candidate with a full comparison.
 * A plain byte loop finishes the tail that no vector load can cover, and each stage resumes where
 * the previous one stopped. LiteralScan keeps each literal's next hit for one block, so repeated
 * calls do not search the same bytes again.
 */
#include "search/LiteralScan.h"

#include <cstring>

#include "search/Wildcard.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace marl {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

bool IsLowerLetter(char c) { return c >= 'a' && c <= 'z'; }

// Only the hay byte is folded; the needle must be folded already.
bool EqualFoldedAt(const char* hay, const char* needle, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (FoldAscii(static_cast<unsigned char>(hay[i])) != static_cast<unsigned char>(needle[i])) return false;
    }
    return true;
}

bool Verify(const char* hay, std::string_view needle, bool caseSensitive) {
    return caseSensitive ? std::memcmp(hay, needle.data(), needle.size()) == 0
                         : EqualFoldedAt(hay, needle.data(), needle.size());
}

// Tries every start from `from` at which the needle still fits; it covers the tail the vector
// loops leave.
std::size_t FindScalar(std::string_view hay, std::string_view needle, bool caseSensitive, std::size_t from) {
    for (std::size_t i = from; i + needle.size() <= hay.size(); ++i) {
        if (Verify(hay.data() + i, needle, caseSensitive)) return i;
    }
    return kNone;
}


#if defined(__x86_64__)
// Compares many candidate starts at once on the needle's first and last byte; a letter is
// compared with bit 0x20 set on both sides, which folds exactly the letters (other bytes that
// collide are weeded out by the full comparison). Returns the position or npos, having looked
// at every start below `i` on return through `iOut`.
__attribute__((target("avx2"))) std::size_t FindAvx2(std::string_view hay, std::string_view needle,
                                                     bool caseSensitive, std::size_t i, std::size_t& iOut) {
    const std::size_t m = needle.size();
    const char first = needle[0];
    const char last = needle[m - 1];
    const __m256i vFirst = _mm256_set1_epi8(first);
    const __m256i vLast = _mm256_set1_epi8(last);
    const __m256i orFirst = _mm256_set1_epi8(!caseSensitive && IsLowerLetter(first) ? 0x20 : 0);
    const __m256i orLast = _mm256_set1_epi8(!caseSensitive && IsLowerLetter(last) ? 0x20 : 0);
    // The bound keeps both loads in range, since the second reads 32 bytes at i + m - 1. Example:
    // with m = 3 and 40 bytes of hay, only i = 0 runs. At i = 32 the loop stops and iOut becomes
    // 32. SSE2 cannot start there either (32 + 2 + 16 > 40), so the scalar loop checks starts 32
    // to 37.
    for (; i + m - 1 + 32 <= hay.size(); i += 32) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hay.data() + i));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hay.data() + i + m - 1));
        __m256i eq = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(a, orFirst), vFirst),
                                      _mm256_cmpeq_epi8(_mm256_or_si256(b, orLast), vLast));
        auto mask = static_cast<unsigned>(_mm256_movemask_epi8(eq));
        // Bits are taken lowest first, so the earliest verified start in this window is returned.
        while (mask != 0) {
            auto bit = static_cast<std::size_t>(__builtin_ctz(mask));
            if (Verify(hay.data() + i + bit, needle, caseSensitive)) return i + bit;
            mask &= mask - 1;
        }
    }
    iOut = i;
    return kNone;
}

// SSE2 is part of every x86-64 processor, so this needs no target attribute or runtime check.
std::size_t FindSse2(std::string_view hay, std::string_view needle, bool caseSensitive, std::size_t i,
                     std::size_t& iOut) {
    const std::size_t m = needle.size();
    const char first = needle[0];
    const char last = needle[m - 1];
    const __m128i vFirst = _mm_set1_epi8(first);
    const __m128i vLast = _mm_set1_epi8(last);
    const __m128i orFirst = _mm_set1_epi8(!caseSensitive && IsLowerLetter(first) ? 0x20 : 0);
    const __m128i orLast = _mm_set1_epi8(!caseSensitive && IsLowerLetter(last) ? 0x20 : 0);
    for (; i + m - 1 + 16 <= hay.size(); i += 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay.data() + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay.data() + i + m - 1));
        __m128i eq = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, orFirst), vFirst),
                                   _mm_cmpeq_epi8(_mm_or_si128(b, orLast), vLast));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(eq));
        while (mask != 0) {
            auto bit = static_cast<std::size_t>(__builtin_ctz(mask));
            if (Verify(hay.data() + i + bit, needle, caseSensitive)) return i + bit;
            mask &= mask - 1;
        }
    }
    iOut = i;
    return kNone;
}

bool HasAvx2() {
    // Checked once per process; the static keeps the answer.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

}  // namespace

std::size_t FindLiteral(std::string_view hay, std::string_view needle, bool caseSensitive, std::size_t from) {
    const std::size_t m = needle.size();
    // An empty needle matches at `from` itself, or nowhere when `from` is past the end.
    if (m == 0) return from <= hay.size() ? from : kNone;
    if (from >= hay.size() || hay.size() - from < m) return kNone;
    // A single case-sensitive byte is left to memchr.
    if (caseSensitive && m == 1) {
        const void* hit = std::memchr(hay.data() + from, needle[0], hay.size() - from);
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - hay.data()) : kNone;
    }
    std::size_t i = from;
#if defined(__x86_64__)
    // `i` is passed both as the start and as iOut, so after a miss each later stage continues from
    // the first start the previous one did not examine.
    std::size_t hit = HasAvx2() ? FindAvx2(hay, needle, caseSensitive, i, i) : kNone;
    if (hit == kNone) hit = FindSse2(hay, needle, caseSensitive, i, i);
    if (hit != kNone) return hit;
#endif
    return FindScalar(hay, needle, caseSensitive, i);
}

// Each literal starts with no cached hit and is marked invalid, so the first Next searches them
// all.
LiteralScan::LiteralScan(std::vector<std::string> literals, bool caseSensitive)
    : m_literals(std::move(literals)),
      m_next(m_literals.size(), kNone),
      m_valid(m_literals.size(), false),
      m_caseSensitive(caseSensitive) {}

void LiteralScan::Reset(std::string_view block) {
    m_block = block;
    // Cached hits belong to the previous block, so all are marked stale.
    m_valid.assign(m_literals.size(), false);
}

// A literal is searched again only when its cache is stale or its cached hit lies before `from`. A
// cached npos stays, since no later start in this block can match. This reuse assumes `from` does
// not go back between calls within one block. npos is the largest size_t, so it never wins the
// minimum.
std::size_t LiteralScan::Next(std::size_t from) {
    std::size_t best = kNone;
    for (std::size_t k = 0; k < m_literals.size(); ++k) {
        if (!m_valid[k] || (m_next[k] != kNone && m_next[k] < from)) {
            m_next[k] = FindLiteral(m_block, m_literals[k], m_caseSensitive, from);
            m_valid[k] = true;
        }
        if (m_next[k] < best) best = m_next[k];
    }
    return best;
}

}  // namespace marl
