// The conversion of the older v5 files over any bytes: the UTF-16 text conversion is checked
// against a small decoder written here, then the folder-file and entry-file rewrites of its
// result against the line rules they follow. A rewrite that fails must leave the file as it was.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "core/Catalogue.h"
#include "core/Error.h"
#include "core/Text.h"
#include "dbadmin/V5Convert.h"

namespace {

void PutUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// UTF-16LE code units to UTF-8 (an odd last byte ignored, an unpaired surrogate as U+FFFD), a
// leading byte-order mark dropped, CR, LF and CR LF each made one line feed, and a line feed
// added after a last line that lacks one.
std::string ExpectedUtf8(std::string_view bytes) {
    std::vector<std::uint32_t> units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units.push_back(static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) |
                        (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8));
    }
    std::vector<std::uint32_t> cps;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::uint32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            cps.push_back(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            cps.push_back(0xFFFD);
        } else {
            cps.push_back(u);
        }
    }
    std::size_t start = !cps.empty() && cps[0] == 0xFEFF ? 1 : 0;
    std::string out;
    for (std::size_t i = start; i < cps.size(); ++i) {
        if (cps[i] == '\r') {
            out += '\n';
            if (i + 1 < cps.size() && cps[i + 1] == '\n') ++i;
        } else {
            PutUtf8(out, cps[i]);
        }
    }
    if (!out.empty() && out.back() != '\n') out += '\n';
    return out;
}

std::vector<std::string_view> LinesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        lines.push_back(text.substr(0, nl));
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    }
    return lines;
}

// Line k becomes k, the separator, and the line without its first 8 bytes.
std::string ExpectedFolderFile(std::string_view utf8) {
    std::string out;
    std::size_t k = 0;
    for (std::string_view line : LinesOf(utf8)) {
        out += std::to_string(k++) + marl::kFieldSeparator + std::string(line.size() > 8 ? line.substr(8) : "") + "\n";
    }
    return out;
}

// The header line, then per line after the first: the number held by its first 7 bytes, the
// separator, and the rest from byte 9 with every "/" made a separator. Nothing when a line's
// number does not read.
std::optional<std::string> ExpectedEntryFile(std::string_view utf8) {
    std::string out = std::string(marl::kFileHeader) + "\n";
    const std::vector<std::string_view> lines = LinesOf(utf8);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto number = marl::ParseInt64(marl::TrimView(lines[i].substr(0, 7)));
        if (!number) return std::nullopt;
        out += std::to_string(*number) + marl::kFieldSeparator;
        if (lines[i].size() > 8) out += marl::ReplaceAll(lines[i].substr(8), "/", marl::kFieldSeparator);
        out += "\n";
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace marl;
    using namespace marl::fuzz;
    const std::string folder = ScratchFolder() + "v5/";
    FreshFolder(folder);
    const std::string_view input = AsView(data, size);

    const std::string text = folder + "Databases.ini";
    PutFile(text, input);
    ConvertUtf16FileToUtf8(text);
    const std::string utf8 = GetFile(text);
    const std::string expected = ExpectedUtf8(input);
    MARL_FUZZ_CHECK(utf8 == expected, "UTF-16 conversion:\n  got  " + Shown(utf8) + "\n  want " + Shown(expected));
    MARL_FUZZ_CHECK(IsValidUtf8(utf8), "converted text is not UTF-8: " + Shown(utf8));

    const std::string prt = folder + "a.prt";
    PutFile(prt, utf8);
    ConvertV5FolderFile(prt, folder + "PrtTMP");
    const std::string folderFile = GetFile(prt);
    MARL_FUZZ_CHECK(folderFile == ExpectedFolderFile(utf8), "folder file: " + Shown(folderFile));

    const std::string dbt = folder + "a.dbt";
    PutFile(dbt, utf8);
    const std::optional<std::string> entries = ExpectedEntryFile(utf8);
    try {
        ConvertV5EntryFile(dbt, folder + "DbtTMP");
        MARL_FUZZ_CHECK(entries.has_value(), "a line without a folder number was converted: " + Shown(utf8));
        MARL_FUZZ_CHECK(GetFile(dbt) == *entries, "entry file: " + Shown(GetFile(dbt)));
    } catch (const Error&) {
        MARL_FUZZ_CHECK(!entries.has_value(), "refused a file whose lines all have folder numbers: " + Shown(utf8));
        MARL_FUZZ_CHECK(GetFile(dbt) == utf8, "a refused rewrite changed the file");
    }
    MARL_FUZZ_CHECK(!FileExists(folder + "PrtTMP") && !FileExists(folder + "DbtTMP") && !FileExists(text + ".utf8-tmp"),
                    "a temporary file was left behind");
    return 0;
}
