// Runs a helper program (clang) without a shell: the text for its standard input goes in
// through a pipe, its standard output and standard error come back separately, and the wait is
// bounded. The helper runs in a process group of its own and gets SIGKILL when this process
// ends, however it ends (SIGKILL of this process, or of its process group, included), so a
// cancelled compile never leaves it behind. The parent-death signal belongs to the thread that
// forks, so RunChild is called from the main thread, which lives as long as the process.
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

// workingDirectory, when not empty, is the helper's current folder.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments, const std::string& input,
                     int timeoutMs, const std::string& workingDirectory = std::string());

// The first executable called one of names found on PATH, empty when there is none.
std::string FindOnPath(const std::vector<std::string>& names);

} // namespace refc
