// marlfind-cli: the headless companion of the window program, over the same engines and the
// same files, in the same folders (portable or installed, as ChooseProgramFolders decides).
// Exit status 0 on success with results, 1 on success without results, 2 on a usage or input
// error.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CliCommon.h"
#include "core/Error.h"
#include "core/Format.h"
#include "core/ProgramFolders.h"

namespace {

using namespace marl::cli;

// Run receives the arguments that follow the command name.
struct Command {
    const char* Name;
    int (*Run)(const CliContext&, const std::vector<std::string>&);
    const char* Usage;
};

// One line per command.
constexpr Command kCommands[] = {
    {"list", RunListCommand,
     "list                      one tab-separated line per database, after a header; the last\n"
     "                          column tells whether its disks are connected now"},
    {"create", RunCreateCommand,
     "create --title T --include DIR [--include DIR...] [--exclude DIR...]\n"
     "       [--every N] [--unit minute|hour|day|month] [--start \"YYYY-MM-DD HH:MM:SS\"]\n"
     "       [--index-on-connect]\n"
     "                          adds a database (any schedule option turns the schedule on;\n"
     "                          the others default to every 12 hours from now); prints its RealName"},
    {"edit", RunEditCommand,
     "edit TITLE-or-REALNAME [--title T] [--index-on-connect | --no-index-on-connect]\n"
     "                          retitles a database, or sets whether the window indexes it\n"
     "                          when its disk is connected"},
    {"index", RunIndexCommand,
     "index [TITLE-or-REALNAME...] | index --scheduled | index --connected\n"
     "                          indexes the named databases, else the checked ones, the due ones,\n"
     "                          or every one whose disks are connected now where they were indexed"},
    {"search", RunSearchCommand,
     "search [--mode full|classic|fuzzy|sensitive] [--db TITLE-or-REALNAME...] [--from YYYY-MM-DD]\n"
     "       [--to YYYY-MM-DD] [--min-size N[B|KB|MB|GB|TB]] [--max-size N[...]] [--content TEXT\n"
     "       [--case-sensitive] [--whole-words]] [--sort name|folder|extension|size|modified|database]\n"
     "       [--desc] [--format paths|paths0|tsv] [--count] [--connected] [--] QUERY\n"
     "                          prints the hits (default: full mode, every database with items,\n"
     "                          sorted by extension); \" Found: N\" and the time go to standard error;\n"
     "                          paths0 ends each path with a NUL byte; tsv writes tab, line feed,\n"
     "                          carriage return and backslash in a field as \\t \\n \\r \\\\;\n"
     "                          --connected leaves out the databases whose disks are not connected"},
    {"export", RunExportCommand,
     "export --out FILE [TITLE-or-REALNAME...]\n"
     "                          packs the named databases (all when none is named) into FILE"},
    {"import", RunImportCommand, "import FILE               adds the databases of an exported archive"},
    {"delete", RunDeleteCommand, "delete TITLE-or-REALNAME  removes a database and its index files"},
};

// Only the first line of each usage text gets the two-space indent; continuation lines carry their
// own spaces.
void PrintUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: marlfind-cli [--databases DIR] COMMAND [ARGS]\n"
                 "       marlfind-cli --version | --help\n\ncommands:\n");
    for (const Command& command : kCommands) std::fprintf(out, "  %s\n", command.Usage);
    std::fprintf(out,
                 "\nWithout --databases the databases folder of marl.ini is used, else the default one\n"
                 "(beside the program when it lives portably, in your home when installed; --version\n"
                 "shows which). Exit status: 0 success, 1 nothing found or nothing to do, 2 error.\n");
}

// The version, the way the program lives and the folders it uses, one "name: value" per line.
void PrintVersion(const CliContext& context) {
    // There is one "languages" line per folder in Lang, possibly none. The databases folder comes
    // from the context, because --databases may replace the default.
    const marl::ProgramFolders& folders = context.Folders;
    std::printf("marlfind-cli %s\n", MARL_VERSION_TEXT);
    std::printf("lives: %s\n", marl::LivingModeName(folders.Mode));
    std::printf("program: %s\n", folders.Program.c_str());
    std::printf("settings: %s\n", folders.SettingsFile.c_str());
    for (const std::string& folder : folders.Lang) std::printf("languages: %s\n", folder.c_str());
    std::printf("databases: %s\n", context.DatabasesFolder.c_str());
    std::printf("temporary: %s\n", folders.Tmp.c_str());
    std::printf("lock: %s\n", folders.LockFile.c_str());
}

}  // namespace

// Global options are recognised anywhere before "--", even after the command word, so "search
// --help" prints the general help. --version counts only before any command word; after one it is
// passed on to the command.
int main(int argc, char** argv) {
    std::vector<std::string> args;
    std::optional<std::string> databases;
    bool version = false;
    try {
        for (int i = 1; i < argc; ++i) {
            std::string_view arg = argv[i];
            // After "--" every word belongs to the command as it is (a query may be "--help").
            if (arg == "--") {
                // The "--" itself is passed on, so the command's own parser sees it. If it comes
                // first it becomes args[0] and is reported as an unknown command.
                args.insert(args.end(), argv + i, argv + argc);
                break;
            }
            if (arg == "-h" || arg == "--help") {
                PrintUsage(stdout);
                return kExitOk;
            }
            if (arg == "--version" && args.empty()) {
                version = true;
                continue;
            }
            if (IsOption(arg, "--databases")) {
                // The remaining argv words are copied so OptionValue can read the value. After the
                // call, at points at the last word used, and adding it to i lets the loop continue
                // past the value.
                std::vector<std::string> rest(argv + i, argv + argc);
                size_t at = 0;
                databases = OptionValue(rest, at, "--databases");
                i += static_cast<int>(at);
                continue;
            }
            args.emplace_back(arg);
        }
        // An unset PATH is passed on as an empty string.
        const char* pathEnv = std::getenv("PATH");
        const marl::ProgramFolders folders = marl::ChooseProgramFolders(
            marl::FindProgramFolder(argv[0], pathEnv ? pathEnv : ""), marl::ProcessFolderEnvironment());
        // --version is handled after the folders are chosen, because it prints them. Combining it
        // with a command is refused.
        if (version) {
            if (!args.empty()) throw UsageError("--version takes no command");
            PrintVersion(MakeContext(folders, databases));
            return kExitOk;
        }
        if (args.empty()) throw UsageError("no command given");

        const Command* command = nullptr;
        // The loop does not stop at a match, but since names are distinct, at most one entry can
        // match.
        for (const Command& candidate : kCommands) {
            if (args[0] == candidate.Name) command = &candidate;
        }
        if (command == nullptr) throw UsageError("unknown command \"" + args[0] + "\"");

        // Times in index files are local wall-clock times: take the zone offset once, as the
        // window does at start-up; numbers keep the English forms.
        marl::LocaleFormats locale;
        locale.UtcOffsetSeconds = marl::SystemUtcOffsetSeconds();
        marl::SetCurrentLocale(locale);

        // Installed, the user's own folders may not exist yet (a new account, a first command).
        marl::PrepareUserFolders(folders);
        // The context is built only after the user folders are prepared.
        CliContext context = MakeContext(folders, databases);
        return command->Run(context, std::vector<std::string>(args.begin() + 1, args.end()));
    } catch (const UsageError& e) {
        PrintError(e.what());
        std::fprintf(stderr, "Try 'marlfind-cli --help'.\n");
        return kExitError;
    } catch (const std::exception& e) {
        PrintError(e.what());
        return kExitError;
    }
}
