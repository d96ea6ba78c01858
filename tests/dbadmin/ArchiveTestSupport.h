#pragma once
// Shared pieces of the database-administration tests: a fresh program folder, catalogue rows
// with index files, and archives read and written with libzip directly (so that a test can
// build the hostile and old-format archives the program itself never makes).

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/Catalogue.h"
#include "core/DatabaseEntry.h"
#include "core/Format.h"
#include "core/Text.h"
#include "settings/UiText.h"

namespace marl::test {

namespace fs = std::filesystem;

using Entries = std::vector<std::pair<std::string, std::string>>;  // entry name, content

// A program folder below a fresh temporary root: <root>/prog/{databases,tmp}/.
class ProgramFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetLang();
        SetCurrentLocale(LocaleFormats{});
        char tmpl[] = "/tmp/marl-dbadmin-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_root = std::string(tmpl) + "/";
        m_prog = m_root + "prog/";
        m_db = m_prog + "databases/";
        m_tmp = m_prog + "tmp/";
        fs::create_directories(m_db);
    }
    void TearDown() override { fs::remove_all(m_root); }

    std::string m_root, m_prog, m_db, m_tmp;
};

// A catalogue row as the list holds it after loading, display texts included.
inline DatabaseEntry MakeRow(const std::string& title, const std::string& realName, const std::string& totalItems,
                             bool active = false) {
    DatabaseEntry row;
    row.NameDatabase = title;
    row.Include = "/home/u/" + title + "/[///]";
    row.Exclude = "/home/u/" + title + "/tmp/[///]";
    row.TotalItems = totalItems;
    row.SizeDatabase = totalItems == "0" ? "0" : "2048";
    row.TimeIndex = "3s";
    row.LastUpdate = "1700000000";
    row.TypeSheduled = "0";
    row.Every = "12";
    row.TimeEvery = "1";
    row.StartDate = "1699999000";
    row.StartTime = "1699999100";
    row.RealName = realName;
    row.ID = "<uuid-" + title + ">";
    row.Active = active;
    RefreshDisplayFields(row);
    return row;
}

inline void WriteIndexFiles(const std::string& dbFolder, const std::string& realName, const std::string& prt,
                            const std::string& dbt) {
    WriteFileAtomic(dbFolder + realName + ".prt", prt);
    WriteFileAtomic(dbFolder + realName + ".dbt", dbt);
}

inline std::string SamplePrt(const std::string& title) { return "0[///]/home/u/" + title + "/\n"; }
inline std::string SampleDbt(const std::string& title) {
    return std::string(kFileHeader) + "\n0[///]" + title + ".txt[///]a[///]12[///]1700000000\n";
}

// Writes an archive whose entries have exactly the given names and contents.
inline void MakeZip(const std::string& path, const Entries& entries) {
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(z, nullptr) << "zip_open " << code;
    for (const auto& [name, content] : entries) {
        zip_source_t* src = zip_source_buffer(z, content.data(), content.size(), 0);
        ASSERT_NE(src, nullptr);
        ASSERT_GE(zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8), 0) << name << ": " << zip_strerror(z);
    }
    ASSERT_EQ(zip_close(z), 0) << zip_strerror(z);
}

// The entries of an archive, in archive order.
inline Entries ReadZip(const std::string& path) {
    Entries out;
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (z == nullptr) {
        ADD_FAILURE() << "cannot open " << path << " (" << code << ")";
        return out;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        std::string content(st.size, '\0');
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        if (f != nullptr) {
            zip_fread(f, content.data(), st.size);
            zip_fclose(f);
        }
        out.emplace_back(st.name, content);
    }
    zip_discard(z);
    return out;
}

// Every path below `folder`, relative to it, sorted; the catalogue's lock file, which every
// catalogue change leaves behind empty, is not listed.
inline std::vector<std::string> TreeOf(const std::string& folder) {
    std::vector<std::string> out;
    if (!fs::exists(folder)) return out;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (e.path().filename() == "Databases.lock") continue;
        out.push_back(fs::relative(e.path(), folder).string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// UTF-16LE code units of a UTF-8 text (well-formed input only).
inline std::string Utf16Le(const std::string& utf8) {
    std::string out;
    auto put = [&out](unsigned unit) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    };
    for (size_t i = 0; i < utf8.size();) {
        auto b = static_cast<unsigned char>(utf8[i]);
        unsigned cp;
        size_t len;
        if (b < 0x80) {
            cp = b;
            len = 1;
        } else if (b < 0xE0) {
            cp = b & 0x1Fu;
            len = 2;
        } else if (b < 0xF0) {
            cp = b & 0x0Fu;
            len = 3;
        } else {
            cp = b & 0x07u;
            len = 4;
        }
        for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
        i += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
    }
    return out;
}

}  // namespace marl::test
