#include "openclcompiler.h"

#include "childprocess.h"
#include "includer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>

namespace refc
{

namespace
{

// In milliseconds; the timeout message divides it by 1000, so 60000 is shown as 60 seconds.
constexpr int kClangTimeoutMs = 60000;
// An array and not a pointer, so that sizeof works on it. The text has 7 characters and sizeof
// counts 8 with the terminator: index 7 of a position such as "<stdin>:4" is the colon, and index
// 8 is where the number starts.
const char kStdin[] = "<stdin>";

// ---------------------------------------------------------------------------------------------
// Source preparation and diagnostics

std::vector<std::string> SplitLines(const std::string& text)
{
    // A final newline does not produce an extra empty line, while empty lines in between are kept:
    // "a\n\nb\n" gives "a", "" and "b". Empty text gives no lines.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Text made of blanks alone lets the first loop run up to b, and the result is empty. The casts
// are needed because std::isspace is undefined for negative char values, which bytes above 127 can
// be.
std::string Trim(const std::string& text)
{
    size_t a = 0, b = text.size();
    while (a < b && std::isspace(static_cast<unsigned char>(text[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1])))
        --b;
    return text.substr(a, b - a);
}

// Compares without regard to case but otherwise exactly, so "cl1.2" passes and "CL1.20" does not.
// The value keeps its spelling here; CompileOpenCL puts it into upper case later.
bool IsKnownStandard(const std::string& standard)
{
    static const char* const kStandards[] = {"CL1.0", "CL1.1", "CL1.2", "CL2.0", "CL3.0"};
    std::string upper = standard;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char* s : kStandards)
        if (upper == s)
            return true;
    return false;
}

// "#pragma ORV cl_std CL2.0" asks for another OpenCL C standard. clang never sees the line
// (it is blanked, so the line numbers stay); a bad value is reported on its line.
bool TakeStandardPragma(std::string& source, std::string& standard, std::string& error)
{
    // Works through the text line by line and changes it in place. When a bad value ends the
    // search, lines already handled stay blanked, so after false the source is not meant to be
    // used further.
    size_t start = 0;
    int line = 1;
    while (start < source.size())
    {
        // The last line may lack a newline. End is then the text size and start moves one past it,
        // which ends the loop.
        size_t end = source.find('\n', start);
        if (end == std::string::npos)
            end = source.size();
        const std::string text = Trim(source.substr(start, end - start));
        if (!text.empty() && text[0] == '#')
        {
            std::string rest = Trim(text.substr(1));
            if (rest.compare(0, 6, "pragma") == 0)
            {
                rest = Trim(rest.substr(6));
                // A blank must follow "ORV", so a longer word that merely begins with these
                // letters is left for clang.
                if (rest.compare(0, 3, "ORV") == 0 && rest.size() > 3 &&
                    std::isspace(static_cast<unsigned char>(rest[3])))
                {
                    rest = Trim(rest.substr(3));
                    if (rest.compare(0, 6, "cl_std") == 0)
                    {
                        const std::string value = Trim(rest.substr(6));
                        if (!IsKnownStandard(value))
                        {
                            error = "ERROR: 0:" + std::to_string(line) + ": unknown OpenCL C standard \"" + value +
                                    "\" in #pragma ORV cl_std; use CL1.0, CL1.1, CL1.2, CL2.0 or CL3.0\n";
                            return false;
                        }
                        standard = value;
                        // Spaces take the place of the characters up to the newline, which stays.
                        // Erasing the line instead would shift the numbers in clang's messages and
                        // in the debug locations of the IR.
                        for (size_t i = start; i < end; ++i)
                            source[i] = ' ';
                    }
                }
            }
        }
        start = end + 1;
        ++line;
    }
    return true;
}

// clang writes "<stdin>:4: error: use of undeclared identifier 'x'"; the editor reads
// "ERROR: 0:4: use of undeclared identifier 'x'". Summary lines ("1 error generated.") and
// include chains are dropped, notes inside the system headers too.
std::string MapDiagnostics(const std::string& errors, bool noWarn)
{
    std::string out;
    std::set<std::string> notes; // clang repeats "candidate function" once per overload
    for (const std::string& raw : SplitLines(errors))
    {
        const std::string line = Trim(raw);
        if (line.empty() || line.compare(0, 21, "In file included from") == 0)
            continue;
        // Both parts are required, so an ordinary message that happens to contain " generated."
        // without a count of errors or warnings is not thrown away here.
        if (line.find(" generated.") != std::string::npos &&
            (line.find(" error") != std::string::npos || line.find(" warning") != std::string::npos))
            continue;
        struct Kind
        {
            const char* clang;
            const char* ours;
        };
        // The fatal form needs its own entry, because ": error: " does not occur inside ": fatal
        // error: ". Both become ERROR for the editor.
        static const Kind kKinds[] = {
            {": fatal error: ", "ERROR"}, {": error: ", "ERROR"}, {": warning: ", "WARNING"}, {": note: ", "NOTE"}};
        // Means that the line has been dealt with, which includes dropping it on purpose. A line
        // that matches no kind stays false and is copied unchanged below.
        bool mapped = false;
        for (const Kind& kind : kKinds)
        {
            const size_t at = line.find(kind.clang);
            if (at == std::string::npos)
                continue;
            // For "<stdin>:4: error: use of x" this leaves "<stdin>:4" in where and "use of x" in
            // message.
            const std::string where = line.substr(0, at);
            const std::string message = line.substr(at + std::char_traits<char>::length(kind.clang));
            const std::string ours = kind.ours;
            if (noWarn && ours == "WARNING")
                mapped = true;
            else if (where.compare(0, sizeof kStdin - 1, kStdin) == 0 && where.size() > sizeof kStdin &&
                     where[sizeof kStdin - 1] == ':')
            {
                // Takes the digits up to a further colon, if there is one, so a position that also
                // carries a column still gives the plain line number.
                std::string number = where.substr(sizeof kStdin);
                number = number.substr(0, number.find(':'));
                const std::string mappedLine = ours + ": 0:" + number + ": " + message + "\n";
                // Errors and warnings are kept even when repeated; notes pass once per identical
                // line and position.
                if (ours != "NOTE" || notes.insert(mappedLine).second)
                    out += mappedLine;
                mapped = true;
            }
            else if (where == "clang" || where.find('/') == std::string::npos)
            {
                // A position without a slash is clang's own name or a file named without a folder.
                // The first is written as "ERROR: clang: ...", the second keeps its position text.
                out += ours + ": " + (where == "clang" ? "clang: " : where + ": ") + message + "\n";
                mapped = true;
            }
            else if (ours != "NOTE")
            {
                // A header of the kernel's own: keep the file's name, it is not a line of this text.
                out += ours + ": " + where + ": " + message + "\n";
                mapped = true;
            }
            else
            {
                // A note at a path with a slash points into a header and is dropped, while errors
                // and warnings from there were kept above.
                mapped = true;
            }
            // One kind per line: the first entry of the table found in the line decides.
            break;
        }
        if (!mapped)
            out += line + "\n";
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Headers

// An #include found in a text: the line it stands on, the name and whether it is <angled>.
struct IncludeDirective
{
    // Counted from 1 in the text as written, before continued lines are joined.
    int line = 0;
    std::string name;
    bool angled = false;
};

// The #include, #include_next and #import lines of a C text, outside comments and with lines
// joined where they end in a backslash. Lines inside #if blocks are listed too: what the kernel
// may include is checked, whichever branch the preprocessor takes.
std::vector<IncludeDirective> IncludeDirectives(const std::string& text)
{
    // Join continued lines, remembering the original line of every character.
    std::string joined;
    // Holds one entry per character of joined, so the two must grow together; an index into joined
    // is used directly as an index into this.
    std::vector<int> lineOf;
    joined.reserve(text.size());
    lineOf.reserve(text.size());
    int line = 1;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r'))
        {
            // Skips the line break after the backslash, which is two characters for "\r\n" and one
            // otherwise; the loop's own ++i then moves on to the first character of the next line.
            i += text[i + 1] == '\r' && i + 2 < text.size() && text[i + 2] == '\n' ? 2 : 1;
            // The break is missing from joined but still counts, so later characters keep their
            // true line.
            ++line;
            continue;
        }
        joined += text[i];
        lineOf.push_back(line);
        if (text[i] == '\n')
            ++line;
    }
    std::vector<IncludeDirective> found;
    const size_t n = joined.size();
    size_t i = 0;
    bool lineStart = true;
    auto skipBlanks = [&](size_t& at) {
        for (;;)
        {
            while (at < n && (joined[at] == ' ' || joined[at] == '\t' || joined[at] == '\f' || joined[at] == '\v'))
                ++at;
            if (at + 1 < n && joined[at] == '/' && joined[at + 1] == '*')
            {
                const size_t end = joined.find("*/", at + 2);
                at = end == std::string::npos ? n : end + 2;
                continue;
            }
            return;
        }
    };
    while (i < n)
    {
        const char c = joined[i];
        if (c == '\n')
        {
            lineStart = true;
            ++i;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v')
        {
            ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && joined[i + 1] == '/')
        {
            const size_t end = joined.find('\n', i);
            // Stops on the newline and not behind it, so that the newline branch can set lineStart
            // again.
            i = end == std::string::npos ? n : end;
            continue;
        }
        if (c == '/' && i + 1 < n && joined[i + 1] == '*')
        {
            const size_t end = joined.find("*/", i + 2);
            i = end == std::string::npos ? n : end + 2;
            continue;
        }
        if (c == '#' && lineStart)
        {
            size_t at = i + 1;
            skipBlanks(at);
            size_t end = at;
            while (end < n && (std::isalnum(static_cast<unsigned char>(joined[end])) || joined[end] == '_'))
                ++end;
            const std::string directive = joined.substr(at, end - at);
            lineStart = false;
            // Scanning resumes behind the directive word, so the rest of a #define line still goes
            // through the literal and comment handling. That matters where a comment opens there
            // and runs on over the next lines.
            i = end;
            if (directive != "include" && directive != "include_next" && directive != "import")
                continue;
            skipBlanks(end);
            if (end < n && (joined[end] == '"' || joined[end] == '<'))
            {
                const char close = joined[end] == '"' ? '"' : '>';
                // Searching for the newline as well keeps an unclosed name from swallowing the
                // following lines; such a directive is not listed.
                const size_t stop = joined.find_first_of(std::string(1, close) + "\n", end + 1);
                if (stop != std::string::npos && joined[stop] == close)
                {
                    // Here i is still the end of the directive word, since skipBlanks moved a
                    // separate index. The reported line is therefore that of the word's last
                    // letter, even when the name follows on a continued line.
                    found.push_back({lineOf[i - 1], joined.substr(end + 1, stop - end - 1), close == '>'});
                    i = stop + 1;
                }
            }
            continue;
        }
        lineStart = false;
        if (c == '"' || c == '\'')
        {
            // A literal ends at its closing quote or, unterminated, at the end of the line.
            size_t at = i + 1;
            // A backslash takes the next character with it, so an escaped quote does not end the
            // literal.
            while (at < n && joined[at] != c && joined[at] != '\n')
                at += joined[at] == '\\' && at + 1 < n && joined[at + 1] != '\n' ? 2 : 1;
            i = at < n && joined[at] == c ? at + 1 : at;
            continue;
        }
        ++i;
    }
    return found;
}

// What a path names when it is not a regular file, for the message; empty for a regular file
// or for nothing at all.
std::string NotRegular(const std::string& path, bool* exists)
{
    // Asks stat and not lstat, so a symbolic link is judged by its target: a link to a FIFO is
    // reported as a FIFO. The empty result has two meanings, which callers tell apart through
    // exists.
    struct stat info
    {
    };
    *exists = ::stat(path.c_str(), &info) == 0;
    if (!*exists || S_ISREG(info.st_mode))
        return {};
    if (S_ISDIR(info.st_mode))
        return "a folder";
    if (S_ISFIFO(info.st_mode))
        return "a FIFO (named pipe)";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return "a device";
    if (S_ISSOCK(info.st_mode))
        return "a socket";
    return "something other than a regular file";
}

// e.g. "ERROR: 0:2: #include "pipe.h" names /work/pipe.h, a FIFO (named pipe); only regular files
// can be included"
std::string Refusal(const std::string& where, const IncludeDirective& include, const std::string& path,
                    const std::string& kind)
{
    const std::string spelled = include.angled ? "<" + include.name + ">" : "\"" + include.name + "\"";
    return "ERROR: " + where + ":" + std::to_string(include.line) + ": #include " + spelled + " names " + path + ", " +
           kind + "; only regular files can be included\n";
}

// clang opens whatever an #include names: a FIFO blocks it until a writer comes, a device such
// as /dev/zero never ends. So every header the kernel may include is looked up first, along the
// path clang searches (the including file's folder for "name", then the kernel's folder), and
// anything but a regular file is refused with a message on the line that names it. A folder is
// passed over as clang passes it over, and refused only when nothing else is found.
bool CheckIncludes(const std::string& source, const std::string& kernelFolder, const std::vector<std::string>& folders,
                   std::string& error)
{
    // One text whose #include lines are still to be checked. The kernel is the first, and each
    // header read successfully or passed over for its size is added later.
    struct Pending
    {
        std::string text;
        std::string folder; // where its "quoted" names are looked up first
        std::string where;  // "0" for the kernel, else the header's path
    };
    // Used as a stack: the header added last is examined next. An explicit list avoids recursion
    // for deeply nested headers.
    std::vector<Pending> pending{{source, kernelFolder, "0"}};
    // Holds resolved paths of headers already taken up. Headers that include each other would
    // otherwise keep the loop going for ever.
    std::set<std::string> seen;
    // Headers are read for their own #includes up to this size; clang reads what is bigger.
    constexpr off_t kMaxHeader = 64 * 1024 * 1024;
    while (!pending.empty())
    {
        Pending file = std::move(pending.back());
        pending.pop_back();
        for (const IncludeDirective& include : IncludeDirectives(file.text))
        {
            // The lookup order has to match clang's. With the kernel in /k, a quoted "a.h" in
            // /k/sub/b.h is tried as /k/sub/a.h, then /k/a.h, then in the -I folders; written as
            // <a.h> it starts at /k/a.h.
            std::vector<std::string> candidates;
            if (!include.name.empty() && include.name[0] == '/')
                candidates.push_back(include.name);
            else
            {
                if (!include.angled)
                    candidates.push_back(file.folder + "/" + include.name);
                // The test leaves out a repeat: for a quoted name in the kernel itself the
                // including folder is already the kernel's folder.
                if (file.folder != kernelFolder || include.angled)
                    candidates.push_back(kernelFolder + "/" + include.name);
                for (const std::string& folder : folders)
                    candidates.push_back(folder + "/" + include.name);
            }
            std::string folderSeen;
            std::string regular;
            for (const std::string& candidate : candidates)
            {
                bool exists = false;
                const std::string kind = NotRegular(candidate, &exists);
                if (!exists)
                    continue;
                if (kind == "a folder")
                {
                    // The first folder found is remembered for the message, in case no candidate
                    // turns out to be a regular file.
                    if (folderSeen.empty())
                        folderSeen = candidate;
                    continue;
                }
                if (!kind.empty())
                {
                    // The search ends here even if a later folder has a regular file of that name,
                    // because clang would open this candidate first.
                    error = Refusal(file.where, include, candidate, kind);
                    return false;
                }
                regular = candidate;
                break;
            }
            if (regular.empty())
            {
                if (!folderSeen.empty())
                {
                    error = Refusal(file.where, include, folderSeen, "a folder");
                    return false;
                }
                continue; // not found here: clang looks in its own folders or reports it
            }
            char resolved[PATH_MAX];
            // Resolving links and ".." makes different spellings of one file share a key. If that
            // fails, the path as found serves as the key.
            const std::string key = ::realpath(regular.c_str(), resolved) ? std::string(resolved) : regular;
            if (!seen.insert(key).second)
                continue;
            // O_NONBLOCK lets the open return at once should the path have become a FIFO, O_NOCTTY
            // keeps a terminal from becoming the controlling one, and O_CLOEXEC keeps the
            // descriptor out of programs started later.
            const int fd = ::open(regular.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
            if (fd < 0)
                continue;
            struct stat info
            {
            };
            std::string text;
            // Looked at again through the open file: it may have been swapped since the lookup.
            if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxHeader)
            {
                char buffer[65536];
                for (;;)
                {
                    // An interrupted read is repeated. The end of the file and other errors both
                    // end the loop, and the text read so far is scanned.
                    const ssize_t got = ::read(fd, buffer, sizeof buffer);
                    if (got < 0 && errno == EINTR)
                        continue;
                    if (got <= 0)
                        break;
                    text.append(buffer, static_cast<size_t>(got));
                }
            }
            else if (!S_ISREG(info.st_mode))
            {
                ::close(fd);
                // A failed fstat ends here as well, because info starts zeroed and a zero mode is
                // not a regular file. A regular file above the size limit does not: it is queued
                // with empty text, so its own includes are not followed.
                error = Refusal(file.where, include, regular, "something other than a regular file");
                return false;
            }
            ::close(fd);
            // The folder of this header is where its quoted names are looked up first. For "/a.h"
            // the slash is at 0, and the max keeps one character so that the folder is "/" and not
            // empty.
            const size_t slash = regular.find_last_of('/');
            pending.push_back({std::move(text),
                               slash == std::string::npos ? "." : regular.substr(0, std::max<size_t>(slash, 1)),
                               regular});
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The optimised LLVM IR

struct IrInstr
{
    // 0 means that no location is known yet; the last pass of ParseModule fills such gaps from
    // neighbouring instructions.
    int line = 0;
    OpClass cls = OpClass::Move;
    // Vector width, 1 for scalars. It feeds both the cost of the operation and the number of
    // registers its result takes.
    int components = 1;
    // False for operations that take no cycles. They stay in the list because their definitions
    // and uses still count for the registers.
    bool costed = false;
    bool imageRead = false;
    std::string def;
    // Names after a '%' other than branch labels. Type names can be among them and are sorted out
    // in the register pass.
    std::vector<std::string> uses;
    std::string callee; // a function defined in the module
};

// Successors are kept as label text while parsing, since a branch may name a block that has not
// been read yet. CfgEstimator turns them into indices.
struct IrBlock
{
    std::string label;
    std::vector<IrInstr> instrs;
    std::vector<std::string> successors;
    bool conditional = false;
};

// The block at index 0 is the entry. ParseModule adds it together with the function, so a parsed
// function has at least one block.
struct IrFunction
{
    std::string name;
    bool kernel = false;
    int line = 0;
    // Names without '%'. A parameter without a name is kept as an empty string, so the size is
    // still the number of parameters.
    std::vector<std::string> arguments;
    std::vector<IrBlock> blocks;
};

// Characters that may occur in an unquoted LLVM name, so a name ends at a comma, a blank or a
// bracket.
bool IsNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '$' || c == '-';
}

// "!dbg !23" -> 23, -1 when absent.
int MetadataRef(const std::string& text, const char* key)
{
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return -1;
    size_t i = at + std::char_traits<char>::length(key);
    // Without this test atoi would give 0 for a key that no number follows, and 0 is a valid
    // metadata number.
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
        return -1;
    return std::atoi(text.c_str() + i);
}

// Gives -1 when the field is absent. The match is case-sensitive, so "line: " does not stop at a
// "scopeLine: " field of the same record.
int FieldNumber(const std::string& text, const char* field)
{
    const size_t at = text.find(field);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + std::char_traits<char>::length(field));
}

// The source-level name of a called function: "_Z3sinf" -> "sin", "llvm.sqrt.f32" -> "sqrt".
std::string BaseName(const std::string& callee)
{
    if (callee.compare(0, 2, "_Z") == 0)
    {
        size_t i = 2;
        int length = 0;
        // Reads the decimal length that precedes a mangled name. Nested names such as "_ZN..."
        // have no digit there, so length stays 0 and the name is returned whole.
        while (i < callee.size() && std::isdigit(static_cast<unsigned char>(callee[i])))
            length = length * 10 + (callee[i++] - '0');
        if (length > 0 && i + static_cast<size_t>(length) <= callee.size())
            return callee.substr(i, static_cast<size_t>(length));
        return callee;
    }
    if (callee.compare(0, 5, "llvm.") == 0)
    {
        const std::string rest = callee.substr(5);
        // Only the part up to the next dot counts, so "llvm.dbg.value" becomes "dbg". This is the
        // form in which ClassifyCall lists the free intrinsics.
        return rest.substr(0, rest.find('.'));
    }
    return callee;
}

// The defaults are the answer for names that no rule matches: a costed arithmetic operation.
struct Classified
{
    OpClass cls = OpClass::Arithmetic;
    bool costed = true;
    bool imageRead = false;
};

// The tests run from special to general and the first match returns. Adding a rule means placing
// it before any broader prefix that would catch its names.
Classified ClassifyCall(const std::string& callee)
{
    static const std::set<std::string> kFree = {"dbg", "lifetime",   "assume", "experimental", "invariant",
                                                "var", "annotation", "ptr",    "noalias"};
    static const std::set<std::string> kTranscendental = {
        "sin",   "cos",    "tan",      "asin",      "acos",        "atan",          "atan2",
        "sinh",  "cosh",   "tanh",     "asinh",     "acosh",       "atanh",         "sinpi",
        "cospi", "tanpi",  "asinpi",   "acospi",    "atanpi",      "atan2pi",       "sincos",
        "exp",   "exp2",   "exp10",    "expm1",     "log",         "log2",          "log10",
        "log1p", "logb",   "pow",      "pown",      "powr",        "rootn",         "sqrt",
        "rsqrt", "cbrt",   "hypot",    "fmod",      "remainder",   "remquo",        "divide",
        "recip", "length", "distance", "normalize", "fast_length", "fast_distance", "fast_normalize",
        "erf",   "erfc",   "tgamma",   "lgamma"};
    Classified c;
    std::string name = BaseName(callee);
    // The prefix is checked too, so that a kernel function that happens to be called "assume" is
    // not treated as free.
    if (callee.compare(0, 5, "llvm.") == 0 && kFree.count(name))
    {
        c.costed = false;
        return c;
    }
    // A prefix test, because the suffix names the result type: read_imagef, read_imagei and
    // read_imageui all match.
    if (name.compare(0, 10, "read_image") == 0)
    {
        c.cls = OpClass::Texture;
        c.imageRead = true;
        return c;
    }
    if (name.compare(0, 11, "write_image") == 0 || name.compare(0, 6, "vload") == 0 ||
        name.compare(0, 7, "vstore") == 0 || name.compare(0, 6, "atomic") == 0 || name.compare(0, 5, "atom_") == 0 ||
        name.compare(0, 10, "async_work") == 0 || name == "prefetch")
    {
        c.cls = OpClass::Memory;
        return c;
    }
    // Queries such as get_global_id are priced as plain moves, being reads of values the device
    // supplies.
    if (name.compare(0, 4, "get_") == 0)
    {
        c.cls = OpClass::Move;
        return c;
    }
    // Synchronisation has no class of its own and is priced as a branch. The substring test covers
    // read_mem_fence and write_mem_fence along with mem_fence.
    if (name == "barrier" || name == "work_group_barrier" || name.find("mem_fence") != std::string::npos)
    {
        c.cls = OpClass::Branch;
        return c;
    }
    // "_Z10native_sinf" reaches this point as "native_sin" and is looked up as "sin", so the
    // faster variants share the class of the full function.
    for (const char* prefix : {"native_", "half_"})
        if (name.compare(0, std::char_traits<char>::length(prefix), prefix) == 0)
            name = name.substr(std::char_traits<char>::length(prefix));
    if (kTranscendental.count(name))
        c.cls = OpClass::Transcendental;
    return c;
}

// Opcodes found in no list, such as fadd, icmp, select or getelementptr, keep the default of
// costed arithmetic. A branch is costed here, and ParseModule takes the cost off again when it has
// one target.
Classified ClassifyOpcode(const std::string& opcode)
{
    static const std::set<std::string> kFree = {"phi", "alloca", "ret", "unreachable", "freeze"};
    static const std::set<std::string> kMove = {
        "zext",     "sext",           "trunc",         "fptosi",        "fptoui",        "sitofp",
        "uitofp",   "bitcast",        "fpext",         "fptrunc",       "addrspacecast", "inttoptr",
        "ptrtoint", "extractelement", "insertelement", "shufflevector", "extractvalue",  "insertvalue"};
    // Division and remainder are priced with the transcendental functions and not with plain
    // arithmetic, for integers as well as floats.
    static const std::set<std::string> kTranscendental = {"fdiv", "sdiv", "udiv", "srem", "urem", "frem"};
    static const std::set<std::string> kMemory = {"load", "store", "atomicrmw", "cmpxchg", "fence"};
    Classified c;
    if (kFree.count(opcode))
        c.costed = false;
    else if (kMove.count(opcode))
        c.cls = OpClass::Move;
    else if (kTranscendental.count(opcode))
        c.cls = OpClass::Transcendental;
    else if (kMemory.count(opcode))
        c.cls = OpClass::Memory;
    else if (opcode == "br" || opcode == "switch" || opcode == "indirectbr")
        c.cls = OpClass::Branch;
    return c;
}

// Splits the names in an operand text into values and branch targets: "i1 %c, label %a, label %b"
// returns c and puts a and b into labels. With a null labels pointer the targets are dropped.
std::vector<std::string> ValueRefs(const std::string& text, std::vector<std::string>* labels)
{
    std::vector<std::string> refs;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '%')
            continue;
        size_t j = i + 1;
        while (j < text.size() && IsNameChar(text[j]))
            ++j;
        if (j == i + 1)
            continue;
        const std::string name = text.substr(i + 1, j - i - 1);
        // The six characters before the '%' decide; the test on i keeps the comparison inside the
        // text.
        const bool isLabel = i >= 6 && text.compare(i - 6, 6, "label ") == 0;
        if (isLabel)
        {
            if (labels)
                labels->push_back(name);
        }
        else
        {
            refs.push_back(name);
        }
        // The loop's ++i then continues with the character that ended the name.
        i = j - 1;
    }
    return refs;
}

// Looks at the first '<' only: "<4 x float> %a, %b" gives 4, and text without a vector type, or
// with something other than a digit after the '<', gives 1.
int VectorComponents(const std::string& text)
{
    const size_t at = text.find('<');
    if (at == std::string::npos || at + 1 >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at + 1])))
        return 1;
    // Saturated: a vector count beyond an int must not wrap around.
    const long long count = std::strtoll(text.c_str() + at + 1, nullptr, 10);
    return static_cast<int>(std::clamp<long long>(count, 1, 2147483647LL));
}

