#pragma once
// Does a file contain the words of a content query? A plain byte-substring test over the whole
// file, scanned in blocks; each word is tried as typed and, failing that, converted into the
// encoding guessed from the file's first 1024 bytes.

#include <string>
#include <string_view>
#include <vector>

namespace marl {

// Encodings the guess can answer with; iconv names.
inline constexpr const char* kEncodingUtf8 = "UTF-8";
inline constexpr const char* kEncodingUtf16Le = "UTF-16LE";
inline constexpr const char* kEncodingUtf16Be = "UTF-16BE";
inline constexpr const char* kEncodingLatin1 = "ISO-8859-1";

// Guess for a file's first bytes: a UTF-16 byte-order mark decides LE/BE; UTF-8 with or without
// its mark when the bytes are valid UTF-8 (a sequence cut off by the end of a truncated sample
// counts as valid); otherwise ISO-8859-1.
const char* GuessEncoding(std::string_view head, bool truncated);

// True when some OR group of `contentTerms` (words closed by kGroupEnd) has every word in the
// file at `path`. False for a path that is not an existing regular file (links followed), for a
// file that cannot be opened or is locked exclusively (a shared non-blocking lock is held while
// reading), on a read error, and for empty terms. Without case sensitivity ASCII letters are
// folded; with whole words each word needs a space on both sides.
bool ContentMatches(const std::string& path, const std::vector<std::string>& contentTerms, bool caseSensitive,
                    bool wholeWords);

// Block size of the file scan in bytes; also the upper bound of memory used per file besides the
// words themselves. Exposed so tests can make words straddle block boundaries.
inline constexpr std::size_t kContentBlockSize = 1 << 20;

}  // namespace marl
