#pragma once
// Runs a command-line program as a user would (through the shell) and collects what it
// prints on standard output and standard error together, with its exit code.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace Orvix::Test {

struct RunResult {
    int exitCode = -1;  // -1: the program did not end normally or did not start
    std::string output;
};

// program is quoted; arguments are passed to the shell as they stand. A run whose leak
// checker itself broke down at exit (its tracer thread crashing on a loaded machine, which
// says nothing about the program) is run once more; a leak it reports is never retried.
inline RunResult RunToolOnce(const std::string& program, const std::string& arguments) {
    RunResult result;
    const std::string command = "'" + program + "' " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    std::array<char, 4096> buffer{};
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline RunResult RunTool(const std::string& program, const std::string& arguments) {
    RunResult result = RunToolOnce(program, arguments);
    if (result.output.find("LeakSanitizer has encountered a fatal error") != std::string::npos &&
        result.output.find("ERROR: LeakSanitizer: detected memory leaks") == std::string::npos)
        result = RunToolOnce(program, arguments);
    return result;
}

}  // namespace Orvix::Test
