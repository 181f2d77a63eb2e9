/*
 * Finds, checks and reads the files that #include directives name and hands their text to glslang.
 * Both search callbacks lead to Include, which builds the candidate paths, takes the first one
 * that exists, refuses cycles and oversized files, and pushes the file on m_stack. The top of that
 * stack gives the folder for the next quoted search, so results must be released innermost first
 * to pop it again. A refusal is also a result, with an empty header name and the message as its
 * text.
 */
#include "includer.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace refc
{

namespace
{

std::string FolderOf(const std::string& path)
{
    // "a.glsl" gives ".", "/x/a.glsl" gives "/x" and "/a.glsl" gives "/"; cutting at position 0
    // would leave an empty folder.
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO (named pipe)";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a plain file";
}

// Included files are read whole; a library file is a few kilobytes, this only stops a runaway.
constexpr off_t kMaxIncludedFile = 64 * 1024 * 1024;

} // namespace

std::string AbsolutePath(const std::string& path)
{
    char resolved[PATH_MAX];
    // realpath fails for a path that does not exist. The fallback only prefixes the working
    // folder, so links and ".." stay as written, and the path comes back unchanged when getcwd
    // fails too.
    if (::realpath(path.c_str(), resolved))
        return resolved;
    if (!path.empty() && path[0] == '/')
        return path;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd))
        return path;
    return Join(cwd, path);
}

// The text lives on the heap before the base is built, since glslang reads it through the
// base's const pointer and length.
struct GlslIncluder::Result : IncludeResult
{
    // The base takes its pointer before data takes ownership. Moving the unique_ptr leaves the
    // string where it is, so that pointer stays valid until the result is deleted.
    Result(const std::string& name, std::unique_ptr<std::string> text, bool opened)
        : IncludeResult(name, text->data(), text->size(), nullptr), data(std::move(text)), opened(opened)
    {
    }
    std::unique_ptr<std::string> data;
    bool opened; // a file pushed on the stack, popped when glslang is done with it
};

GlslIncluder::GlslIncluder(const std::string& mainPath, const std::vector<std::string>& folders)
{
    for (const std::string& folder : folders)
        m_folders.push_back(AbsolutePath(folder));
    const std::string resolved = AbsolutePath(mainPath);
    // The main file is never popped, so m_stack.back() always exists, and a file that includes the
    // main file is caught as a cycle.
    m_stack.push_back({mainPath, resolved, FolderOf(resolved)});
}

GlslIncluder::~GlslIncluder() = default;

GlslIncluder::IncludeResult* GlslIncluder::Failure(const std::string& message)
{
    // Not marked as opened, so releasing a failure pops nothing.
    return new Result(std::string(), std::make_unique<std::string>(message), false);
}

GlslIncluder::IncludeResult* GlslIncluder::includeLocal(const char* headerName, const char*, size_t inclusionDepth)
{
    IncludeResult* result = Include(headerName ? headerName : "", true, inclusionDepth);
    if (result->headerName.empty())
    {
        // glslang goes on to the system search after a failed local one; that search repeats
        // this message, which names every folder tried.
        m_localTried = headerName ? headerName : "";
        m_localError.assign(result->headerData, result->headerLength);
    }
    else
    {
        m_localTried.clear();
    }
    return result;
}

GlslIncluder::IncludeResult* GlslIncluder::includeSystem(const char* headerName, const char*, size_t inclusionDepth)
{
    const std::string name = headerName ? headerName : "";
    if (!m_localTried.empty() && name == m_localTried)
    {
        m_localTried.clear();
        return Failure(m_localError);
    }
    return Include(name, false, inclusionDepth);
}

