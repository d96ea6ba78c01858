// Archive import over archives made from the input. An input that starts with "PK" is the archive
// itself; any other input is a list of entries in sections (see FuzzSupport.h), one per entry:
//   == Databases.ini          an entry of that name holding the section's bytes
//   == u16 Databases.ini      the same, its text stored as UTF-16LE with a byte-order mark and
//                             CR LF line ends, as the older v5 program wrote it
//   == inner.dbp              an entry ending in ".dbp" followed by sections labelled "> name"
//   == > kkkkkkkkkkkkk.prt    is an archive of those sections (an empty ".dbp" section alone
//                             holds its own bytes)
// The import runs into a program folder that already holds one database. Whatever the archive
// holds, nothing is written outside the databases folder, the scratch folder ends empty, the
// existing database's files never change, a failed import leaves the databases folder as it was,
// and a successful one leaves a catalogue that reads back as the rows returned, every RealName
// distinct and every index file named by a row.

#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "core/Catalogue.h"
#include "core/CatalogueStore.h"
#include "core/Error.h"
#include "core/Format.h"
#include "core/Text.h"
#include "dbadmin/ImportArchive.h"
#include "settings/UiText.h"

namespace {

using namespace marl;
using namespace marl::fuzz;
namespace fs = std::filesystem;

using Entries = std::vector<std::pair<std::string, std::string>>;  // name, bytes

constexpr const char* kMine = "mmmmmmmmmmmmm";

// UTF-8 bytes widened to UTF-16LE (a byte that does not start a sequence stands for itself),
// with a byte-order mark, and each line feed made CR LF.
std::string Utf16Text(std::string_view utf8) {
    std::string out = "\xFF\xFE";
    auto put = [&out](std::uint32_t unit) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>((unit >> 8) & 0xFF);
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        std::uint32_t cp = b;
        std::size_t len = 1;
        if (b >= 0xC0 && b < 0xE0 && i + 1 < utf8.size()) {
            cp = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu), len = 2;
        } else if (b >= 0xE0 && b < 0xF0 && i + 2 < utf8.size()) {
            cp = ((b & 0x0Fu) << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu),
            len = 3;
        }
        if (cp == '\n') put('\r');
        put(cp);
        i += len;
    }
    return out;
}

// Writes an archive of `entries`; false when libzip refuses one of the names.
bool WriteZip(const std::string& path, const Entries& entries) {
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    MARL_FUZZ_CHECK(z != nullptr, "zip_open " + std::to_string(code));
    for (const auto& [name, content] : entries) {
        zip_source_t* src = zip_source_buffer(z, content.data(), content.size(), 0);
        if (src == nullptr || zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) {
            if (src != nullptr) zip_source_free(src);
            zip_discard(z);
            return false;
        }
    }
    if (zip_close(z) != 0) {
        zip_discard(z);
        return false;
    }
    return true;
}

// The outer archive's entries from the sections; nested ".dbp" archives are written on the way.
bool EntriesOf(const std::vector<Section>& sections, Entries& outer) {
    const std::string nestedPath = ScratchFolder() + "nested.zip";
    for (std::size_t i = 0; i < sections.size(); ++i) {
        std::string label(sections[i].Label);
        if (label.empty() || label.starts_with("> ")) continue;  // loose bytes, or nested without a parent
        std::string content(sections[i].Content);
        if (label.starts_with("u16 ")) {
            label.erase(0, 4);
            content = Utf16Text(content);
        }
        Entries nested;
        while (i + 1 < sections.size() && sections[i + 1].Label.starts_with("> ")) {
            ++i;
            nested.emplace_back(std::string(sections[i].Label.substr(2)), std::string(sections[i].Content));
        }
        if (!nested.empty()) {
            if (!WriteZip(nestedPath, nested)) return false;
            content = GetFile(nestedPath);
        }
        if (label.find('\0') != std::string::npos) return false;  // not a name libzip can store
        outer.emplace_back(std::move(label), std::move(content));
    }
    return true;
}

// Path -> bytes of every file below `folder`; a link or another kind of entry stops the run.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::file_status st = it->symlink_status();
        const std::string rel = fs::relative(it->path(), folder).string();
        MARL_FUZZ_CHECK(!fs::is_symlink(st), "a link was made: " + rel);
        if (fs::is_directory(st)) {
            files[rel + "/"] = "";
        } else {
            MARL_FUZZ_CHECK(fs::is_regular_file(st), "a special file was made: " + rel);
            files[rel] = GetFile(it->path().string());
        }
    }
    return files;
}

std::string Names(const std::map<std::string, std::string>& files) {
    std::string out;
    for (const auto& [name, bytes] : files) out += " " + Shown(name);
    return out;
}

bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    marl::ResetLang();
    marl::SetCurrentLocale(marl::LocaleFormats{});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = AsView(data, size);
    const std::string root = ScratchFolder() + "import/";
    const std::string prog = root + "prog/";
    const std::string db = prog + "databases/";
    const std::string tmp = prog + "tmp/";
    const std::string archive = ScratchFolder() + "in.exp";
    FreshFolder(root);
    FreshFolder(db);
    PutFile(root + "outside.prt", "not to be touched\n");

    if (input.starts_with("PK")) {
        PutFile(archive, input);
    } else {
        Entries entries;
        if (!EntriesOf(SplitSections(input), entries) || !WriteZip(archive, entries)) return 0;
    }

    // One database already in the catalogue, with its index files.
    std::vector<DatabaseEntry> rows(1);
    rows[0].NameDatabase = "mine";
    rows[0].Include = "/home/u/[///]";
    rows[0].TotalItems = "1";
    rows[0].SizeDatabase = "10";
    rows[0].LastUpdate = "1700000000";
    rows[0].TypeSheduled = "0";
    rows[0].RealName = kMine;
    rows[0].ID = "<x>";
    RefreshDisplayFields(rows[0]);
    std::vector<SearchDbRow> search;
    WriteDataBases(db, rows, search);
    PutFile(db + kMine + ".prt", "0[///]/home/u/\n");
    PutFile(db + kMine + ".dbt", std::string(kFileHeader) + "\n0[///]a.txt[///]a[///]1[///]1\n");
    const auto before = Snapshot(root);

    ExtractLimits limits;
    limits.MaxEntries = 64;
    limits.MaxTotalBytes = 16ULL << 20;
    limits.MinFreeBytes = 0;
    ArchiveCallbacks callbacks;
    bool failed = false;
    ImportResult result;
    try {
        result = ImportDatabases(archive, db, tmp, rows, search, callbacks, limits);
    } catch (const Error&) {
        failed = true;
    }

    auto after = Snapshot(root);
    // The scratch folder may stay, empty; the lock file of the catalogue is no content.
    after.erase("prog/tmp/");
    after.erase(std::string("prog/databases/") + kCatalogueLockName);
    for (const auto& [name, bytes] : after) {
        MARL_FUZZ_CHECK(!name.starts_with("prog/tmp/"), "the scratch folder was not emptied: " + Shown(name));
        MARL_FUZZ_CHECK(name.starts_with("prog/databases/") || before.count(name) != 0,
                        "written outside the databases folder: " + Shown(name));
    }
    MARL_FUZZ_CHECK(after.at("outside.prt") == before.at("outside.prt"), "a file outside was changed");
    const std::string minePrt = std::string("prog/databases/") + kMine + ".prt";
    const std::string mineDbt = std::string("prog/databases/") + kMine + ".dbt";
    MARL_FUZZ_CHECK(after.count(minePrt) && after.at(minePrt) == before.at(minePrt) && after.count(mineDbt) &&
                        after.at(mineDbt) == before.at(mineDbt),
                    "the existing database's index files were changed");

    if (failed) {
        MARL_FUZZ_CHECK(after == before, "a failed import changed the databases folder:" + Names(after));
        return 0;
    }

    std::vector<DatabaseEntry> onDisk;
    std::vector<SearchDbRow> diskSearch;
    try {
        ReadDataBases(db, onDisk, diskSearch);
    } catch (const Error& e) {
        MARL_FUZZ_CHECK(false, std::string("the catalogue after an import does not read: ") + e.what());
    }
    MARL_FUZZ_CHECK(onDisk.size() == rows.size() && rows.size() == 1 + result.RowsAdded,
                    "rows: on disk " + std::to_string(onDisk.size()) + ", returned " + std::to_string(rows.size()) +
                        ", added " + std::to_string(result.RowsAdded));
    std::set<std::string> realNames;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        MARL_FUZZ_CHECK(onDisk[k].RealName == rows[k].RealName, "row " + std::to_string(k) + " differs from disk");
        MARL_FUZZ_CHECK(realNames.insert(rows[k].RealName).second,
                        "two rows share the RealName " + Shown(rows[k].RealName));
    }
    for (const auto& [name, bytes] : after) {
        if (!name.starts_with("prog/databases/") || name.ends_with("/")) continue;
        const std::string file = name.substr(std::string("prog/databases/").size());
        if (!EndsWith(file, ".prt") && !EndsWith(file, ".dbt")) continue;
        MARL_FUZZ_CHECK(realNames.count(file.substr(0, file.size() - 4)) != 0,
                        "an index file no row names: " + Shown(file));
    }
    return 0;
}
