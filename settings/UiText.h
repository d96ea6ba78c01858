#pragma once
// The process-wide interface text tables: UiText (keys "vCap" + 4 digits) and HelpText
// (keys "vHlp" + 4 digits), with their built-in English texts. Language files replace
// entries; ResetLang brings back the English ones.

#include <string>
#include <string_view>
#include <vector>

namespace marl {

// Current text of a "vCap…" key; empty for an unknown key.
const std::string& UiText(std::string_view key);
// Current text of a "vHlp…" key; empty for an unknown key.
const std::string& HelpText(std::string_view key);

// True when `key` is a key of either table (exact, case-sensitive).
bool IsTextKey(std::string_view key);
// The nine status-strip labels stored with one blank on each side.
bool IsPaddedKey(std::string_view key);
// Replaces the text of a key of either table; false (and nothing changes) for an unknown key.
bool SetText(std::string_view key, std::string text);

// Every key of both tables, UiText keys first, each in table order.
const std::vector<std::string>& AllTextKeys();
// The built-in English text of a key; empty for an unknown key.
const std::string& EnglishText(std::string_view key);

// Sets every entry back to its English text.
void ResetLang();

// Current status text of a database status code "01".."10"; nullptr for an unknown code.
const std::string* StatusText(std::string_view code);

// Status codes used by the database lists.
namespace StatusCode {
inline constexpr const char* Queued = "01";
inline constexpr const char* Searching = "02";
inline constexpr const char* Stopped = "03";
inline constexpr const char* Finish = "04";
inline constexpr const char* DifferentDisk = "05";
inline constexpr const char* PathNotFound = "06";
inline constexpr const char* ScheduledCompleted = "07";
inline constexpr const char* Completed = "08";
inline constexpr const char* Working = "09";
inline constexpr const char* ScheduledWorking = "10";
inline constexpr const char* Damaged = "11";  // search list: the index files cannot be read
}  // namespace StatusCode

}  // namespace marl