GlslIncluder::IncludeResult* GlslIncluder::Include(const std::string& name, bool quoted, size_t depth)
{
    if (name.empty())
        return Failure("empty file name");
    if (name.find(':') != std::string::npos || name.find('"') != std::string::npos)
        return Failure(std::string("a file name with '") + (name.find(':') != std::string::npos ? ':' : '"') +
                       "' cannot be included");
    // The stack counts the main file too: with 64 entries one more file is accepted, with 65 it is
    // refused.
    if (depth > kMaxIncludeDepth || m_stack.size() > kMaxIncludeDepth)
        return Failure("includes nested deeper than " + std::to_string(kMaxIncludeDepth) + " files");

    std::vector<std::string> searched;
    std::vector<std::string> candidates;
    if (name[0] == '/')
    {
        candidates.push_back(name);
    }
    else
    {
        if (quoted)
        {
            // The folder of the file being read now, not of the main file, so nested includes
            // resolve relative to their own place.
            searched.push_back(m_stack.back().folder);
            candidates.push_back(Join(m_stack.back().folder, name));
        }
        for (const std::string& folder : m_folders)
        {
            searched.push_back(folder);
            candidates.push_back(Join(folder, name));
        }
    }
    std::string found;
    for (const std::string& candidate : candidates)
    {
        struct stat info
        {
        };
        if (::stat(candidate.c_str(), &info) != 0)
        {
            // Only a missing path moves the search on. Another error, such as denied permission,
            // ends it, so that a file of the same name in a later folder does not silently take
            // its place.
            if (errno == ENOENT || errno == ENOTDIR)
                continue;
            return Failure("cannot read " + candidate + " (" + std::strerror(errno) + ")");
        }
        if (!S_ISREG(info.st_mode))
            return Failure(candidate + " is " + KindOf(info.st_mode) + ", not a regular file");
        found = candidate;
        break;
    }
    if (found.empty())
    {
        if (name[0] == '/')
            return Failure("file not found");
        if (searched.empty())
            return Failure("file not found, no -I folder given for <file>");
        std::string message = "file not found, searched ";
        for (size_t i = 0; i < searched.size(); ++i)
            message += (i ? ", " : "") + searched[i];
        return Failure(message);
    }

    const std::string resolved = AbsolutePath(found);
    for (size_t i = 0; i < m_stack.size(); ++i)
    {
        // Resolved paths are compared, so a link or another spelling of the same file still
        // counts. If a.vert includes b.glsl and that includes a.vert, the message reads "include
        // cycle: a.vert -> b.glsl -> a.vert".
        if (m_stack[i].resolved != resolved)
            continue;
        std::string chain = "include cycle: ";
        for (size_t j = i; j < m_stack.size(); ++j)
            chain += m_stack[j].written + " -> ";
        return Failure(chain + name);
    }

    // Opened without blocking and checked again through the descriptor: the file may have been
    // replaced by a FIFO or a device since the lookup.
    const int fd = ::open(found.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return Failure("cannot read " + found + " (" + std::strerror(errno) + ")");
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ::close(fd);
        return Failure(found + " is " + KindOf(info.st_mode) + ", not a regular file");
    }
    if (info.st_size > kMaxIncludedFile)
    {
        ::close(fd);
        return Failure(found + " is larger than " + std::to_string(kMaxIncludedFile / (1024 * 1024)) + " MB");
    }
    std::string text;
    text.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;)
    {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            // Saved first because close may change errno.
            const int error = errno;
            ::close(fd);
            return Failure("cannot read " + found + " (" + std::strerror(error) + ")");
        }
        if (got == 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
        // Checked again while reading, since the file can grow after fstat gave its size.
        if (static_cast<off_t>(text.size()) > kMaxIncludedFile)
        {
            ::close(fd);
            return Failure(found + " is larger than " + std::to_string(kMaxIncludedFile / (1024 * 1024)) + " MB");
        }
    }
    ::close(fd);

    // A written name stands for one file in the diagnostics and the .prof file; a second file
    // reached under the same name (each library folder with its own "common.glsl") goes by its
    // absolute path instead.
    std::string shown = name;
    // emplace keeps an existing entry, so the first file read under a name owns it. If
    // "common.glsl" first meant /a/common.glsl, a later /b/common.glsl is shown by its full path.
    auto owner = m_owners.emplace(name, resolved).first;
    if (owner->second != resolved)
        shown = resolved;
    if (m_listed.emplace(shown, resolved).second)
        m_included.emplace_back(shown, resolved);
    // Copies the text, which is moved into the result below; a repeated inclusion keeps the text
    // stored first.
    m_texts.emplace(shown, text);
    // Pushed only after a complete read, so no failure above leaves an entry behind. The folder
    // comes from the resolved path, so a linked file searches next to its target.
    m_stack.push_back({shown, resolved, FolderOf(resolved)});

    return new Result(shown, std::make_unique<std::string>(std::move(text)), true);
}

void GlslIncluder::releaseInclude(IncludeResult* result)
{
    if (!result)
        return;
    // The cast holds because Failure and Include create nothing but Result objects.
    Result* own = static_cast<Result*>(result);
    if (own->opened && m_stack.size() > 1)
        m_stack.pop_back();
    delete own;
}

const std::string& GlslIncluder::TextOf(const std::string& written) const
{
    static const std::string kNone;
    // The key is the shown name, which is the absolute path for a second file under the same
    // written name.
    auto it = m_texts.find(written);
    return it == m_texts.end() ? kNone : it->second;
}

std::string GlslIncluder::IncludedListing() const
{
    std::string out;
    for (const auto& [written, path] : m_included)
        out += "Included file: " + written + " => " + path + "\n";
    return out;
}

} // namespace refc
