/*
 * Moves whole files and console text through raw POSIX descriptors, turning failures on named
 * files into a sentence built from errno. WriteWholeFile sends its bytes through WriteAll into a
 * temporary, then renames that over the target, so the final name changes only after every write
 * and the close succeed.
 */
#include "outputfiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace refc
{

bool ReadWholeFile(const std::string& path, std::string& data, std::string& error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        error = "Cannot read the input file \"" + path + "\": " + std::strerror(errno) + ".";
        return false;
    }
    struct stat info
    {
    };
    // Opening a directory read-only succeeds on POSIX, so it has to be caught here, before the
    // read loop.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode))
    {
        ::close(fd);
        error = "Cannot read the input file \"" + path + "\": it is a directory.";
        return false;
    }
    // Earlier failures leave data as the caller passed it; a read error below leaves the bytes
    // read so far.
    data.clear();
    char buffer[65536];
    for (;;)
    {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            error = "Cannot read the input file \"" + path + "\": " + std::strerror(errno) + ".";
            ::close(fd);
            return false;
        }
        data.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size())
    {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        // If 65536 of 100000 bytes are accepted, the next pass offers the remaining 34464 from
        // offset 65536.
        done += static_cast<size_t>(n);
    }
    return true;
}

bool WriteWholeFile(const std::string& path, const std::string& data, std::string& error)
{
    // Staying in the target's folder lets rename replace it in one step; the process id separates
    // concurrent runs.
    const std::string temporary = path + ".part" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        error = "Cannot write \"" + path + "\": " + std::strerror(errno) + ".";
        return false;
    }
    bool ok = WriteAll(fd, data);
    // Kept now because close and unlink may overwrite errno before the message is built.
    int saved = errno;
    if (::close(fd) != 0 && ok)
    {
        ok = false;
        saved = errno;
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0)
    {
        ok = false;
        saved = errno;
    }
    if (!ok)
    {
        ::unlink(temporary.c_str());
        error = "Cannot write \"" + path + "\": " + std::strerror(saved) + ".";
    }
    return ok;
}

} // namespace refc