// Both maps are keyed by the number after the '!' in the IR, the one that "!dbg !23" refers to.
struct Module
{
    std::vector<IrFunction> functions;
    std::unordered_map<int, int> locations;   // DILocation number -> line
    std::unordered_map<int, int> subprograms; // DISubprogram number -> line
};

// Reads the text in three passes, because it refers forward: clang prints the metadata after the
// functions, and a call may come before the definition of its callee. Locations and defined names
// must be complete before the bodies are read.
Module ParseModule(const std::string& ir)
{
    Module module;
    const std::vector<std::string> lines = SplitLines(ir);
    for (const std::string& line : lines)
    {
        if (line.empty() || line[0] != '!')
            continue;
        // For "!23 = !DILocation(line: 4, ...)" this is 23. Named metadata gives 0 here, but it
        // contains neither of the two records and stores nothing.
        const int number = std::atoi(line.c_str() + 1);
        if (line.find("!DILocation(") != std::string::npos)
            module.locations[number] = FieldNumber(line, "line: ");
        else if (line.find("!DISubprogram(") != std::string::npos)
            module.subprograms[number] = FieldNumber(line, "line: ");
    }
    // Functions with a body in this module. Calls to them get the cost of that body, calls to
    // others a cost by name.
    std::set<std::string> defined;
    for (const std::string& line : lines)
        if (line.compare(0, 7, "define ") == 0)
        {
            const size_t at = line.find('@');
            const size_t paren = line.find('(', at);
            if (at != std::string::npos && paren != std::string::npos)
                defined.insert(line.substr(at + 1, paren - at - 1));
        }

    // Null outside a body. It points into module.functions, which grows only while this is null,
    // so the pointer is not left dangling by a reallocation.
    IrFunction* function = nullptr;
    for (size_t index = 0; index < lines.size(); ++index)
    {
        const std::string& line = lines[index];
        if (!function)
        {
            if (line.compare(0, 7, "define ") != 0)
                continue;
            module.functions.emplace_back();
            function = &module.functions.back();
            const size_t at = line.find('@');
            const size_t open = line.find('(', at);
            function->name = line.substr(at + 1, open - at - 1);
            function->kernel = line.find("spir_kernel") != std::string::npos;
            // Splits the parameter list at commas of depth 1 only. In "(ptr addrspace(1) %a, <4 x
            // float> %b)" the inner brackets reach depth 2 and stay in the text, so a comma within
            // a struct type does not split a parameter.
            int depth = 0;
            size_t close = open;
            std::string parameter;
            for (; close < line.size(); ++close)
            {
                const char c = line[close];
                if (c == '(' || c == '[' || c == '{' || c == '<')
                {
                    if (depth++ == 0)
                        continue;
                }
                else if (c == ')' || c == ']' || c == '}' || c == '>')
                {
                    if (--depth == 0)
                        break;
                }
                else if (c == ',' && depth == 1)
                {
                    function->arguments.push_back(parameter);
                    parameter.clear();
                    continue;
                }
                parameter += c;
            }
            // An empty list "()" leaves blank text here and must not count as a parameter.
            if (!Trim(parameter).empty())
                function->arguments.push_back(parameter);
            for (std::string& argument : function->arguments)
            {
                // The last '%' is the parameter's name; an earlier one belongs to its type, as in
                // "%opencl.image2d_ro_t addrspace(1)* %img".
                const size_t percent = argument.rfind('%');
                argument = percent == std::string::npos ? std::string() : argument.substr(percent + 1);
            }
            // Only the text behind the parameter list is searched. Without a known subprogram the
            // function's line stays 0.
            const int dbg = MetadataRef(line.substr(close), "!dbg !");
            if (dbg >= 0 && module.subprograms.count(dbg))
                function->line = module.subprograms[dbg];
            // The entry block has to exist before the first instruction, which is appended to the
            // last block.
            function->blocks.emplace_back();
            continue;
        }
        if (line.compare(0, 1, "}") == 0)
        {
            function = nullptr;
            continue;
        }
        if (line.empty() || line[0] == ';')
            continue;
        // clang indents instructions and starts labels in the first column, so the first character
        // tells them apart.
        if (line[0] != ' ')
        {
            const size_t colon = line.find(':');
            if (colon != std::string::npos)
            {
                const std::string label = line.substr(0, colon);
                // The entry block has no label; the first label after it starts a new block.
                if (function->blocks.size() == 1 && function->blocks[0].instrs.empty() &&
                    function->blocks[0].label.empty())
                    function->blocks[0].label = label;
                else
                {
                    function->blocks.emplace_back();
                    function->blocks.back().label = label;
                }
            }
            continue;
        }
        std::string text = Trim(line);
        if (text.empty() || text[0] == ';')
            continue;
        // A switch lists its cases on the following lines.
        if (text.find('[') != std::string::npos && text.find(']') == std::string::npos &&
            text.find("switch ") != std::string::npos)
        {
            // Advances the outer index too, so the case lines are not parsed again as
            // instructions. The joined text then holds the case labels as well as the "!dbg"
            // reference behind the closing bracket.
            while (index + 1 < lines.size())
            {
                text += " " + Trim(lines[++index]);
                if (lines[index].find(']') != std::string::npos)
                    break;
            }
        }
        IrInstr instr;
        std::string rest = text;
        if (text[0] == '%')
        {
            // "%add = fadd float %a, %b" splits into the definition "add" and the rest "fadd float
            // %a, %b". Instructions without a result, such as store or br, keep an empty def.
            const size_t eq = text.find(" = ");
            if (eq != std::string::npos)
            {
                instr.def = text.substr(1, eq - 1);
                rest = text.substr(eq + 3);
            }
        }
        std::string opcode = rest.substr(0, rest.find(' '));
        std::string operands = rest.find(' ') == std::string::npos ? std::string() : rest.substr(rest.find(' ') + 1);
        // These markers come before the real opcode: "tail call float @f(...)" is read as "call".
        while (opcode == "tail" || opcode == "musttail" || opcode == "notail")
        {
            opcode = operands.substr(0, operands.find(' '));
            operands =
                operands.find(' ') == std::string::npos ? std::string() : operands.substr(operands.find(' ') + 1);
        }
        const size_t dbgAt = operands.find(", !dbg !");
        const int dbg = MetadataRef(operands, "!dbg !");
        if (dbg >= 0 && module.locations.count(dbg))
            instr.line = module.locations[dbg];
        // Cut before the debug reference, so that the trailing metadata takes no part in the
        // search for callees, vector types and values.
        const std::string body = dbgAt == std::string::npos ? operands : operands.substr(0, dbgAt);
        Classified classified;
        if (opcode == "call" || opcode == "invoke")
        {
            const size_t at = body.find('@');
            const size_t open = at == std::string::npos ? std::string::npos : body.find('(', at);
            const std::string callee = open == std::string::npos ? std::string() : body.substr(at + 1, open - at - 1);
            if (defined.count(callee))
            {
                instr.callee = callee;
                // The call itself is free, because the estimator adds the callee's whole cost in
                // its place.
                classified.costed = false;
            }
            else
            {
                // A call that names no function arrives with an empty name and ends as costed
                // arithmetic.
                classified = ClassifyCall(callee);
            }
            // For a call the width comes from the text before the '@', which holds the return
            // type; vector arguments do not widen it.
            instr.components = VectorComponents(body.substr(0, at == std::string::npos ? body.size() : at));
        }
        else
        {
            classified = ClassifyOpcode(opcode);
            instr.components = VectorComponents(body);
        }
        IrBlock& block = function->blocks.back();
        std::vector<std::string> labels;
        instr.uses = ValueRefs(body, &labels);
        if (opcode == "br" || opcode == "switch" || opcode == "indirectbr")
        {
            block.successors.insert(block.successors.end(), labels.begin(), labels.end());
            // More than one target makes the block a decision. This flag is what later marks the
            // function as having branches.
            block.conditional = labels.size() > 1;
            // Falling through to the only successor costs nothing.
            if (!block.conditional)
                classified.costed = false;
        }
        instr.cls = classified.cls;
        instr.costed = classified.costed;
        instr.imageRead = classified.imageRead;
        block.instrs.push_back(std::move(instr));
    }
    // Operations without a location belong to the nearest located one of their block.
    for (IrFunction& f : module.functions)
    {
        for (IrBlock& block : f.blocks)
        {
            int last = 0;
            for (IrInstr& instr : block.instrs)
            {
                if (instr.line > 0)
                    last = instr.line;
                else
                    instr.line = last;
            }
            // Used for a block without any location, which takes the line of the function itself.
            int next = f.line;
            for (auto it = block.instrs.rbegin(); it != block.instrs.rend(); ++it)
            {
                if (it->line > 0)
                    next = it->line;
                else
                    it->line = next;
            }
        }
    }
    return module;
}

