/*
 * Wraps libzip to write an archive from files on disk and to extract one into a folder within
 * limits. Writing queues each file as a source and lets zip_close read and compress them all,
 * pumping events through the progress callback; on failure the partial archive is removed.
 * Extraction refuses too many entries up front. It then skips unsafe or unwanted names, checks
 * each entry's ratio, count, total size and free space, and streams it through a part file renamed
 * into place, checking the same bounds again as bytes arrive. The caller's ExtractBudget grows
 * after each finished entry, so one budget can span several calls.
 */
#include "dbadmin/ZipArchive.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>

#include "core/Error.h"
#include "core/Text.h"

namespace marl {

namespace {

// Also the step at which the bounds are rechecked and the pump is called.
constexpr zip_uint64_t kReadBlock = 256 * 1024;  // bytes per zip_fread

// Builds a temporary zip_error_t from the code, copies its text, and releases it before returning.
std::string ZipErrorText(int code) {
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    std::string text = zip_error_strerror(&err);
    zip_error_fini(&err);
    return text;
}

// Owns an open archive; a writer that was not closed is discarded (nothing written).
struct ZipCloser {
    // zip_discard closes without writing, so a reader or an unfinished writer leaves no file
    // behind.
    void operator()(zip_t* z) const {
        if (z != nullptr) zip_discard(z);
    }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser {
    void operator()(zip_file_t* f) const {
        if (f != nullptr) zip_fclose(f);
    }
};
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileCloser>;

// Adapts libzip's callback; the state pointer is the caller's PumpFn, an empty one does nothing,
// and the progress fraction is ignored.
void PumpFromLibzip(zip_t*, double, void* state) {
    const auto* pump = static_cast<const PumpFn*>(state);
    if (*pump) (*pump)();
}

ZipPtr OpenForReading(const std::string& archivePath) {
    // zip_open fills this code on failure; ZipErrorText turns it into text.
    int code = 0;
    ZipPtr zip(zip_open(archivePath.c_str(), ZIP_RDONLY, &code));
    if (!zip) throw Error("Cannot open the archive \"" + archivePath + "\": " + ZipErrorText(code));
    return zip;
}

// Refuses an entry that would pass a bound, before anything of it is written.
void CheckBudget(const ExtractBudget& budget, const std::string& archivePath, const zip_stat_t& st,
                 const std::string& folder) {
    const ExtractLimits& lim = budget.Limits;
    const std::string name = st.name;
    const std::uint64_t size = st.size;
    // Applies only when the compressed size is known and the entry passes the floor. A compressed
    // size of 0 counts as 1 to avoid dividing by zero, and integer division is used: 50,000,000
    // bytes from 100,000 gives a ratio of 500.
    if ((st.valid & ZIP_STAT_COMP_SIZE) != 0 && size > lim.RatioFloorBytes &&
        size / std::max<std::uint64_t>(st.comp_size, 1) > lim.MaxRatio)
        throw Error("The entry \"" + name + "\" of \"" + archivePath + "\" unpacks " + std::to_string(st.comp_size) +
                    " bytes into " + std::to_string(size) + ", more than " + std::to_string(lim.MaxRatio) +
                    " times its size; the archive is refused");
    // Refused when this entry would make one too many.
    if (budget.Entries + 1 > lim.MaxEntries)
        throw Error("The archive \"" + archivePath + "\" holds more than " + std::to_string(lim.MaxEntries) +
                    " files; nothing more is extracted");
    // The first test catches a size that alone passes the limit; the sum cannot wrap while Bytes
    // stays within the limit, which the extraction keeps.
    if (size > lim.MaxTotalBytes || budget.Bytes + size > lim.MaxTotalBytes)
        throw Error("The archive \"" + archivePath + "\" unpacks to more than " + std::to_string(lim.MaxTotalBytes) +
                    " bytes (entry \"" + name + "\"); nothing more is extracted");
    unsigned long long free = FreeBytes(folder);
    // Comparing free against the reserve first keeps the subtraction from going below zero. With
    // 10 GB free, a 1 GB reserve and a 9.5 GB entry, 9 GB is left, which is less than 9.5 GB, so
    // the entry is refused.
    if (free < lim.MinFreeBytes || free - lim.MinFreeBytes < size)
        throw Error("Not enough free space in \"" + folder + "\" to extract \"" + name + "\" (" +
                    std::to_string(size) + " bytes) from \"" + archivePath + "\"");
}

std::string PartName(const std::string& folder) {
    static std::atomic<unsigned> counter{0};
    // The process id and an atomic counter give each call a distinct name, even when calls run at
    // once; the name begins with the same folder prefix as the target.
    return folder + ".unzip-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// Streams one entry into `folder` + `name` through a temporary file, counting what is written
// against the entry's recorded size and the budget.
void ExtractEntry(zip_t* zip, zip_uint64_t index, const zip_stat_t& st, const std::string& archivePath,
                  const std::string& folder, ExtractBudget& budget, const PumpFn& pump) {
    const std::string name = st.name;
    ZipFilePtr entry(zip_fopen_index(zip, index, 0));
    if (!entry)
        throw Error("Cannot read \"" + name + "\" in the archive \"" + archivePath + "\": " + zip_strerror(zip));
    const std::string part = PartName(folder);
    // O_EXCL makes creation fail rather than reuse a file that already has this name.
    int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw Error("Cannot create \"" + part + "\": " + ErrnoText(errno));
    try {
        auto buf = std::make_unique<char[]>(kReadBlock);
        std::uint64_t written = 0;
        while (true) {
            zip_int64_t n = zip_fread(entry.get(), buf.get(), kReadBlock);
            if (n < 0)
                throw Error("Cannot read \"" + name + "\" in the archive \"" + archivePath +
                            "\": " + zip_file_strerror(entry.get()));
            if (n == 0) break;
            written += static_cast<std::uint64_t>(n);
            // The sizes in the archive headers are rechecked against the bytes actually read. Each
            // block is tested before it is written, so data past the claimed size or the bounds
            // never reaches the disk.
            const bool ratioPassed = (st.valid & ZIP_STAT_COMP_SIZE) != 0 && written > budget.Limits.RatioFloorBytes &&
                                     written / std::max<std::uint64_t>(st.comp_size, 1) > budget.Limits.MaxRatio;
            if (written > st.size || ratioPassed || budget.Bytes + written > budget.Limits.MaxTotalBytes)
                throw Error("The entry \"" + name + "\" of \"" + archivePath + "\" is larger than it claims");
            const char* p = buf.get();
            size_t left = static_cast<size_t>(n);
            // Repeats until the whole block is written, covering short writes and interrupted
            // calls.
            while (left > 0) {
                ssize_t w = ::write(fd, p, left);
                if (w < 0) {
                    if (errno == EINTR) continue;
                    throw Error("Cannot write \"" + folder + name + "\": " + ErrnoText(errno));
                }
                p += w;
                left -= static_cast<size_t>(w);
            }
            if (pump) pump();
        }
        // zip_fclose verifies the checksum of what was read.
        int rc = zip_fclose(entry.release());
        // The file was released before closing, so its unique_ptr does not close it a second time.
        if (rc != 0)
            throw Error("The entry \"" + name + "\" of \"" + archivePath + "\" is damaged: " + ZipErrorText(rc));
        int closeRc = ::close(fd);
        // Marked closed so the handler below does not close it again.
        fd = -1;
        if (closeRc != 0) throw Error("Cannot write \"" + folder + name + "\": " + ErrnoText(errno));
        // rename replaces any existing file of that name in one step, so the target is either old
        // or complete.
        if (::rename(part.c_str(), (folder + name).c_str()) != 0)
            throw Error("Cannot create \"" + folder + name + "\": " + ErrnoText(errno));
        // Counted only once the entry is complete; a failed entry adds nothing to the budget.
        budget.Bytes += written;
        budget.Entries += 1;
    } catch (...) {
        // On any failure the part file is closed and removed; the target name is not touched.
        if (fd >= 0) ::close(fd);
        ::unlink(part.c_str());
        throw;
    }
}

}  // namespace

void WriteZipArchive(const std::string& archivePath,
                     const std::vector<std::pair<std::string, std::string>>& diskPathAndEntryName,
                     const PumpFn& pump) {
    int code = 0;
    // If anything below throws, ZipPtr discards the archive unwritten.
    ZipPtr zip(zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!zip) throw Error("Cannot create the archive \"" + archivePath + "\": " + ZipErrorText(code));
    for (const auto& [diskPath, entryName] : diskPathAndEntryName) {
        zip_source_t* src = zip_source_file(zip.get(), diskPath.c_str(), 0, 0);
        if (src == nullptr)
            throw Error("Cannot add \"" + diskPath + "\" to the archive \"" + archivePath + "\": " +
                        zip_strerror(zip.get()));
        // ZIP_FL_OVERWRITE lets a repeated entry name replace the earlier entry; names are stored
        // as UTF-8.
        if (zip_file_add(zip.get(), entryName.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            std::string why = zip_strerror(zip.get());
            // A source that zip_file_add refused still belongs to the caller, so it is freed here.
            zip_source_free(src);
            throw Error("Cannot add \"" + diskPath + "\" to the archive \"" + archivePath + "\": " + why);
        }
    }
    // libzip reads and compresses the files only now; the callback keeps a window alive meanwhile.
    zip_register_progress_callback_with_state(zip.get(), 0.01, PumpFromLibzip, nullptr, const_cast<PumpFn*>(&pump));
    // On failure the partial file is removed and zip stays owned, so ZipCloser discards the
    // archive.
    if (zip_close(zip.get()) != 0) {
        std::string why = zip_strerror(zip.get());
        ::unlink(archivePath.c_str());
        throw Error("Cannot write the archive \"" + archivePath + "\": " + why);
    }
    zip.release();  // zip_close freed it
}

bool IsPlainEntryName(std::string_view name) {
    // Refuses empty names, ".", any name with a slash or backslash, and any name containing "..",
    // so "a..b" is refused as well.
    if (name.empty() || name == ".") return false;
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) return false;
    return name.find("..") == std::string_view::npos;
}

std::vector<std::string> ExtractZipArchive(const std::string& archivePath, const std::string& folder,
                                           ExtractBudget& budget, const ExtractHandlers& handlers) {
    ZipPtr zip = OpenForReading(archivePath);
    zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    if (count < 0) throw Error("Cannot read the archive \"" + archivePath + "\": " + zip_strerror(zip.get()));
    // The count comes from the central directory and is checked before anything is extracted.
    if (static_cast<std::uint64_t>(count) > budget.Limits.MaxEntries)
        throw Error("The archive \"" + archivePath + "\" lists " + std::to_string(count) + " entries, more than " +
                    std::to_string(budget.Limits.MaxEntries) + "; nothing is extracted");
    std::vector<std::string> written;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // An entry with no name or size cannot be checked against the bounds, so it stops the
        // extraction.
        if (zip_stat_index(zip.get(), i, 0, &st) != 0 || (st.valid & ZIP_STAT_NAME) == 0 ||
            (st.valid & ZIP_STAT_SIZE) == 0)
            throw Error("Cannot read entry " + std::to_string(i) + " of the archive \"" + archivePath +
                        "\": " + zip_strerror(zip.get()));
        std::string name = st.name;
        if (!IsPlainEntryName(name)) {
            // Reported to the handler when one is set; a skipped entry counts against no bound.
            if (handlers.UnsafeSkipped) handlers.UnsafeSkipped(name);
            continue;
        }
        // Without a Wanted handler every plain name is extracted.
        if (handlers.Wanted && !handlers.Wanted(name)) continue;
        CheckBudget(budget, archivePath, st, folder);
        ExtractEntry(zip.get(), i, st, archivePath, folder, budget, handlers.Pump);
        // Only extracted names are returned, in archive order.
        written.push_back(std::move(name));
    }
    return written;
}

}  // namespace marl
