#pragma once
// Conversion of the older "v5" archive files: UTF-16 text with other line offsets and separators.
// Each function rewrites its file through a temporary file, so a failure leaves the file as it was.

#include <string>

namespace marl {

// Reads `path` as UTF-16 little-endian code units (a final odd byte is ignored), converts to
// UTF-8 (an unpaired surrogate becomes U+FFFD), drops a leading byte-order mark, splits the text
// at carriage return, line feed or both, and writes the lines back each ended by a line feed.
// Streams: the file is never held whole in memory.
void ConvertUtf16FileToUtf8(const std::string& path);

// Rewrites a converted v5 folder file as IndexFolderLines through `tmpPath`: line k (from 0)
// becomes k, "[///]" and the line without its first 8 characters.
void ConvertV5FolderFile(const std::string& path, const std::string& tmpPath);

// Rewrites a converted v5 entry file as an entry file through `tmpPath`: the header line, then
// for each line after the first its first 7 characters read as the folder number, "[///]", and
// the rest from the 9th character with every "/" replaced by "[///]". A line whose first 7
// characters are not a whole number throws marl::Error naming the file and the line.
void ConvertV5EntryFile(const std::string& path, const std::string& tmpPath);

}  // namespace marl