// ---------------------------------------------------------------------------------------------
// Estimate over the control-flow graph

struct Cost
{
    // Expected cycles, with each path weighted by its probability, hence a fraction. The worst
    // case is the longest path and stays an integer.
    double average = 0;
    long long worst = 0;
};

// The result for one function, including the cycles of the functions it calls. The counts of
// instructions and image reads cover its own code alone.
struct FunctionEstimate
{
    bool done = false;
    // Set while the function is being computed, so that a recursive call can be noticed.
    bool busy = false;
    Cost cost;
    // Cycles per source line, already multiplied by the assumed trips of the loops around the
    // code.
    std::map<int, long long> lines;
    long long instructions = 0;
    int imageReads = 0;
    bool branches = false;
    int pressure = 0;
};

// Estimates the functions of a module, each at most once, and adds up the kernels. Run asks
// Evaluate for every function, Evaluate stores what Compute returns, and Compute calls Evaluate
// again for callees, so the order of functions in the module does not matter.
class CfgEstimator
{
public:
    // Keeps references to both arguments, so they must outlive the object.
    CfgEstimator(const Module& module, const GpuModel& model) : m_module(module), m_model(model)
    {
        for (size_t i = 0; i < module.functions.size(); ++i)
            m_index[module.functions[i].name] = static_cast<int>(i);
        // Sized once and not changed afterwards, because Evaluate hands out references to the
        // elements while nested calls fill others.
        m_results.resize(module.functions.size());
    }

