#pragma once
// Runs marlfind-cli and other programs as real processes, capturing what they print.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/Text.h"

extern char** environ;

namespace marl::testing {

inline std::string CliPath() {
    return std::string(MARL_BIN_DIR) + "/marlfind-cli";
}

struct ProcessResult {
    int ExitCode = -1;  // 128 + signal number when the process was killed
    std::string Out;
    std::string Err;
};

// Starts `argv` (argv[0] a path or a name found through PATH) with its standard output and
// error going to the given files; `extraEnv` entries ("NAME=value") are added to ours.
inline pid_t SpawnProcess(const std::vector<std::string>& argv, const std::string& outFile, const std::string& errFile,
                          const std::vector<std::string>& extraEnv = {}) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> envStrings(extraEnv);
    for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);  // extras first: the first one wins
    std::vector<char*> env;
    for (auto& e : envStrings) env.push_back(e.data());
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
    return pid;
}

inline int WaitExitCode(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) throw std::runtime_error("waitpid failed");
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs a program to its end. `scratch` is a folder for the captured output.
inline ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& scratch,
                                const std::vector<std::string>& extraEnv = {}) {
    const std::string out = scratch + "stdout.txt";
    const std::string err = scratch + "stderr.txt";
    ProcessResult result;
    result.ExitCode = WaitExitCode(SpawnProcess(argv, out, err, extraEnv));
    result.Out = ReadFileBytes(out);
    result.Err = ReadFileBytes(err);
    return result;
}

}  // namespace marl::testing
