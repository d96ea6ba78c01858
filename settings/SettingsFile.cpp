/*
 * Reads and writes marl.ini by binding one fixed layout of comment and value lines to the fields
 * of an IniSettings. Layout lists the lines in file order with pointers into a given settings
 * object, and KeyIndex maps each eight-digit key to its place in that list. Reading builds the
 * layout over a scratch object only to learn the keys and value kinds, collects the usable lines,
 * then ApplyIniLine rebuilds the layout over the real settings to store each value. Formatting
 * walks the same layout, so the written order matches what the reader expects.
 */
#include "settings/SettingsFile.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <unordered_map>

#include "core/Error.h"
#include "core/Text.h"

namespace marl {

namespace {

// What a key's value must look like to be applied.
enum class Kind { Text, IntText, State, Int, Ticks, Bool };

// One line of the file layout: a comment (Key empty) or a value line with the field it
// fills. Exactly one of the field pointers is set for a value line.
struct LayoutLine {
    std::string Comment;
    std::string Key;
    Kind ValueKind = Kind::Text;
    // Points into the IniSettings that Layout was given, so a layout must not outlive that object.
    std::optional<std::string>* TextField = nullptr;
    std::optional<int>* IntField = nullptr;
    std::optional<bool>* BoolField = nullptr;
};

// Zero-pads to eight digits, so 1040 gives "00001040", the same text as the matching IniKey
// constant.
std::string KeyOf(int number) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08d", number);
    return buf;
}

LayoutLine Comment(std::string text) {
    return LayoutLine{std::move(text), {}, Kind::Text, nullptr, nullptr, nullptr};
}
LayoutLine TextLine(int key, Kind kind, std::optional<std::string>& f) {
    return LayoutLine{{}, KeyOf(key), kind, &f, nullptr, nullptr};
}
LayoutLine IntLine(int key, std::optional<int>& f) {
    return LayoutLine{{}, KeyOf(key), Kind::Int, nullptr, &f, nullptr};
}
LayoutLine BoolLine(int key, std::optional<bool>& f) {
    return LayoutLine{{}, KeyOf(key), Kind::Bool, nullptr, nullptr, &f};
}

// Keys step by ten from firstKey: the six result widths from 100 get 100, 110, … 150. A block of
// ten columns fills its hundred exactly, so no block may hold more than ten.
template <std::size_t N>
void AddColumns(std::vector<LayoutLine>& out, int firstKey, std::array<std::optional<int>, N>& fields) {
    for (std::size_t i = 0; i < N; ++i) out.push_back(IntLine(firstKey + static_cast<int>(i) * 10, fields[i]));
}

// The 75 lines of the file in their fixed order, bound to the fields of `s`.
std::vector<LayoutLine> Layout(IniSettings& s) {
    std::vector<LayoutLine> l;
    l.reserve(75);
    l.push_back(Comment(";Marlfind INI"));
    l.push_back(Comment(";Font Marl"));
    l.push_back(TextLine(0, Kind::Text, s.FontName));
    l.push_back(Comment(";Language File"));
    l.push_back(TextLine(10, Kind::Text, s.LanguageName));
    l.push_back(Comment(";Size"));
    l.push_back(TextLine(20, Kind::IntText, s.FontSizeText));
    l.push_back(Comment(";Windows State wsNormal - wsMaximized - wsMinimized"));
    l.push_back(TextLine(30, Kind::State, s.WindowState));
    l.push_back(Comment(";Size Form"));
    l.push_back(IntLine(40, s.Width));
    l.push_back(IntLine(50, s.Height));
    l.push_back(Comment(";Location Form"));
    l.push_back(IntLine(60, s.Top));
    l.push_back(IntLine(70, s.Left));
    l.push_back(Comment(";Size Columns Results"));
    AddColumns(l, 100, s.ResultColumnWidths);
    l.push_back(Comment(";Position Columns Results"));
    AddColumns(l, 200, s.ResultColumnPositions);
    l.push_back(Comment(";Size Columns Select DB"));
    AddColumns(l, 300, s.SearchDbColumnWidths);
    l.push_back(Comment(";Position Columns Select DB"));
    AddColumns(l, 400, s.SearchDbColumnPositions);
    l.push_back(Comment(";Size Columns Index DB"));
    AddColumns(l, 500, s.IndexDbColumnWidths);
    l.push_back(Comment(";Position Columns Index DB"));
    AddColumns(l, 600, s.IndexDbColumnPositions);
    l.push_back(Comment(";Check DbSearch"));
    l.push_back(TextLine(700, Kind::Ticks, s.SearchDbTicks));
    l.push_back(Comment(";Check DbIndex"));
    l.push_back(TextLine(800, Kind::Ticks, s.IndexDbTicks));
    l.push_back(Comment(";Check TreeDB"));
    l.push_back(BoolLine(1000, s.TreeSwitch));
    l.push_back(Comment(";Spliter Position"));
    l.push_back(IntLine(1010, s.SplitterWidth));
    l.push_back(Comment(";Check GridLines"));
    l.push_back(BoolLine(1020, s.GridLines));
    l.push_back(Comment(";Original Icon"));
    l.push_back(BoolLine(1030, s.OriginalIcons));
    l.push_back(Comment(";DB Path"));
    l.push_back(TextLine(1040, Kind::Text, s.DatabaseFolder));
    l.push_back(Comment(";Show Icons"));
    l.push_back(BoolLine(1060, s.ShowIcons));
    // Lines added after the first release follow the original ones; older readers skip them.
    l.push_back(Comment(";Search As You Type"));
    l.push_back(BoolLine(1170, s.SearchAsYouType));
    return l;
}

// Values outside the int range are unusable rather than wrapped: "3000000000" gives nullopt.
std::optional<int> ParseInt(std::string_view value) {
    auto v = ParseInt64(value);
    if (!v || *v < INT_MIN || *v > INT_MAX) return std::nullopt;
    return static_cast<int>(*v);
}

// Only the lower-case single letters count, so "T" or "true" makes the line unusable.
std::optional<bool> ParseSwitch(std::string_view value) {
    if (value == "t") return true;
    if (value == "f") return false;
    return std::nullopt;
}

bool IsKnownState(std::string_view value) {
    return value == IniWindowState::Normal || value == IniWindowState::Maximized ||
           value == IniWindowState::Minimized || value == IniWindowState::FullScreen;
}

// Text and tick values pass as they are, empty included; tick letters are only interpreted when
// applied to rows.
bool Suits(Kind kind, std::string_view value) {
    switch (kind) {
        case Kind::Text:
        case Kind::Ticks:
            return true;
        case Kind::IntText:
        case Kind::Int:
            return ParseInt(value).has_value();
        case Kind::State:
            return IsKnownState(value);
        case Kind::Bool:
            return ParseSwitch(value).has_value();
    }
    // Reached only for a Kind value outside the enumerators.
    return false;
}

// Lines from ReadIniLines have passed Suits, so the parses here succeed; an unsuitable value
// passed in directly leaves a number or switch field absent.
void Apply(const LayoutLine& line, const std::string& value) {
    if (line.TextField) *line.TextField = value;
    if (line.IntField) *line.IntField = ParseInt(value);
    if (line.BoolField) *line.BoolField = ParseSwitch(value);
}

// Key -> index into a layout; value lines only.
std::unordered_map<std::string, std::size_t> KeyIndex(const std::vector<LayoutLine>& layout) {
    std::unordered_map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < layout.size(); ++i) {
        // Comment lines have an empty key and are left out; layout keys are distinct, so no
        // emplace is dropped.
        if (!layout[i].Key.empty()) index.emplace(layout[i].Key, i);
    }
    return index;
}

