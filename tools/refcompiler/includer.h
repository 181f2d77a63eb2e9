// Resolves the #include directives of a GLSL source for glslang: "file" in the including file's
// folder and then in the -I folders, <file> in the -I folders only. Refuses cycles, nesting
// deeper than kMaxIncludeDepth and anything that is not a regular file, with a message that
// glslang reports on the line of the directive.
#pragma once

#include <glslang/Public/ShaderLang.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace refc
{

constexpr size_t kMaxIncludeDepth = 64;

class GlslIncluder : public glslang::TShader::Includer
{
public:
    // mainPath is the input file as given; folders are the -I folders in search order.
    GlslIncluder(const std::string& mainPath, const std::vector<std::string>& folders);
    ~GlslIncluder() override;

    IncludeResult* includeLocal(const char* headerName, const char* includerName, size_t inclusionDepth) override;
    IncludeResult* includeSystem(const char* headerName, const char* includerName, size_t inclusionDepth) override;
    void releaseInclude(IncludeResult* result) override;

    // Every distinct (name as written, absolute path) pair read, in the order of first inclusion.
    const std::vector<std::pair<std::string, std::string>>& Included() const { return m_included; }

    // The text of the first file read under a written name, empty when there is none.
    const std::string& TextOf(const std::string& written) const;

    // The console lines that list the included files ("Included file: NAME => PATH").
    std::string IncludedListing() const;

private:
    struct OpenFile
    {
        std::string written;
        std::string resolved;
        std::string folder;
    };
    struct Result;

    IncludeResult* Include(const std::string& name, bool quoted, size_t depth);
    IncludeResult* Failure(const std::string& message);

    std::vector<std::string> m_folders; // absolute
    std::vector<OpenFile> m_stack;      // the main file at the bottom, then the files being read
    std::vector<std::pair<std::string, std::string>> m_included;
    std::set<std::pair<std::string, std::string>> m_listed;
    std::map<std::string, std::string> m_texts;  // name shown -> text
    std::map<std::string, std::string> m_owners; // written name -> the file it stands for
    std::string m_localTried; // name whose quoted search failed, so the system search repeats its error
    std::string m_localError;
};

// The absolute form of a path, against the working folder; symbolic links are resolved when the
// path exists.
std::string AbsolutePath(const std::string& path);

} // namespace refc
