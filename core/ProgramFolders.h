#pragma once
// The folders the program keeps its files in. All end with "/".

#include <string>
#include <string_view>

namespace marl {

struct ProgramFolders {
    std::string Program;    // folder of the real executable (links resolved)
    std::string Lang;       // Program + "lang/"
    std::string Databases;  // Program + "databases/" unless the settings move it
    std::string Tmp;        // Program + "tmp/"

    // The default databases folder, whatever Databases currently holds.
    std::string DefaultDatabases() const { return Program + "databases/"; }
};

// Folder of the executable named by argv[0]: when argv0 has no "/", it is looked up in the
// folders of `pathEnv` (PATH); symbolic links are resolved and the result made absolute.
// Falls back to /proc/self/exe when neither gives an existing file.
std::string FindProgramFolder(std::string_view argv0, std::string_view pathEnv);

// The four folders below a program folder.
ProgramFolders MakeProgramFolders(const std::string& programFolder);

// Ensures a folder path ends with "/".
std::string WithTrailingSlash(std::string_view folder);

}  // namespace marl