// A text field is returned as held, so an absent one gives nullopt; an absent number or switch
// gives an empty string; nullopt also marks a comment line.
std::optional<std::string> ValueText(const LayoutLine& line) {
    if (line.TextField) return *line.TextField;
    if (line.IntField && *line.IntField) return std::to_string(**line.IntField);
    if (line.BoolField && *line.BoolField) return std::string(**line.BoolField ? "t" : "f");
    if (line.IntField || line.BoolField) return std::string();
    return std::nullopt;
}

}  // namespace

std::vector<IniLine> ReadIniLines(const std::string& path) {
    std::error_code ec;
    // A missing file, or a failed existence check, gives no lines rather than an error.
    if (!std::filesystem::exists(path, ec)) return {};

    // The scratch settings are never filled; the layout is built over them only for its keys and
    // kinds.
    IniSettings scratch;
    const auto layout = Layout(scratch);
    const auto index = KeyIndex(layout);

    std::vector<IniLine> lines;
    const std::string content = ReadFileBytes(path);
    std::string_view rest = content;
    while (!rest.empty()) {
        const std::size_t nl = rest.find('\n');
        const std::string_view raw = rest.substr(0, nl);
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);

        // The trim also removes the carriage return a CRLF file leaves before each line feed.
        const std::string_view line = TrimView(raw);
        // Fewer than eight characters cannot hold a key.
        if (line.size() < 8) continue;
        auto it = index.find(std::string(line.substr(0, 8)));
        if (it == index.end()) continue;
        // The ninth character separates key and value whatever it is.
        const std::string value = line.size() > 9 ? Trim(line.substr(9)) : std::string();
        if (!Suits(layout[it->second].ValueKind, value)) continue;
        lines.push_back(IniLine{it->first, value});
    }
    return lines;
}