    Estimate Run()
    {
        Estimate estimate;
        for (size_t i = 0; i < m_module.functions.size(); ++i)
        {
            const FunctionEstimate& f = Evaluate(static_cast<int>(i));
            // Operations and image reads are counted where the code is.
            estimate.instructions += f.instructions;
            // Taken from every function, called or not, and before the kernel test. Adding them
            // along the calls as well would count a helper once per call site.
            estimate.nonDependentTextureReads += f.imageReads;
            // A helper's cycles reach the total through the kernels that call it. Adding them here
            // too would count them twice.
            if (!m_module.functions[i].kernel)
                continue;
            for (const auto& [line, cycles] : f.lines)
                estimate.lineCycles[{0, line}] += cycles;
            // Several kernels in one source add up their cycles and parameters, while the
            // registers are the largest need of a single kernel.
            estimate.averageCycles += f.cost.average;
            estimate.worstCycles += f.cost.worst;
            estimate.hasBranches = estimate.hasBranches || f.branches;
            estimate.temporaryRegisters = std::max(estimate.temporaryRegisters, f.pressure);
            estimate.primaryAttributes += static_cast<int>(m_module.functions[i].arguments.size());
        }
        return estimate;
    }

private:
    // Blocks includes the header and the blocks of loops nested inside. Parent is an index into
    // the vector of loops, -1 for an outermost loop.
    struct Loop
    {
        int header = -1;
        std::set<int> blocks;
        int parent = -1;
    };

