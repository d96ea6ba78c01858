#pragma once
// Byte-string helpers shared by every engine. Names and paths are the bytes the file
// system gave; nothing here assumes valid UTF-8.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marl {

// Removes the bytes 0x00..0x20 at both ends.
std::string_view TrimView(std::string_view s);
std::string Trim(std::string_view s);

// Replaces every occurrence of `from` (non-empty), scanning left to right.
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to);

// ASCII-only case folding; other bytes are left as they are.
std::string AsciiLower(std::string_view s);
std::string AsciiUpper(std::string_view s);
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);

// Strict decimal integer: optional sign, digits only, no blanks, no overflow.
std::optional<std::int64_t> ParseInt64(std::string_view s);

// Splits a file's content into lines at line feeds. A final line feed does not start
// another line; a carriage return before the line feed is kept (files we write never have one).
std::vector<std::string> SplitLines(std::string_view content);

// Whole-file I/O. Errors throw marl::Error naming the path.
std::string ReadFileBytes(const std::string& path);
std::vector<std::string> ReadFileLines(const std::string& path);

// Writes `content` to a temporary file in the same folder, flushes it to disk and renames
// it over `path`, so a crash leaves either the old or the new file, never half of one. The
// temporaries that killed writers left beside `path` are removed first.
void WriteFileAtomic(const std::string& path, std::string_view content);

// Joins lines, each followed by a line feed.
std::string JoinLines(const std::vector<std::string>& lines);

bool FileExists(const std::string& path);       // any kind of entry, links not followed
bool DirectoryExists(const std::string& path);  // follows links

// errno text for messages, e.g. "No such file or directory".
std::string ErrnoText(int err);

// `text` with its control bytes written out, so that a damaged line quoted in a message cannot
// move a terminal's cursor or cut the message short: tab "\t", carriage return "\r", any other
// byte below 0x20 and 0x7F as "\xHH". Line feeds stay, since messages may span lines; bytes from
// 0x80 on stay too (UTF-8).
std::string EscapeControlChars(std::string_view text);

}  // namespace marl