// The layout is rebuilt for each call because its field pointers must target this `settings`.
void ApplyIniLine(const IniLine& line, IniSettings& settings) {
    const auto layout = Layout(settings);
    const auto index = KeyIndex(layout);
    if (auto it = index.find(line.Key); it != index.end()) Apply(layout[it->second], line.Value);
}

IniSettings ReadIni(const std::string& path) {
    IniSettings settings;
    for (const auto& line : ReadIniLines(path)) ApplyIniLine(line, settings);
    return settings;
}

std::string FormatIni(const IniSettings& settings) {
    // Layout needs a non-const object; the copy is only read through the layout's pointers.
    IniSettings copy = settings;
    std::string out;
    for (const auto& line : Layout(copy)) {
        if (line.Key.empty()) {
            out += line.Comment;
            out += '\n';
            continue;
        }
        // No state, or full screen, leaves the line out, so the next read leaves WindowState
        // absent.
        if (line.ValueKind == Kind::State &&
            (!line.TextField->has_value() || **line.TextField == IniWindowState::FullScreen)) {
            continue;
        }
        const std::string value = ValueText(line).value_or(std::string());
        // The check runs before any output is written, so WriteIni never reaches WriteFileAtomic
        // and the old file stays.
        if (value.find_first_of("\r\n") != std::string::npos) {
            throw Error("Cannot store the setting " + line.Key + " in marl.ini: its value \"" + value +
                        "\" holds a line break.");
        }
        out += line.Key;
        // A colon separates key and value; the reader accepts any ninth character.
        out += ':';
        out += value;
        out += '\n';
    }
    return out;
}

void WriteIni(const std::string& path, const IniSettings& settings) {
    WriteFileAtomic(path, FormatIni(settings));
}

std::string DatabaseFolderToStore(const std::string& current, const std::string& defaultFolder) {
    // Falls back whenever the current folder is not an existing directory, an empty text included.
    return DirectoryExists(current) ? current : defaultFolder;
}

void ApplyTickLetters(std::string_view letters, std::size_t rowCount,
                      const std::function<void(std::size_t row, bool ticked)>& setTick) {
    // Letters past the last row are ignored, and rows past the last letter keep their tick. For
    // example, "tfx" on five rows ticks row 0, unticks row 1 and leaves rows 2 to 4 as they are.
    const std::size_t n = std::min(rowCount, letters.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (letters[i] == 't') setTick(i, true);
        if (letters[i] == 'f') setTick(i, false);
    }
}

void ApplyTickLetters(std::string_view letters, std::vector<DatabaseEntry>& rows) {
    ApplyTickLetters(letters, rows.size(), [&rows](std::size_t i, bool ticked) { rows[i].Active = ticked; });
}

void ApplyTickLetters(std::string_view letters, std::vector<SearchDbRow>& rows) {
    ApplyTickLetters(letters, rows.size(), [&rows](std::size_t i, bool ticked) { rows[i].Checked = ticked; });
}

std::string TickLetters(std::size_t rowCount, const std::function<bool(std::size_t row)>& isTicked) {
    std::string letters;
    letters.reserve(rowCount);
    // Always one letter per row: three rows with only the middle one ticked give "ftf".
    for (std::size_t i = 0; i < rowCount; ++i) letters += isTicked(i) ? 't' : 'f';
    return letters;
}

std::string TickLetters(const std::vector<DatabaseEntry>& rows) {
    return TickLetters(rows.size(), [&rows](std::size_t i) { return rows[i].Active; });
}

std::string TickLetters(const std::vector<SearchDbRow>& rows) {
    return TickLetters(rows.size(), [&rows](std::size_t i) { return rows[i].Checked; });
}

}  // namespace marl
