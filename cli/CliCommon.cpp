#include "cli/CliCommon.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "core/Catalogue.h"
#include "core/IndexFiles.h"
#include "core/ProgramFolders.h"
#include "core/RunMarker.h"
#include "core/Text.h"
#include "settings/SettingsFile.h"
#include "settings/UiText.h"

namespace marl::cli {

CliContext MakeContext(const ProgramFolders& folders, const std::optional<std::string>& option) {
    CliContext context;
    context.Folders = folders;
    const std::string& defaultFolder = folders.DefaultDatabases();

    context.WindowFolder = defaultFolder;
    std::optional<std::string> configured = ReadIni(folders.SettingsFile).DatabaseFolder;
    if (configured && !configured->empty()) {
        std::string folder = WithTrailingSlash(*configured);
        if (DirectoryExists(folder)) {
            context.WindowFolder = folder;
        } else if (!option) {
            PrintError("the databases folder \"" + folder + "\" named in marl.ini does not exist; using \"" +
                       defaultFolder + "\"");
        }
    }
    context.DatabasesFolder = option ? WithTrailingSlash(AbsoluteFolder(*option)) : context.WindowFolder;
    return context;
}

bool IsOption(std::string_view arg, std::string_view name) {
    return arg == name || (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=');
}

std::string OptionValue(const std::vector<std::string>& args, size_t& i, std::string_view name) {
    std::string_view arg = args[i];
    if (arg.size() > name.size()) return std::string(arg.substr(name.size() + 1));
    if (i + 1 >= args.size()) throw UsageError(std::string(name) + " needs a value");
    return args[++i];
}

std::string AbsoluteFolder(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char resolved[PATH_MAX];
    if (::realpath(path.empty() ? "." : path.c_str(), resolved) != nullptr) return resolved;
    // Not there now (a disk not mounted, a folder still to be made): anchor it to the
    // current folder as written.
    if (::getcwd(resolved, sizeof resolved) == nullptr)
        throw UsageError("cannot make \"" + path + "\" absolute: " + ErrnoText(errno));
    return WithTrailingSlash(resolved) + path;
}

void PrintError(std::string_view message) {
    // A name or a damaged line quoted in the message must not reach the terminal as control codes.
    const std::string shown = EscapeControlChars(message);
    std::fprintf(stderr, "marlfind-cli: %s\n", shown.c_str());
}

bool RefuseWhileIndexing(const CliContext& context) {
    const MarkerCheck marker = CheckMarker(context.DatabasesFolder);
    if (!marker.Cleared.empty()) PrintError(marker.Cleared);
    if (!marker.Held) return false;
    PrintError(HeldMarkerText(context.DatabasesFolder, marker.Holds));  // "Please, Stop Index: ..."
    return true;
}

bool ReadCatalogueForChange(const CliContext& context, std::vector<DatabaseEntry>& rows,
                            std::vector<SearchDbRow>& searchRows) {
    if (!DirectoryExists(context.DatabasesFolder)) {
        PrintError("the databases folder \"" + context.DatabasesFolder + "\" does not exist");
        return false;
    }
    if (RefuseWhileIndexing(context)) return false;
    ReadDataBases(context.DatabasesFolder, rows, searchRows);
    return true;
}

// The row a name designates: the first row with that RealName (rows sharing a RealName share
// their index files), else the one row with that title. Several rows with the title, or none,
// is a usage error: guessing would change or delete the wrong database.
size_t DesignatedRow(const std::vector<DatabaseEntry>& rows, const std::string& name) {
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].RealName == name) return i;
    }
    std::vector<size_t> titled;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].NameDatabase == name) titled.push_back(i);
    }
    if (titled.empty()) throw UsageError("no database has the RealName or title \"" + name + "\"");
    if (titled.size() > 1)
        throw UsageError(std::to_string(titled.size()) + " databases have the title \"" + name +
                         "\"; name one by its RealName (see marlfind-cli list)");
    return titled.front();
}

}  // namespace marl::cli
