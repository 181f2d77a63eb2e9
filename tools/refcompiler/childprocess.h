// Runs a helper program (clang) without a shell: the text for its standard input goes in
// through a pipe, its standard output and standard error come back separately, and the wait is
// bounded. The helper dies with this process, so cancelling a compile never leaves it behind.
#pragma once

#include <string>
#include <vector>

namespace refc
{

struct ChildResult
{
    bool started = false;
    bool timedOut = false;
    bool exited = false; // ended normally (not by a signal)
    int exitCode = -1;
    std::string output;
    std::string errors;
    std::string failure; // why it could not be run, empty when it ran
};

ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments, const std::string& input,
                     int timeoutMs);

// The first executable called one of names found on PATH, empty when there is none.
std::string FindOnPath(const std::vector<std::string>& names);

} // namespace refc