    long long InstrCost(const IrInstr& instr) const
    {
        return instr.costed ? OperationCost(m_model, instr.cls, instr.components) : 0;
    }

    // For a recursive call the slot is busy and is returned as it stands, still empty, so the
    // recursion adds no cycles and comes to an end.
    const FunctionEstimate& Evaluate(int index)
    {
        FunctionEstimate& slot = m_results[static_cast<size_t>(index)];
        if (slot.done || slot.busy)
            return slot;
        slot.busy = true;
        FunctionEstimate result = Compute(m_module.functions[static_cast<size_t>(index)]);
        result.done = true;
        // The result has busy unset, so storing it also clears the mark made above.
        m_results[static_cast<size_t>(index)] = std::move(result);
        return m_results[static_cast<size_t>(index)];
    }

    // Works in stages that build on each other: the graph, its loops, the cost of each block, then
    // the cost over the paths, and last the register pressure from the linear order of the
    // instructions.
    FunctionEstimate Compute(const IrFunction& function)
    {
        FunctionEstimate result;
        const int n = static_cast<int>(function.blocks.size());
        std::unordered_map<std::string, int> byLabel;
        for (int i = 0; i < n; ++i)
            byLabel[function.blocks[static_cast<size_t>(i)].label] = i;
        std::vector<std::vector<int>> succ(static_cast<size_t>(n)), pred(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
        {
            for (const std::string& label : function.blocks[static_cast<size_t>(i)].successors)
            {
                auto it = byLabel.find(label);
                if (it == byLabel.end())
                    continue;
                // The forward edges serve the search and the paths, the backward ones the
                // collection of loop bodies. They must be filled in pairs.
                succ[static_cast<size_t>(i)].push_back(it->second);
                pred[static_cast<size_t>(it->second)].push_back(i);
            }
        }

        // Back edges by depth-first search, then the natural loop of each header.
        std::vector<int> state(static_cast<size_t>(n), 0);
        // An edge to a block still on the search stack closes a loop. It is stored as the block
        // that jumps back, then the header. State is 0 for unseen, 1 for on the stack and 2 for
        // finished.
        std::vector<std::pair<int, int>> backEdges;
        std::vector<std::pair<int, size_t>> stack;
        if (n > 0)
        {
            stack.emplace_back(0, 0);
            state[0] = 1;
        }
        while (!stack.empty())
        {
            auto& [node, next] = stack.back();
            if (next < succ[static_cast<size_t>(node)].size())
            {
                // The counter is advanced before a block is pushed: node and next refer into the
                // stack, and emplace_back may move its elements.
                const int s = succ[static_cast<size_t>(node)][next++];
                if (state[static_cast<size_t>(s)] == 1)
                    backEdges.emplace_back(node, s);
                else if (state[static_cast<size_t>(s)] == 0)
                {
                    state[static_cast<size_t>(s)] = 1;
                    stack.emplace_back(s, 0);
                }
            }
            else
            {
                state[static_cast<size_t>(node)] = 2;
                stack.pop_back();
            }
        }
        std::map<int, Loop> loopsByHeader;
        for (const auto& [latch, header] : backEdges)
        {
            // Edges back to the same header, for instance from a continue statement, are merged
            // into one loop.
            Loop& loop = loopsByHeader[header];
            loop.header = header;
            // Inserting the header first is what stops the backward walk there. A block that jumps
            // to itself thus gives a loop of one block.
            loop.blocks.insert(header);
            std::vector<int> work{latch};
            while (!work.empty())
            {
                const int b = work.back();
                work.pop_back();
                if (!loop.blocks.insert(b).second)
                    continue;
                // With edges 1-2, 2-3 and 3-1 the walk starts at 3, goes on to 2, reaches the
                // header 1 and stops, giving {1, 2, 3}.
                for (int p : pred[static_cast<size_t>(b)])
                    work.push_back(p);
            }
        }
        std::vector<Loop> loops;
        for (auto& [header, loop] : loopsByHeader)
            loops.push_back(loop);
        for (size_t i = 0; i < loops.size(); ++i)
        {
            size_t best = 0;
            for (size_t j = 0; j < loops.size(); ++j)
            {
                // A parent must contain the header and be strictly larger. Following parents
                // therefore leads to ever larger loops and cannot go round in a circle, on which
                // the walk in nodeOf and the recursion of region depend.
                if (i == j || !loops[j].blocks.count(loops[i].header) ||
                    loops[j].blocks.size() <= loops[i].blocks.size())
                    continue;
                // Of several enclosing loops the smallest becomes the parent. Best has a meaning
                // only once a parent is set, hence the first test.
                if (loops[i].parent < 0 || loops[j].blocks.size() < best)
                {
                    loops[i].parent = static_cast<int>(j);
                    best = loops[j].blocks.size();
                }
            }
        }
        // Innermost loop and loop depth of every block.
        std::vector<int> innermost(static_cast<size_t>(n), -1);
        std::vector<int> depth(static_cast<size_t>(n), 0);
        for (int b = 0; b < n; ++b)
        {
            for (size_t l = 0; l < loops.size(); ++l)
            {
                if (!loops[l].blocks.count(b))
                    continue;
                // Counts all loops around the block, while innermost keeps the smallest of them.
                ++depth[static_cast<size_t>(b)];
                if (innermost[static_cast<size_t>(b)] < 0 ||
                    loops[l].blocks.size() <
                        loops[static_cast<size_t>(innermost[static_cast<size_t>(b)])].blocks.size())
                    innermost[static_cast<size_t>(b)] = static_cast<int>(l);
            }
        }

        // Per-line cycles, operations and image reads, with a loop's code counted per iteration.
        std::vector<Cost> blockCost(static_cast<size_t>(n));
        for (int b = 0; b < n; ++b)
        {
            long long weight = 1;
            // A block two loops deep counts the assumed trips squared. The cap applies after each
            // step, so deep nesting cannot make the weight grow without limit.
            for (int d = 0; d < depth[static_cast<size_t>(b)]; ++d)
                weight = std::min<long long>(weight * kAssumedLoopTrips, kMaxLoopTrips);
            const IrBlock& block = function.blocks[static_cast<size_t>(b)];
            if (block.conditional)
                result.branches = true;
            for (const IrInstr& instr : block.instrs)
            {
                if (!instr.callee.empty())
                {
                    auto it = m_index.find(instr.callee);
                    if (it != m_index.end())
                    {
                        const FunctionEstimate callee = Evaluate(it->second);
                        // Added without the weight, because region multiplies by the trips when it
                        // leaves a loop. The per-line cycles do not pass through region and so
                        // take the weight right here.
                        blockCost[static_cast<size_t>(b)].average += callee.cost.average;
                        blockCost[static_cast<size_t>(b)].worst += callee.cost.worst;
                        for (const auto& [line, cycles] : callee.lines)
                            result.lines[line] = SatAdd(result.lines[line], SatMul(cycles, weight));
                        result.branches = result.branches || callee.branches;
                    }
                    // The callee's instructions and image reads are left out, since Run adds them
                    // for the function they stand in.
                    continue;
                }
                const long long cost = InstrCost(instr);
                if (!instr.costed)
                    continue;
                blockCost[static_cast<size_t>(b)].average += static_cast<double>(cost);
                blockCost[static_cast<size_t>(b)].worst += cost;
                result.lines[instr.line] = SatAdd(result.lines[instr.line], SatMul(cost, weight));
                // Counts operations in the code and not executions, so a loop does not multiply
                // it.
                result.instructions += 1;
                if (instr.imageRead)
                    result.imageReads += 1;
            }
        }
        // A loop counts as branching even if none of its blocks has two targets.
        if (!loops.empty())
            result.branches = true;

        // A region is the function or one loop; the loops directly inside it are single nodes.
        std::function<Cost(int)> region = [&](int loopIndex) -> Cost {
            // A region is entered at one block: the entry for the whole function, index -1, or the
            // header of the loop.
            const int header = loopIndex < 0 ? 0 : loops[static_cast<size_t>(loopIndex)].header;
            auto inRegion = [&](int b) {
                return loopIndex < 0 || loops[static_cast<size_t>(loopIndex)].blocks.count(b) > 0;
            };
            // The node of a block inside this region: the block, or the child loop holding it.
            auto nodeOf = [&](int b) -> int {
                // Results are -1 for a block outside the region, the block's own number, or n plus
                // the loop index for a child loop. Numbers from n upwards cannot clash with
                // blocks.
                if (!inRegion(b))
                    return -1;
                int l = innermost[static_cast<size_t>(b)];
                if (l == loopIndex)
                    return b;
                // Climbs to the loop directly inside this region. With 6 blocks and loop 1 nested
                // in loop 0, a block of loop 1 becomes node 6 for the function and node 7 for loop
                // 0.
                while (l >= 0 && loops[static_cast<size_t>(l)].parent != loopIndex)
                    l = loops[static_cast<size_t>(l)].parent;
                return l < 0 ? b : n + l;
            };
            std::map<int, Cost> nodeCost;
            std::map<int, std::vector<int>> edges;
            for (int b = 0; b < n; ++b)
            {
                const int node = nodeOf(b);
                if (node < 0)
                    continue;
                if (node == b)
                {
                    nodeCost[node] = blockCost[static_cast<size_t>(b)];
                }
                else if (!nodeCost.count(node))
                {
                    // Computed at the first block of the child loop and reused for its others. The
                    // result is one iteration, which the next step multiplies by the assumed
                    // trips.
                    const Cost inner = region(node - n);
                    nodeCost[node] = {inner.average * kAssumedLoopTrips, SatMul(inner.worst, kAssumedLoopTrips)};
                }
                // The blocks of a child loop share one list, so the loop node collects the exits
                // of all its blocks.
                std::vector<int>& out = edges[node];
                for (int s : succ[static_cast<size_t>(b)])
                {
                    // Back to the header ends one iteration; leaving the region ends it too.
                    const int target = s == header && loopIndex >= 0 ? -1 : nodeOf(s);
                    // Edges between blocks of the same child loop vanish inside its node.
                    if (target == node)
                        continue;
                    // Targets of -1 are kept. They lead nowhere, but they count in the size of the
                    // list, so the share of executions that leaves here is not passed on to the
                    // other targets.
                    out.push_back(target);
                }
            }
            // Kahn's order over the region's nodes; what a cycle would hold back comes last.
            std::map<int, int> indegree;
            // Entries for nodes without incoming edges are created too.
            for (const auto& [node, cost] : nodeCost)
                indegree[node] = 0;
            for (const auto& [node, out] : edges)
                for (int t : out)
                    if (t >= 0)
                        ++indegree[t];
            std::vector<int> order;
            std::vector<int> ready{nodeOf(header)};
            std::set<int> placed;
            while (!ready.empty() || placed.size() < nodeCost.size())
            {
                if (ready.empty())
                {
                    // Happens when the remaining nodes wait for each other or cannot be reached
                    // from the header. Taking the lowest number left keeps the order repeatable
                    // and makes the loop end.
                    for (const auto& [node, cost] : nodeCost)
                        if (!placed.count(node))
                        {
                            ready.push_back(node);
                            break;
                        }
                }
                const int node = ready.back();
                ready.pop_back();
                // A node taken early in that way may become ready again when its last edge is
                // counted, and is then ignored.
                if (!placed.insert(node).second)
                    continue;
                order.push_back(node);
                for (int t : edges[node])
                    if (t >= 0 && --indegree[t] == 0)
                        ready.push_back(t);
            }
            std::map<int, double> probability;
            probability[nodeOf(header)] = 1.0;
            Cost total;
            for (int node : order)
            {
                // Final at this point, since predecessors come earlier in the order. A node that
                // nothing leads to has 0 and adds nothing.
                const double p = probability[node];
                total.average += p * nodeCost[node].average;
                const std::vector<int>& out = edges[node];
                for (int t : out)
                    if (t >= 0)
                        probability[t] += p / static_cast<double>(out.size());
            }
            std::map<int, long long> longest;
            std::map<int, size_t> position;
            for (size_t i = 0; i < order.size(); ++i)
                position[order[i]] = i;
            // Goes backwards, so that the longest path from each later node is known before it is
            // needed.
            for (auto it = order.rbegin(); it != order.rend(); ++it)
            {
                long long best = 0;
                // Edges against the order are left out. They occur where a cycle was broken up,
                // and following them would use values not computed yet.
                for (int t : edges[*it])
                    if (t >= 0 && position[t] > position[*it])
                        best = std::max(best, longest[t]);
                longest[*it] = SatAdd(nodeCost[*it].worst, best);
            }
            total.worst = order.empty() ? 0 : longest[nodeOf(header)];
            return total;
        };
        if (n > 0)
            result.cost = region(-1);

        // Registers: SSA values live from definition to last use, across a loop when they enter it.
        std::unordered_map<std::string, LiveRange> ranges;
        // Only arguments and defined values are registers; "%opencl.image2d_ro_t" is a type.
        std::set<std::string> values;
        for (const std::string& argument : function.arguments)
            if (!argument.empty())
            {
                // Arguments are live from position 0, before the first instruction at 1, and count
                // one register whatever their width.
                ranges[argument] = {0, 0, 1};
                values.insert(argument);
            }
        for (const IrBlock& block : function.blocks)
            for (const IrInstr& instr : block.instrs)
                if (!instr.def.empty())
                    values.insert(instr.def);
        int position = 1;
        // Positions of the first and last instruction of each block, both inclusive. An empty
        // block ends one before it starts.
        std::vector<std::pair<int, int>> blockSpan(static_cast<size_t>(n));
        for (int b = 0; b < n; ++b)
        {
            blockSpan[static_cast<size_t>(b)].first = position;
            for (const IrInstr& instr : function.blocks[static_cast<size_t>(b)].instrs)
            {
                for (const std::string& use : instr.uses)
                {
                    // Drops names that are no values, such as types, which would otherwise take up
                    // registers.
                    if (!values.count(use))
                        continue;
                    // A use can come before the definition in the text, as when a phi at a loop
                    // header takes a value from the loop's end. The range then starts at the use,
                    // and the definition sets the register count later.
                    auto it = ranges.find(use);
                    if (it != ranges.end())
                        it->second.last = std::max(it->second.last, position);
                    else
                        ranges[use] = {position, position, 1};
                }
                if (!instr.def.empty())
                {
                    LiveRange& range = ranges[instr.def];
                    // A register holds four components, rounded up: 1 to 4 take one, 5 take two
                    // and 16 take four.
                    range.registers =
                        instr.components / 4 + (instr.components % 4 != 0 ? 1 : 0); // no overflow at the top
                    if (range.first < 0 || range.first > position)
                        range.first = position;
                    range.last = std::max(range.last, position);
                }
                ++position;
            }
            blockSpan[static_cast<size_t>(b)].second = position - 1;
        }
        for (const Loop& loop : loops)
        {
            int start = position, end = 0;
            for (int b : loop.blocks)
            {
                start = std::min(start, blockSpan[static_cast<size_t>(b)].first);
                end = std::max(end, blockSpan[static_cast<size_t>(b)].second);
            }
            // A value made before the loop and used in it is needed again in the next iteration,
            // so it lives to the loop's end. With a loop at 5 to 9, a value from 2 last used at 6
            // is extended to 9; one last used at 4 is not.
            for (auto& [name, range] : ranges)
                if (range.first < start && range.last >= start)
                    range.last = std::max(range.last, end);
        }
        std::vector<LiveRange> list;
        for (const auto& [name, range] : ranges)
            list.push_back(range);
        result.pressure = PeakPressure(list);
        return result;
    }

    // Neither is owned; both belong to the caller.
    const Module& m_module;
    const GpuModel& m_model;
    std::unordered_map<std::string, int> m_index;
    // One slot per function, with the same index as in the module.
    std::vector<FunctionEstimate> m_results;
};

// The IR as clang wrote it, each located instruction followed by its source line.
std::string AnnotateIr(const std::string& ir, const Module& module)
{
    std::string out;
    for (const std::string& line : SplitLines(ir))
    {
        out += line;
        // Instruction lines are the indented ones; labels, definitions and metadata are copied as
        // they are. For a switch over several lines the note lands on the closing line, where the
        // reference stands.
        if (!line.empty() && line[0] == ' ')
        {
            const int dbg = MetadataRef(line, ", !dbg !");
            auto it = dbg >= 0 ? module.locations.find(dbg) : module.locations.end();
            if (it != module.locations.end())
                out += "  ; line " + std::to_string(it->second);
        }
        out += '\n';
    }
    return out;
}

// Gives "." for a bare file name and "/" for a file in the root, so the result is never empty and
// can be used as a folder directly.
std::string DirectoryOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

// Success is false from the start and becomes true in the last statement, so each early return
// counts as a failure and has set a message before it. The request must carry a model, which is
// dereferenced without a test.
void CompileOpenCL(const CompileRequest& request, CompileOutcome& outcome)
{
    outcome.success = false;
    // Systems may install clang under a name with its version alone, hence the list.
    const std::string clang =
        FindOnPath({"clang", "clang-19", "clang-18", "clang-17", "clang-16", "clang-15", "clang-14", "clang-13"});
    if (clang.empty())
    {
        outcome.diagnostics = "ERROR: OpenCL kernels are compiled with clang, which is not installed on this "
                              "machine (Debian package \"clang\").\n";
        return;
    }
    std::string source = request.source;
    std::string standard = "CL1.2";
    std::string error;
    if (!TakeStandardPragma(source, standard, error))
    {
        outcome.diagnostics = error;
        return;
    }
    if (!request.clStandard.empty())
        standard = request.clStandard;
    for (char& c : standard)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    // The kernel's folder, absolute: clang runs there, so that "name.h" is found next to the kernel
    // (a kernel read from standard input has its quoted headers looked up in the current folder).
    std::string folder = DirectoryOf(request.inputPath);
    char resolved[PATH_MAX];
    // If the path cannot be resolved, the folder stays as it was written.
    if (::realpath(folder.c_str(), resolved))
        folder = resolved;
    // clang runs in the kernel's folder, so the -I folders are made absolute against ours first.
    std::vector<std::string> includeFolders;
    for (const std::string& dir : request.includeFolders)
        includeFolders.push_back(AbsolutePath(dir));
    // Has to come before clang is started, since clang would open the headers itself. The folders
    // are passed in the order of the -I options below, and the two must stay in step.
    if (!CheckIncludes(source, folder, includeFolders, error))
    {
        outcome.diagnostics = error;
        return;
    }

    // The later stages depend on these options. The line tables supply the "!dbg" locations, -S
    // with -emit-llvm and "-o -" puts readable IR on standard output, and the options against
    // carets, colours and columns give the one-line messages that MapDiagnostics takes apart.
    std::vector<std::string> arguments = {"-x", "cl", "-cl-std=" + standard, "-target", "spir", "-O2",
                                          "-gline-tables-only", "-S", "-emit-llvm", "-o", "-", "-fno-caret-diagnostics",
                                          "-fno-color-diagnostics", "-fno-diagnostics-fixit-info", "-fno-show-column",
                                          request.noWarn ? "-w" : "-Wall",
                                          // Headers next to the kernel are found as if clang read the file itself.
                                          "-I" + folder};
    for (const std::string& dir : includeFolders)
        arguments.push_back("-I" + dir);
    // Makes clang read standard input, which is why its messages name the kernel "<stdin>".
    arguments.push_back("-");
    const ChildResult run = RunChild(clang, arguments, source, kClangTimeoutMs, folder);
    if (!run.started)
    {
        outcome.diagnostics = "ERROR: clang could not be run (" + run.failure + ").\n";
        return;
    }
    // Done before the result is judged, so messages written before a timeout or a crash are kept,
    // and warnings are shown after a success too.
    outcome.diagnostics = MapDiagnostics(run.errors, request.noWarn);
    if (run.timedOut)
    {
        outcome.diagnostics += "ERROR: clang did not finish within " + std::to_string(kClangTimeoutMs / 1000) +
                               " seconds and was stopped.\n";
        return;
    }
    if (!run.exited)
    {
        outcome.diagnostics += "ERROR: clang stopped unexpectedly.\n";
        return;
    }
    if (run.exitCode != 0 || run.output.empty())
    {
        // The general message is added only if clang gave no error of its own. It also covers an
        // exit code of 0 with no output.
        if (outcome.diagnostics.find("ERROR") == std::string::npos)
            outcome.diagnostics +=
                "ERROR: clang rejected the kernel (exit code " + std::to_string(run.exitCode) + ").\n";
        return;
    }
    const Module module = ParseModule(run.output);
    // The estimator refers to module and to the model for the length of this statement only; the
    // estimate it returns is a value of its own.
    outcome.estimate = CfgEstimator(module, *request.model).Run();
    if (request.disasm)
    {
        outcome.disassembly = "; " + std::string(request.model->displayName) +
                              " reference compiler, OpenCL C kernel (" + standard +
                              "), optimised LLVM IR from clang\n"
                              "; \"; line N\" after an instruction names the source line it was compiled from.\n" +
                              AnnotateIr(run.output, module);
    }
    outcome.success = true;
}

} // namespace refc
