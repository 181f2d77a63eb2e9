#include "childprocess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace refc
{

namespace
{

// Output beyond this is dropped; a helper that floods its output is not worth the memory.
constexpr size_t kMaxCapture = 256u * 1024u * 1024u;

void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

std::string FindOnPath(const std::vector<std::string>& names)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return {};
    const std::string list = path;
    for (const std::string& name : names)
    {
        size_t start = 0;
        while (start <= list.size())
        {
            size_t end = list.find(':', start);
            if (end == std::string::npos)
                end = list.size();
            const std::string dir = list.substr(start, end - start);
            // An empty PATH entry would mean the current folder; a compiler never looks there.
            if (!dir.empty() && dir[0] == '/')
            {
                const std::string candidate = dir + "/" + name;
                struct stat info
                {
                };
                if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                    ::access(candidate.c_str(), X_OK) == 0)
                    return candidate;
            }
            start = end + 1;
        }
    }
    return {};
}

ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments, const std::string& input,
                     int timeoutMs, const std::string& workingDirectory)
{
    ChildResult result;
    // The parent-death signal fires when the forking thread ends; only the main thread lives
    // until the process ends.
    if (::getpid() != static_cast<pid_t>(::syscall(SYS_gettid)))
    {
        result.failure = "a helper program must be started from the main thread";
        return result;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1}, status[2] = {-1, -1};
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0 ||
        ::pipe2(status, O_CLOEXEC) != 0)
    {
        result.failure = std::string("cannot create pipes: ") + std::strerror(errno);
        for (int* p : {in, out, err, status})
        {
            CloseFd(p[0]);
            CloseFd(p[1]);
        }
        return result;
    }
    // A helper that stops reading must not kill this process with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0)
    {
        result.failure = std::string("cannot start a process: ") + std::strerror(errno);
        for (int* p : {in, out, err, status})
        {
            CloseFd(p[0]);
            CloseFd(p[1]);
        }
        return result;
    }
    if (pid == 0)
    {
        // Only async-signal-safe calls from here to exec. A group of its own keeps the helper
        // out of signals meant for this process's group; the parent-death signal ends it
        // with this process instead, also when the group is killed from outside.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        ::signal(SIGPIPE, SIG_DFL);
        if (!workingDirectory.empty() && ::chdir(workingDirectory.c_str()) != 0)
        {
            const int code = errno;
            (void)!::write(status[1], &code, sizeof code);
            ::_exit(127);
        }
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::execv(program.c_str(), argv.data());
        const int code = errno;
        (void)!::write(status[1], &code, sizeof code);
        ::_exit(127);
    }
    // Also from this side, so the group exists before anything could signal it.
    ::setpgid(pid, pid);
    CloseFd(in[0]);
    CloseFd(out[1]);
    CloseFd(err[1]);
    CloseFd(status[1]);

    int execError = 0;
    ssize_t got;
    do
    {
        got = ::read(status[0], &execError, sizeof execError);
    } while (got < 0 && errno == EINTR);
    CloseFd(status[0]);
    if (got == sizeof execError)
    {
        ::waitpid(pid, nullptr, 0);
        CloseFd(in[1]);
        CloseFd(out[0]);
        CloseFd(err[0]);
        result.failure = "cannot run " + program + ": " + std::strerror(execError);
        return result;
    }
    result.started = true;

    ::fcntl(in[1], F_SETFL, ::fcntl(in[1], F_GETFL) | O_NONBLOCK);
    size_t written = 0;
    if (input.empty())
        CloseFd(in[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[65536];
    while (out[0] >= 0 || err[0] >= 0)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
        {
            result.timedOut = true;
            break;
        }
        pollfd fds[3];
        int count = 0;
        int* owners[3];
        for (int* fd : {&out[0], &err[0]})
        {
            if (*fd >= 0)
            {
                fds[count] = {*fd, POLLIN, 0};
                owners[count++] = fd;
            }
        }
        if (in[1] >= 0)
        {
            fds[count] = {in[1], POLLOUT, 0};
            owners[count++] = &in[1];
        }
        const int ready = ::poll(fds, static_cast<nfds_t>(count), static_cast<int>(std::min<long long>(left, 1000)));
        if (ready < 0 && errno != EINTR)
            break;
        for (int i = 0; i < count && ready > 0; ++i)
        {
            if (!fds[i].revents)
                continue;
            int& fd = *owners[i];
            if (&fd == &in[1])
            {
                const ssize_t n = ::write(fd, input.data() + written, input.size() - written);
                if (n > 0)
                    written += static_cast<size_t>(n);
                if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size())
                    CloseFd(fd);
                continue;
            }
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
            {
                std::string& target = &fd == &out[0] ? result.output : result.errors;
                if (target.size() < kMaxCapture)
                    target.append(buffer, static_cast<size_t>(n));
            }
            else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            {
                CloseFd(fd);
            }
        }
    }
    CloseFd(in[1]);
    CloseFd(out[0]);
    CloseFd(err[0]);
    if (result.timedOut)
        ::kill(-pid, SIGKILL); // the whole group: clang may have started helpers of its own
    int wstatus = 0;
    // The pipes are closed, so the helper is ending; give it a moment, then make sure.
    bool reaped = false;
    for (int i = 0; i < 250 && !reaped; ++i)
    {
        reaped = ::waitpid(pid, &wstatus, WNOHANG) == pid;
        if (!reaped)
            ::usleep(2000);
    }
    if (!reaped)
    {
        ::kill(-pid, SIGKILL); // the whole group: clang may have started helpers of its own
        ::waitpid(pid, &wstatus, 0);
    }
    result.exited = WIFEXITED(wstatus);
    result.exitCode = result.exited ? WEXITSTATUS(wstatus) : -1;
    return result;
}

} // namespace refc
