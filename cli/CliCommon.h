#pragma once
// Shared plumbing of the marlfind-cli commands: the folders they work in, option parsing
// and the exit statuses.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/DatabaseEntry.h"
#include "core/ProgramFolders.h"

namespace marl::cli {

// Exit statuses: success with results, success without results, usage or input error.
inline constexpr int kExitOk = 0;
inline constexpr int kExitNothing = 1;
inline constexpr int kExitError = 2;

// Thrown for a command line that cannot be understood; main prints it with the usage hint.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CliContext {
    ProgramFolders Folders;       // the window's folders: marl.ini, scratch space, default databases
    std::string DatabasesFolder;  // the folder the command works in, ends with "/"
    std::string WindowFolder;     // the folder the window would use (marl.ini or default)
};

// The databases folder: `option` (from --databases) when given, otherwise the one marl.ini
// names under key 00001040 when it exists, otherwise the default of `folders`. A configured
// folder that does not exist is replaced by the default, with a note on standard error.
CliContext MakeContext(const ProgramFolders& folders, const std::optional<std::string>& option);

// Splits "--name=value" / "--name value" options. `args` are the command's arguments;
// returns the value of an option that takes one, advancing `i` past it.
bool IsOption(std::string_view arg, std::string_view name);
std::string OptionValue(const std::vector<std::string>& args, size_t& i, std::string_view name);

// `path` made absolute against the current directory when it is relative (links resolved
// when it exists); an absolute path is kept as given.
std::string AbsoluteFolder(const std::string& path);

// Prints "marlfind-cli: <message>" on standard error, control characters written out.
void PrintError(std::string_view message);

// A live index run holds the databases folder: prints "Please, Stop Index" naming the holder
// and returns true. A marker whose run is over is removed, with a line saying so.
bool RefuseWhileIndexing(const CliContext& context);

// The start of every command that changes databases: the databases folder must exist and no
// live index run may hold it; then the catalogue is read into `rows` and `searchRows`. False,
// after the reason is printed, when the command must end with kExitError.
bool ReadCatalogueForChange(const CliContext& context, std::vector<DatabaseEntry>& rows,
                            std::vector<SearchDbRow>& searchRows);

// The row a name designates: the first row with that RealName, else the one row with that
// title. Several rows with the title, or none, is a UsageError.
size_t DesignatedRow(const std::vector<DatabaseEntry>& rows, const std::string& name);

// Commands: each takes the arguments after the command name and returns an exit status.
int RunListCommand(const CliContext& context, const std::vector<std::string>& args);
int RunCreateCommand(const CliContext& context, const std::vector<std::string>& args);
int RunEditCommand(const CliContext& context, const std::vector<std::string>& args);
int RunIndexCommand(const CliContext& context, const std::vector<std::string>& args);
int RunSearchCommand(const CliContext& context, const std::vector<std::string>& args);
int RunExportCommand(const CliContext& context, const std::vector<std::string>& args);
int RunImportCommand(const CliContext& context, const std::vector<std::string>& args);
int RunDeleteCommand(const CliContext& context, const std::vector<std::string>& args);

}  // namespace marl::cli
