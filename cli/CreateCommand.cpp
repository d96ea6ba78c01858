// marlfind-cli create: appends a new database to the catalogue, as confirming the New dialog
// does, and prints its RealName.

#include <cstdio>

#include "cli/CliCommon.h"
#include "cli/CliDisks.h"
#include "core/Catalogue.h"
#include "core/CatalogueStore.h"
#include "core/Format.h"
#include "core/Text.h"
#include "dbadmin/NewDatabase.h"

namespace marl::cli {

namespace {

// The position in kUnits, 0 for minute up to 3 for month, is what TimeEvery stores, so the order
// of the list matters. Any other spelling, capitals included, is a usage error.
int ParseUnit(const std::string& text) {
    static constexpr const char* kUnits[] = {"minute", "hour", "day", "month"};
    for (int i = 0; i < 4; ++i) {
        if (text == kUnits[i]) return i;
    }
    throw UsageError("--unit must be minute, hour, day or month, got \"" + text + "\"");
}

std::int64_t ParseEvery(const std::string& text) {
    auto value = ParseInt64(text);
    // Accepts any whole number from 1 up; "0", "-3", or text that ParseInt64 yields no value for,
    // all throw.
    if (!value || *value < 1) throw UsageError("--every must be a whole number of at least 1, got \"" + text + "\"");
    return *value;
}

// "YYYY-MM-DD HH:MM:SS" as LocalUnixSeconds.
std::int64_t ParseStart(const std::string& text) {
    auto field = [&](size_t pos, size_t len) { return ParseInt64(std::string_view(text).substr(pos, len)); };
    // The fixed 19-character shape puts the separators at 4, 7, 10, 13 and 16, which gives each
    // field a known offset. A text of the wrong shape leaves every field empty, so it falls
    // through to the throw.
    bool shaped =
        text.size() == 19 && text[4] == '-' && text[7] == '-' && text[10] == ' ' && text[13] == ':' && text[16] == ':';
    auto year = shaped ? field(0, 4) : std::nullopt;
    auto month = shaped ? field(5, 2) : std::nullopt;
    auto day = shaped ? field(8, 2) : std::nullopt;
    auto hour = shaped ? field(11, 2) : std::nullopt;
    auto minute = shaped ? field(14, 2) : std::nullopt;
    auto second = shaped ? field(17, 2) : std::nullopt;
    // The day only has a lower bound here; too large a day for its month is caught by the round
    // trip below.
    bool valid = year && month && day && hour && minute && second && *year >= 1 && *month >= 1 && *month <= 12 &&
                 *day >= 1 && *hour >= 0 && *hour <= 23 && *minute >= 0 && *minute <= 59 && *second >= 0 &&
                 *second <= 59;
    if (valid) {
        LocalDateTime dt{static_cast<int>(*year), static_cast<int>(*month),  static_cast<int>(*day),
                         static_cast<int>(*hour), static_cast<int>(*minute), static_cast<int>(*second)};
        std::int64_t seconds = ToLocalUnixSeconds(dt);
        if (FromLocalUnixSeconds(seconds) == dt) return seconds;  // rejects 31 April and the like
    }
    throw UsageError("--start must be \"YYYY-MM-DD HH:MM:SS\", got \"" + text + "\"");
}

}  // namespace

// Reads every option first, then checks for a title and an include folder. Only after that does it
// refuse a held folder, append the row in one transaction, record its disks and print the
// RealName.
int RunCreateCommand(const CliContext& context, const std::vector<std::string>& args) {
    NewDatabaseInput input;
    bool haveTitle = false;
    bool scheduled = false;
    // With no schedule option the row still carries 12, unit index 1 (hour) and a start of now,
    // but Scheduled stays false.
    std::int64_t every = 12;
    input.TimeEvery = 1;
    std::int64_t start = NowLocalUnixSeconds();
    bool indexOnConnect = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (IsOption(arg, "--title")) {
            input.Title = OptionValue(args, i, "--title");
            haveTitle = true;
        } else if (IsOption(arg, "--include")) {
            // Each folder is made absolute and ends with a newline, so repeated --include options
            // build the memo one line per folder, in command-line order.
            input.IncludeMemo += AbsoluteFolder(OptionValue(args, i, "--include")) + "\n";
        } else if (IsOption(arg, "--exclude")) {
            input.ExcludeMemo += AbsoluteFolder(OptionValue(args, i, "--exclude")) + "\n";
        } else if (IsOption(arg, "--every")) {
            every = ParseEvery(OptionValue(args, i, "--every"));
            // Any one of --every, --unit or --start turns the schedule on; the options not given
            // keep their defaults.
            scheduled = true;
        } else if (IsOption(arg, "--unit")) {
            input.TimeEvery = ParseUnit(OptionValue(args, i, "--unit"));
            scheduled = true;
        } else if (IsOption(arg, "--start")) {
            start = ParseStart(OptionValue(args, i, "--start"));
            scheduled = true;
        } else if (arg == "--index-on-connect") {
            indexOnConnect = true;
        } else {
            throw UsageError("create does not know \"" + arg + "\"");
        }
    }
    if (!haveTitle || input.Title.empty()) throw UsageError("create needs --title with a non-empty title");
    if (input.IncludeMemo.empty()) throw UsageError("create needs at least one --include folder");
    input.Scheduled = scheduled;
    input.Every = std::to_string(every);
    input.StartDate = start;
    // The one seconds value fills both the start date and the start time.
    input.StartTime = start;

    // This check comes after parsing, so a bad command line is reported as such even while an
    // index run holds the folder.
    if (RefuseWhileIndexing(context)) return kExitError;
    std::string realName;
    DatabaseEntry created;
    CatalogueStore store(context.DatabasesFolder);
    store.Transact([&](std::vector<DatabaseEntry>& rows) {
        // BuildNewDatabase is given the row count of the catalogue as stored inside the
        // transaction, not a count read earlier.
        std::optional<DatabaseEntry> row = BuildNewDatabase(input, rows.size());
        if (!row) throw UsageError("create needs a title and an included folder");
        rows.push_back(std::move(*row));
        realName = rows.back().RealName;
        // The row is copied out of the transaction so that its disks can be recorded after the
        // catalogue has been written.
        created = rows.back();
    });
    // The disks the folders lie on, so that the database is found again wherever they are mounted.
    RecordDisks(context.DatabasesFolder, {created}, true, indexOnConnect ? std::optional<bool>(true) : std::nullopt);
    // Standard output gets nothing but the RealName, on one line.
    std::printf("%s\n", realName.c_str());
    return kExitOk;
}

}  // namespace marl::cli
