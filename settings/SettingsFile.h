#pragma once
// The settings file marl.ini: the user's display choices kept between runs. It is the
// program's own line format: ";" comment lines and value lines made of an eight-digit key,
// one separator character and the value. The file is always written whole.
//
// Every field of IniSettings is optional: after ReadIni a field holds a value exactly when
// its key was present with a usable value (later lines win), so the window applies only
// those and keeps its own defaults for the rest. Before WriteIni the window fills every field.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/DatabaseEntry.h"

namespace marl {

// Keys of the value lines.
namespace IniKey {
inline constexpr std::string_view FontName = "00000000";
inline constexpr std::string_view Language = "00000010";
inline constexpr std::string_view FontSize = "00000020";
inline constexpr std::string_view WindowState = "00000030";
inline constexpr std::string_view Width = "00000040";
inline constexpr std::string_view Height = "00000050";
inline constexpr std::string_view Top = "00000060";
inline constexpr std::string_view Left = "00000070";
inline constexpr std::string_view SearchDbTicks = "00000700";
inline constexpr std::string_view IndexDbTicks = "00000800";
inline constexpr std::string_view TreeSwitch = "00001000";
inline constexpr std::string_view SplitterWidth = "00001010";
inline constexpr std::string_view GridLines = "00001020";
inline constexpr std::string_view OriginalIcons = "00001030";
inline constexpr std::string_view DatabaseFolder = "00001040";
inline constexpr std::string_view ShowIcons = "00001060";
inline constexpr std::string_view SearchAsYouType = "00001170";
}  // namespace IniKey

// Window states as stored. A full-screen window is never written (the line is left out),
// but a file that names it is honoured.
namespace IniWindowState {
inline constexpr std::string_view Normal = "wsNormal";
inline constexpr std::string_view Maximized = "wsMaximized";
inline constexpr std::string_view Minimized = "wsMinimized";
inline constexpr std::string_view FullScreen = "wsFullScreen";
}  // namespace IniWindowState

// Defaults the window uses for absent keys that have a fixed value.
inline constexpr const char* kDefaultLanguageName = "Default";
inline constexpr const char* kDefaultFontSizeText = "10";
inline constexpr int kDefaultWidth = 938;
inline constexpr int kDefaultHeight = 400;
inline constexpr int kDefaultSplitterWidth = 336;

inline constexpr std::size_t kResultColumnCount = 6;    // "Name" … "Database"
inline constexpr std::size_t kSearchDbColumnCount = 3;  // "Status", "Name", "Item"
inline constexpr std::size_t kIndexDbColumnCount = 10;  // columns 2..10 and 20 of the index list

struct IniSettings {
    std::optional<std::string> FontName;      // font of the program's windows
    std::optional<std::string> LanguageName;  // language file name as chosen, or "Default"
    std::optional<std::string> FontSizeText;  // points, always a valid integer text after ReadIni
    std::optional<std::string> WindowState;   // one of IniWindowState after ReadIni
    std::optional<int> Width;                 // main window bounds, screen pixels
    std::optional<int> Height;
    std::optional<int> Top;
    std::optional<int> Left;

    // Column widths (pixels) and display positions (0 = leftmost), in column order.
    std::array<std::optional<int>, kResultColumnCount> ResultColumnWidths;
    std::array<std::optional<int>, kResultColumnCount> ResultColumnPositions;
    std::array<std::optional<int>, kSearchDbColumnCount> SearchDbColumnWidths;
    std::array<std::optional<int>, kSearchDbColumnCount> SearchDbColumnPositions;
    std::array<std::optional<int>, kIndexDbColumnCount> IndexDbColumnWidths;
    std::array<std::optional<int>, kIndexDbColumnCount> IndexDbColumnPositions;

    // One letter per list row in list order: "t" ticked, "f" not (see ApplyTickLetters).
    std::optional<std::string> SearchDbTicks;
    std::optional<std::string> IndexDbTicks;

    std::optional<bool> TreeSwitch;    // database-tree switch
    std::optional<int> SplitterWidth;  // search options pane width, pixels
    std::optional<bool> GridLines;
    std::optional<bool> OriginalIcons;
    std::optional<std::string> DatabaseFolder;  // ends with "/"
    std::optional<bool> ShowIcons;
    std::optional<bool> SearchAsYouType;  // the result list follows the query box; on when absent

    bool operator==(const IniSettings&) const = default;
};

// One recognised value line: its key and its trimmed value, which is usable for that key.
struct IniLine {
    std::string Key;
    std::string Value;

    bool operator==(const IniLine&) const = default;
};

// The recognised value lines of a settings file in file order, duplicates included. A line
// counts when, stripped of blanks and control bytes at both ends, its first eight characters
// are a known key and its value (from the tenth character, stripped) suits that key:
// an integer for sizes and positions, "t"/"f" for switches, a known window state. Other lines
// are skipped. A missing file gives no lines; an unreadable one throws marl::Error.
std::vector<IniLine> ReadIniLines(const std::string& path);

// Sets the field of `line`'s key in `settings` to the line's value (a later line of the same
// key overwrites it).
void ApplyIniLine(const IniLine& line, IniSettings& settings);

// The settings of a file: ReadIniLines applied in order, so later lines win.
IniSettings ReadIni(const std::string& path);

// Writes every line of the settings file in its fixed order, replacing the file atomically.
// Absent fields are written with an empty value (read back as absent for numbers and
// switches). Throws marl::Error, leaving the old file in place, when a value holds a line
// break (it could not be read back and would forge other lines).
void WriteIni(const std::string& path, const IniSettings& settings);

// The text WriteIni produces, one line feed after each line.
std::string FormatIni(const IniSettings& settings);

// The database folder to store: the current one when it exists, otherwise `defaultFolder`.
std::string DatabaseFolderToStore(const std::string& current, const std::string& defaultFolder);

// Applies stored tick letters to `rowCount` rows in list order: the i-th letter "t" ticks
// row i, "f" unticks it; any other letter, or none, leaves the row as it is.
void ApplyTickLetters(std::string_view letters, std::size_t rowCount,
                      const std::function<void(std::size_t row, bool ticked)>& setTick);
void ApplyTickLetters(std::string_view letters, std::vector<DatabaseEntry>& rows);  // Active
void ApplyTickLetters(std::string_view letters, std::vector<SearchDbRow>& rows);    // Checked

// The tick letters of `rowCount` rows in list order: "t" for a ticked row, "f" for any other.
std::string TickLetters(std::size_t rowCount, const std::function<bool(std::size_t row)>& isTicked);
std::string TickLetters(const std::vector<DatabaseEntry>& rows);
std::string TickLetters(const std::vector<SearchDbRow>& rows);

}  // namespace marl
