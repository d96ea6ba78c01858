#pragma once
// Language files: plain UTF-8 text files in the language folder that replace entries of the
// UiText and HelpText tables. One entry per line: after the line is stripped of blanks and
// control bytes at both ends, characters 1-8 are the key (exact case), characters 9 and 10
// are separators, the text runs from character 11 to the second-to-last character (the
// last one closes it), and the text is stripped again. For example: vCap0010="Suche"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/DatabaseEntry.h"

namespace marl {

// Applies every entry of a language file's content to the text tables, in file order (a
// later line for the same key wins). Unknown keys are ignored; a line too short to hold a
// text gives its key an empty text; the padded status labels get one blank on each side.
// Entries not in the content keep their current text. Returns the number of lines applied.
std::size_t ApplyLanguageText(std::string_view content);

// Loads `fileName` from `langFolder` and applies it. When the name is not a plain file name
// or no such regular file exists, nothing changes (not even `currentLanguageName`) and the
// result is false. Otherwise the texts are applied, `currentLanguageName` becomes `fileName`
// and the result is true. A file that exists but cannot be read throws marl::Error and
// changes nothing.
bool ChangeLanguage(const std::string& langFolder, const std::string& fileName, std::string& currentLanguageName);

// Names of the regular files in `folder` ending in ".txt", sorted bytewise. A missing folder
// gives an empty list.
std::vector<std::string> ListLanguageFiles(const std::string& folder);

// The same over several language folders in priority order: a name is looked up in the first
// folder that holds it as a regular file, and the list names each file once.
bool ChangeLanguage(const std::vector<std::string>& langFolders, const std::string& fileName,
                    std::string& currentLanguageName);
std::vector<std::string> ListLanguageFiles(const std::vector<std::string>& folders);

// The note on language files that the setup dialog and the Help tab show: its text with "%1"
// replaced by the folder where the user adds language files (the first of `langFolders`), named
// as it is spelled on disk.
std::string LanguageFolderNote(const std::vector<std::string>& langFolders);

// Re-reads the language-dependent cells of the database lists from their codes: a non-empty
// Status from TypeStatus (an unknown code leaves it), and every index row's ScheduledText
// from TypeSheduled ("1" gives the "Yes" text, anything else "No").
void RetranslateRows(std::vector<DatabaseEntry>& indexRows, std::vector<SearchDbRow>& searchRows);

}  // namespace marl
