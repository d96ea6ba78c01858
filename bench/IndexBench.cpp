// Index benchmark driver: times indexing a tree with marlfind-cli against find doing the same
// stat work on the same tree, and reports the peak resident memory of both.
//
//   marl_bench_index --cli PATH [--runs N] TREE [TREE...]
//
// Per tree: one database is created in a scratch folder, the cache is warmed (one run of
// each), then the two commands run alternately N times; the medians are compared.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Catalogue.h"
#include "core/Text.h"

namespace {

// One measured run: wall time in milliseconds, the child's peak resident set in KiB, and its exit
// status.
struct Sample {
    double Ms = 0;
    long PeakKiB = 0;
    int Status = -1;
};

// Runs argv with standard output and error sent to /dev/null (or stdout to `outFile`).
Sample Measure(const std::vector<std::string>& argv, const std::string& outFile = "/dev/null") {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The clock starts before fork, so the time includes starting the process and exec.
    auto start = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    Sample s;
    s.Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // ru_maxrss from wait4 covers only this child, reported in KiB on Linux.
    s.PeakKiB = usage.ru_maxrss;
    // A normal exit gives its code, 127 when exec failed; a child ended by a signal gives 128 plus
    // the signal number, as shells report it.
    s.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return s;
}

// Takes a copy so the caller's order is kept; it needs at least one value, which main's --runs
// floor of 1 ensures. Example: 3, 1, 4, 2 sorts to 1, 2, 3, 4 and gives (2 + 3) / 2 = 2.5.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int BenchTree(const std::string& cli, const std::string& tree, int runs) {
    std::string scratch = "/tmp/marl-bench-db-XXXXXX";
    // mkdtemp replaces the trailing X characters in place, which is why scratch is a writable
    // string.
    if (!::mkdtemp(scratch.data())) return 2;
    const std::string db = scratch + "/";
    const std::vector<std::string> create = {cli, "--databases", db, "create", "--title", "bench", "--include", tree};
    const std::vector<std::string> index = {cli, "--databases", db, "index", "bench"};
    const std::vector<std::string> find = {"find", tree, "-printf", "%y %s %T@ %p\\n"};
    if (Measure(create).Status != 0) {
        std::fprintf(stderr, "cannot create the benchmark database for %s\n", tree.c_str());
        return 2;
    }
    // This find run and the first index run below warm the cache; that index run also fills the
    // new database before the timed runs.
    Measure(find);  // warm the cache
    if (Measure(index).Status != 0) {
        std::fprintf(stderr, "indexing %s failed\n", tree.c_str());
        return 2;
    }

    std::vector<double> indexMs, findMs;
    long indexPeak = 0, findPeak = 0;
    // Index and find alternate within each round so a change in machine load affects both sets of
    // times alike.
    for (int r = 0; r < runs; ++r) {
        Sample i = Measure(index);
        Sample f = Measure(find);
        if (i.Status != 0 || f.Status != 0) {
            std::fprintf(stderr, "a run failed (index %d, find %d)\n", i.Status, f.Status);
            return 2;
        }
        indexMs.push_back(i.Ms);
        findMs.push_back(f.Ms);
        indexPeak = std::max(indexPeak, i.PeakKiB);
        findPeak = std::max(findPeak, f.PeakKiB);
    }

    std::vector<marl::DatabaseEntry> rows;
    std::vector<marl::SearchDbRow> searchRows;
    marl::ReadDataBases(db, rows, searchRows);
    // The scratch folder holds only the bench database, so the first row read from it is that
    // database.
    std::string entries = rows.empty() ? "?" : rows[0].TotalItems;
    std::string size = rows.empty() ? "?" : rows[0].SizeDatabase;
    double iMed = Median(indexMs), fMed = Median(findMs);
    // A ratio above 1 means indexing took longer than find.
    std::printf("%-34s %9s %11.1f %10.1f %8.2fx %10ld %9ld %12s\n", tree.c_str(), entries.c_str(), iMed, fMed,
                iMed / fMed, indexPeak, findPeak, size.c_str());
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string cli;
    int runs = 7;
    std::vector<std::string> trees;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--cli" && i + 1 < argc) {
            cli = argv[++i];
        } else if (arg == "--runs" && i + 1 < argc) {
            // A count that does not parse reads as 0 and is raised to 1.
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            // Any other argument, including an unknown option or a trailing --cli without a value,
            // is taken as a tree.
            trees.push_back(arg);
        }
    }
    if (cli.empty() || trees.empty()) {
        std::fprintf(stderr, "usage: marl_bench_index --cli PATH [--runs N] TREE [TREE...]\n");
        return 2;
    }
    std::printf("median of %d runs after one warm-up run each; find -printf '%%y %%s %%T@ %%p\\n' >/dev/null\n", runs);
    std::printf("%-34s %9s %11s %10s %9s %10s %9s %12s\n", "tree", "entries", "index ms", "find ms", "ratio",
                "index KiB", "find KiB", "index bytes");
    int status = 0;
    // Every tree is run even after a failure; the exit status is 2 if any tree failed, else 0.
    for (const auto& tree : trees) status = std::max(status, BenchTree(cli, tree, runs));
    return status;
}
