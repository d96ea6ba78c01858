#include "views/TypeIconIndex.h"

#include <array>
#include <cstddef>

#include "search/ResultRecord.h"

namespace marl {

namespace {

struct ExtensionIcon {
    std::string_view Extension;  // lower case, with its dot
    int Index;
};

// Compared in this order; the first equal entry wins. The tree browser skips the
// word-processor and slide-show rows and tries kTreeOnly last.
// clang-format off
constexpr ExtensionIcon kTable[] = {
    {".exe", 3},
    {".inf", 4}, {".ini", 4},
    {".eot", 5}, {".afm", 5}, {".etx", 5}, {".fnt", 5}, {".fot", 5}, {".pfb", 5}, {".mgf", 5}, {".pfa", 5},
    {".ttf", 5}, {".pfm", 5}, {".sfd", 5}, {".sfp", 5},
    {".dll", 6},
    {".jar", 7},
    {".html", 8}, {".htm", 8}, {".mht", 8}, {".mhtml", 8}, {".url", 8},
    {".chm", 9}, {".hlp", 9},
    {".cer", 10}, {".der", 10}, {".crt", 10}, {".key", 10}, {".p12", 10}, {".p7b", 10}, {".p7c", 10},
    {".pem", 10}, {".pfx", 10},
    {".txt", 11},
    {".avi", 12}, {".asf", 12}, {".dvd", 12}, {".mp4", 12}, {".mkv", 12}, {".mov", 12}, {".mpg", 12},
    {".qt", 12}, {".rm", 12}, {".webm", 12}, {".vob", 12}, {".wmv", 12},
    {".arw", 13}, {".bmp", 13}, {".cr2", 13}, {".crw", 13}, {".dng", 13}, {".gif", 13}, {".ico", 13},
    {".jpg", 13}, {".jpe", 13}, {".jpeg", 13}, {".nef", 13}, {".mrw", 13}, {".orf", 13}, {".pcx", 13},
    {".pef", 13}, {".png", 13}, {".psd", 13}, {".raf", 13}, {".rw2", 13}, {".tif", 13}, {".srf", 13},
    {".tiff", 13}, {".wmf", 13},
    {".acc", 14}, {".fla", 14}, {".kar", 14}, {".m4a", 14}, {".mid", 14}, {".mod", 14}, {".mp3", 14},
    {".ogg", 14}, {".s3m", 14}, {".wav", 14},
    {".7z", 15}, {".arj", 15}, {".bz2", 15}, {".cab", 15}, {".bzip2", 15}, {".gz", 15}, {".gzip", 15},
    {".lz", 15}, {".lzh", 15}, {".lzma", 15}, {".rar", 15}, {".tar", 15}, {".uue", 15}, {".zip", 15},
    {".xz", 15}, {".z", 15}, {".zipx", 15},
    {".bin", 16}, {".cdi", 16}, {".cif", 16}, {".cue", 16}, {".dmg", 16}, {".img", 16}, {".iso", 16},
    {".mdf", 16}, {".nrg", 16}, {".raw", 16}, {".uif", 16}, {".vcd", 16},
    {".dcu", 17}, {".dfm", 17}, {".dpk", 17}, {".dpr", 17}, {".lpi", 17}, {".lfm", 17}, {".lpr", 17},
    {".pas", 17}, {".res", 17},
    {".eml", 18}, {".pst", 18},
    {".csv", 20}, {".xlsx", 20}, {".xlsm", 20}, {".xlsb", 20}, {".xls", 20}, {".xlam", 20}, {".xla", 20},
    {".xltx", 20}, {".xltm", 20}, {".xlt", 20}, {".xlw", 20},
    {".doc", 21}, {".docx", 21},
    {".pps", 22}, {".ppsx", 22},
    {".pdf", 23},
    {".flv", 25}, {".swf", 25},
    {".msi", 26},
    {".cmd", 27},
    {".lnk", 28},
    {".xml", 29},
};
// clang-format on

// Word-processor and slide-show rows are absent from the tree browser's table.
constexpr bool ResultListOnly(int index) {
    return index == 21 || index == 22;
}

constexpr ExtensionIcon kTreeOnly = {".lng", 30};

// Longest extension in the tables; a longer key cannot match and is not copied.
constexpr std::size_t kLongestExtension = 6;

int BaseIndex(char typeLetter) {
    switch (typeLetter) {
        case 'f':
            return kIconFolder;
        case 'F':
        case 'A':
            return kIconLink;
        default:
            return kIconFile;
    }
}

}  // namespace

int TypeIconIndex(char typeLetter, std::string_view extensionHide, IconTable table) {
    const int base = BaseIndex(typeLetter);
    if (extensionHide.empty() || extensionHide.size() > kLongestExtension) return base;

    std::array<char, kLongestExtension> buffer{};
    for (std::size_t i = 0; i < extensionHide.size(); ++i) {
        char c = extensionHide[i];
        buffer[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    const std::string_view key(buffer.data(), extensionHide.size());

    const bool tree = table == IconTable::TreeBrowser;
    for (const ExtensionIcon& entry : kTable) {
        if (tree && ResultListOnly(entry.Index)) continue;
        if (entry.Extension == key) return entry.Index;
    }
    if (tree && kTreeOnly.Extension == key) return kTreeOnly.Index;
    return base;
}

int TypeIconIndex(const ResultRecord& row, IconTable table) {
    // A folder's key is the blank-led " Folder" text and a name without extension has the
    // ".~~~" key; neither is in the table, so both keep the base index.
    if (row.IsFolder()) return TypeIconIndex(row.TypeLetter, std::string_view(), table);
    return TypeIconIndex(row.TypeLetter, NameExtension(row.Name), table);
}

}  // namespace marl
