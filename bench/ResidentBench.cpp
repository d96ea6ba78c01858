// Searches and sorts over the resident copy of a database, as the window does them: the copy's
// reading time and memory, the median time of each search over the copy on the thread pool
// (and on one thread), and the time to sort all entries by each result list column.
//
//   marl_bench_resident DB_DIR REALNAME [RUNS] [--tsv]
//
// With --tsv every figure is also printed as a line "tsv<TAB>what<TAB>value..." for scripts.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Format.h"
#include "search/ResidentDb.h"
#include "search/ResidentSearch.h"
#include "search/ThreadPool.h"
#include "settings/UiText.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// ru_maxrss is the peak resident set in kilobytes on Linux, so dividing by 1024 gives whole
// megabytes, rounded down.
long PeakMb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Reads the second field of /proc/self/statm, the resident page count, and takes each page as 4096
// bytes; if the file cannot be read or parsed, it gives 0.
long CurrentMb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * 4096 / (1024 * 1024);
}

// Takes the vector by value so that sorting leaves the caller's figures alone; for an even count
// it picks the upper middle value, e.g. index 5 of 10.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Case {
    const char* Name;
    const char* Query;
    marl::SearchMode Mode;
    bool Size = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: marl_bench_resident DB_DIR REALNAME [RUNS]\n");
        return 2;
    }
    const std::string dir = argv[1], realName = argv[2];
    // A RUNS value of zero, a negative number or text gives atoi 0 or less, so max raises it to
    // one run.
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 10;
    // --tsv is recognised only as the fourth argument, so RUNS must come before it.
    const bool tsv = argc > 4 && std::string(argv[4]) == "--tsv";
    marl::ResetLang();
    marl::SetCurrentLocale(marl::LocaleFormats{});

    // The resident set is sampled before the load, so the printed growth is what reading the copy
    // added.
    const long before = CurrentMb();
    auto start = Clock::now();
    std::vector<marl::ResidentTarget> targets = {{"Bench", marl::LoadResidentDatabase(dir, realName)}};
    const double loadMs = Ms(Clock::now() - start);
    const marl::ResidentDatabase& db = *targets[0].Db;
    // The .dbt size recorded in the copy's stamp is the base for the "x the .dbt" ratio.
    const double dbtMb = static_cast<double>(db.Stamp.Entries.Size) / (1024.0 * 1024.0);
    const double copyMb = static_cast<double>(db.MemoryBytes()) / (1024.0 * 1024.0);
    std::printf("resident copy: %zu entries, read in %.0f ms, %.1f MB (%.2f x the %.1f MB .dbt), resident set +%ld MB\n",
                db.EntryCount(), loadMs, copyMb, copyMb / dbtMb, dbtMb, CurrentMb() - before);
    if (tsv) std::printf("tsv\tcopy\t%.1f\t%.2f\t%.0f\n", copyMb, copyMb / dbtMb, loadMs);

    // A pool with one worker, handed to the second search of each run, gives the single-thread
    // column.
    marl::ThreadPool one(1);
    const Case cases[] = {
        {"Classic «*.pdf»", "*.pdf", marl::SearchMode::Classic},
        {"Full «report»", "report", marl::SearchMode::Full},
        {"Fuzzy «rpgoram fioels»", "rpgoram fioels", marl::SearchMode::Fuzzy},
        {"Folder «report <Projects>»", "report <Projects>", marl::SearchMode::Full},
        {"Size «*.jpg» >= 1 MB", "*.jpg", marl::SearchMode::Classic, true},
    };
    std::printf("%-27s %8s %9s %9s\n", "case (resident)", "hits", "pool ms", "1 thr ms");
    for (const Case& c : cases) {
        marl::SearchRequest request;
        request.Query = c.Query;
        request.Mode = c.Mode;
        request.SizeFilter = c.Size;
        // Both limits are set for every case, but only the size case sets SizeFilter.
        request.MinSize = 1024 * 1024;
        request.MaxSize = INT64_MAX;
        std::vector<double> pool, single;
        std::int64_t hits = 0;
        for (int r = 0; r < runs; ++r) {
            // The same result list serves both searches of a run, and a fresh list is made for
            // each run.
            marl::ResultList results;
            start = Clock::now();
            // With no control argument the search runs on the default pool; the hit count printed
            // is the one from this call.
            hits = marl::SearchResident(targets, request, results).Found;
            pool.push_back(Ms(Clock::now() - start));
            marl::ResidentSearchControl control;
            control.Pool = &one;
            start = Clock::now();
            marl::SearchResident(targets, request, results, control);
            single.push_back(Ms(Clock::now() - start));
        }
        std::printf("%-27s %8lld %9.1f %9.1f\n", c.Name, static_cast<long long>(hits), Median(pool), Median(single));
        if (tsv) std::printf("tsv\tcase\t%s\t%lld\t%.1f\t%.1f\n", c.Name, static_cast<long long>(hits), Median(pool),
                             Median(single));
    }

    // Every entry a hit: the search, the memory it peaks at, and the sorts of all of them.
    marl::SearchRequest all;
    all.Query = "*";
    all.Mode = marl::SearchMode::Classic;
    // This result list holds every entry and stays alive for the sort timings below.
    marl::ResultList results;
    start = Clock::now();
    marl::SearchResident(targets, all, results);
    const double allMs = Ms(Clock::now() - start);
    std::printf("Classic «*» (%zu hits, sorted by extension): %.0f ms; peak resident set %ld MB\n", results.Size(),
                allMs, PeakMb());
    const struct {
        int Column;
        const char* Name;
    } sorts[] = {{marl::ResultField::Name, "Name"},         {marl::ResultField::Folder, "Folder"},
                 {marl::ResultField::Extension, "Extension"}, {marl::ResultField::Size, "Size"},
                 {marl::ResultField::Modified, "Modified"},   {marl::ResultField::Database, "Database"}};
    for (const auto& s : sorts) {
        std::vector<double> times;
        // Each round sorts both ways, so there are 2 × max(1, runs/3) timings; with 10 runs that
        // is 3 rounds and 6 timings, and Median picks index 3.
        for (int r = 0; r < std::max(1, runs / 3); ++r) {
            for (bool ascending : {true, false}) {
                start = Clock::now();
                // Each sort starts from the order the previous sort left, not from a fresh list.
                results.Sort(s.Column, ascending);
                times.push_back(Ms(Clock::now() - start));
            }
        }
        std::printf("sort %zu rows by %-9s %7.0f ms (median of %zu, both directions)\n", results.Size(), s.Name,
                    Median(times), times.size());
        if (tsv) std::printf("tsv\tsort\t%s\t%.0f\n", s.Name, Median(times));
    }
    std::printf("peak resident set %ld MB\n", PeakMb());
    if (tsv) std::printf("tsv\tpeak\t%ld\t%.0f\n", PeakMb(), allMs);
    return 0;
}
