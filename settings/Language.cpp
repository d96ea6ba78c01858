/*
 * Loads interface texts from language files and lists the language files on offer.
 * ApplyLanguageText reads each line as an 8-byte key, two separator characters, the text and one
 * closing character, and stores the text through SetText when IsTextKey accepts the key.
 * ChangeLanguage checks the file name, finds the file, reads it, records its name and applies it.
 * ListLanguageFiles gathers regular ".txt" files, sorted and de-duplicated across folders.
 * LanguageFolderNote and RetranslateRows refresh texts that were built from the previous language.
 */
#include "settings/Language.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "core/ProgramFolders.h"
#include "core/Text.h"
#include "settings/UiText.h"

namespace marl {

namespace {

constexpr std::size_t kKeyLength = 8;
constexpr std::size_t kSeparatorChars = 2;

bool IsContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// Byte length of the UTF-8 character starting at s[pos]. A byte that does not start a
// well-formed sequence counts as one character, so any input moves forward.
std::size_t CharLength(std::string_view s, std::size_t pos) {
    const auto b = static_cast<unsigned char>(s[pos]);
    std::size_t len = 1;
    if ((b & 0xE0) == 0xC0)
        len = 2;
    else if ((b & 0xF0) == 0xE0)
        len = 3;
    else if ((b & 0xF8) == 0xF0)
        len = 4;
    if (pos + len > s.size()) return 1;
    for (std::size_t i = 1; i < len; ++i) {
        if (!IsContinuation(static_cast<unsigned char>(s[pos + i]))) return 1;
    }
    return len;
}

// The text of a stripped line: characters 11 to second-to-last, counted in UTF-8 characters
// so that a multi-byte separator or closing mark is skipped whole.
std::string_view EntryText(std::string_view line) {
    // For a 15-byte ASCII line, begin is 10 and the last character starts at 14, so the text is
    // bytes 10 to 13.
    std::size_t pos = kKeyLength;
    for (std::size_t i = 0; i < kSeparatorChars && pos < line.size(); ++i) pos += CharLength(line, pos);
    const std::size_t begin = pos;
    std::size_t lastStart = line.size();
    while (pos < line.size()) {
        lastStart = pos;
        pos += CharLength(line, pos);
    }
    // A line with nothing between the separator and the closing character gives empty text.
    if (lastStart <= begin) return {};
    return line.substr(begin, lastStart - begin);
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A language is named by a file name inside the language folder, never by a path.
bool IsPlainFileName(const std::string& name) {
    // Rejecting slashes, ".", ".." and NUL keeps the path inside the given folder.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

void RetranslateStatus(std::string& status, const std::string& code) {
    // An empty status stays empty, and a code that StatusText does not know leaves the status
    // unchanged.
    if (status.empty()) return;
    if (const std::string* text = StatusText(code)) status = *text;
}

}  // namespace

std::size_t ApplyLanguageText(std::string_view content) {
    std::size_t applied = 0;
    std::string_view rest = content;
    while (!rest.empty()) {
        const std::size_t nl = rest.find('\n');
        const std::string_view line = TrimView(rest.substr(0, nl));
        // A last line without a newline is still read; rest then becomes empty and the loop ends.
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);

        if (line.size() < kKeyLength) continue;
        const std::string_view key = line.substr(0, kKeyLength);
        if (!IsTextKey(key)) continue;
        std::string text = Trim(EntryText(line));
        // Padded keys get one space on each side after trimming.
        if (IsPaddedKey(key)) text = " " + text + " ";
        SetText(key, std::move(text));
        // Counts every applied line, so a key that appears twice counts twice.
        ++applied;
    }
    return applied;
}

bool ChangeLanguage(const std::string& langFolder, const std::string& fileName, std::string& currentLanguageName) {
    if (!IsPlainFileName(fileName)) return false;
    const std::string path = WithTrailingSlash(langFolder) + fileName;
    if (!IsRegularFile(path)) return false;
    // Read before touching anything, so an unreadable file leaves the texts and the name alone.
    const std::string content = ReadFileBytes(path);
    // The returned count is not checked, so a file without a single valid line still switches the
    // name and returns true.
    currentLanguageName = fileName;
    ApplyLanguageText(content);
    return true;
}

std::vector<std::string> ListLanguageFiles(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    const std::string base = WithTrailingSlash(folder);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!name.ends_with(".txt")) continue;
        // stat follows symbolic links, so a link to a regular file is listed and a directory named
        // "*.txt" is not.
        if (IsRegularFile(base + std::string(name))) names.emplace_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool ChangeLanguage(const std::vector<std::string>& langFolders, const std::string& fileName,
                    std::string& currentLanguageName) {
    if (!IsPlainFileName(fileName)) return false;
    for (const std::string& folder : langFolders) {
        // Folders are tried in list order, so an earlier folder's file hides one with the same
        // name in a later folder.
        if (IsRegularFile(WithTrailingSlash(folder) + fileName))
            return ChangeLanguage(folder, fileName, currentLanguageName);
    }
    return false;
}

std::vector<std::string> ListLanguageFiles(const std::vector<std::string>& folders) {
    std::vector<std::string> names;
    for (const std::string& folder : folders) {
        const std::vector<std::string> found = ListLanguageFiles(folder);
        names.insert(names.end(), found.begin(), found.end());
    }
    std::sort(names.begin(), names.end());
    // A name found in several folders is listed once.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::string LanguageFolderNote(const std::vector<std::string>& langFolders) {
    // With no folders the note names "lang"; a lone "/" keeps its slash below.
    std::string folder = langFolders.empty() ? std::string("lang") : langFolders.front();
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    std::string note = UiText("vCap9620");
    static constexpr std::string_view kPlace = "%1";
    // The search resumes after the inserted folder, so a "%1" inside the folder name is not
    // replaced again.
    for (std::size_t at = note.find(kPlace); at != std::string::npos; at = note.find(kPlace, at + folder.size()))
        note.replace(at, kPlace.size(), folder);
    return note;
}

void RetranslateRows(std::vector<DatabaseEntry>& indexRows, std::vector<SearchDbRow>& searchRows) {
    for (auto& row : indexRows) {
        RetranslateStatus(row.Status, row.TypeStatus);
        // A TypeSheduled of "1" selects one text; any other value selects the other.
        row.ScheduledText = UiText(row.TypeSheduled == "1" ? "vCap4120" : "vCap4110");
    }
    for (auto& row : searchRows) RetranslateStatus(row.Status, row.TypeStatus);
}

}  // namespace marl
