// Compiles a 60-line and a 600-line GLSL ES fragment shader with the reference compiler (with
// the switches the editor passes) and with glslangValidator, as whole processes, and prints the
// best time of each over the repetitions and their ratio. Goal: the reference compiler costs at
// most 1.3 times glslangValidator. The shaders come as GLSL ES 100 (the editor's default type)
// and as GLSL ES 310; both are disassembled as the listing of operations.
//
// Then it compiles chains of function calls 3,000, 6,000 and 12,000 deep (every function calls the
// one before it, main calls the last) and compares them with "glslangValidator -l" (compile and
// link) on the same files. Goal: at most 1.2 times its time.
//
// Last, a 20,000-line shader (the generator above, GLSL ES 100 and desktop GLSL 330) against
// "glslangValidator -l", which also links, with the switches of the editor's background compile.
// Goal: at most 1.2 times its time.
//
//   bench_refcompiler [repetitions] [chain repetitions]
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <vector>

extern char** environ;

namespace
{

// A fragment shader of about the given number of lines: texture reads, arithmetic, a
// transcendental now and then and a branch every few blocks.
std::string MakeShader(int lines, bool es310, bool desktop = false)
{
    const std::string sample = es310 || desktop ? "texture" : "texture2D";
    std::string text = desktop ? "#version 330\nprecision mediump float;\nin vec2 vUV;\nout vec4 fragColor;\n"
                       : es310 ? "#version 310 es\nprecision mediump float;\nlayout(location = 0) in vec2 vUV;\n"
                                 "layout(location = 0) out vec4 fragColor;\n"
                               : "precision mediump float;\nvarying vec2 vUV;\n";
    text += "uniform sampler2D uTex;\nuniform vec4 uTint;\nuniform float uLimit;\nvoid main()\n{\n"
            "    vec4 acc = " +
            sample + "(uTex, vUV);\n";
    int line = es310 || desktop ? 10 : 8;
    int block = 0;
    while (line < lines - 2)
    {
        const std::string n = std::to_string(block);
        text += "    vec2 uv" + n + " = vUV * " + std::to_string(1 + block % 7) + ".0;\n";
        text += "    vec4 s" + n + " = " + sample + "(uTex, uv" + n + ");\n";
        text += "    acc = mix(acc, s" + n + " * uTint, 0.5);\n";
        text += "    acc.x += sin(acc.y * " + std::to_string(block % 5 + 1) + ".0);\n";
        line += 4;
        if (block % 4 == 3 && line < lines - 5)
        {
            text += "    if (acc.z > uLimit) {\n        acc = sqrt(abs(acc));\n    }\n";
            line += 3;
        }
        ++block;
    }
    text += es310 || desktop ? "    fragColor = acc;\n}\n" : "    gl_FragColor = acc;\n}\n";
    return text;
}

// A GLSL ES fragment shader whose main calls f<depth-1>, which calls f<depth-2>, ... down to f0.
std::string MakeCallChain(int depth)
{
    std::string text = "precision mediump float;\nvarying vec2 vUV;\n";
    text += "float f0(float x) { return x * 0.5 + 1.0; }\n";
    for (int i = 1; i < depth; ++i)
        text += "float f" + std::to_string(i) + "(float x) { return f" + std::to_string(i - 1) + "(x) * 0.5 + 1.0; }\n";
    text += "void main() { gl_FragColor = vec4(f" + std::to_string(depth - 1) + "(vUV.x)); }\n";
    return text;
}

bool WriteFile(const std::string& path, const std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "w");
    const bool written = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool closed = file && std::fclose(file) == 0;
    if (!(written && closed))
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return written && closed;
}

double RunOnce(const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const std::string& arg : command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
    {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    // A run that fails early would make the comparison meaningless.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        std::fprintf(stderr, "%s did not compile the shader (status %d)\n", argv[0], status);
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The best of the repetitions: other load on the machine only ever adds time.
double Best(const std::vector<std::string>& command, int repetitions)
{
    RunOnce(command); // warm the page cache
    double best = 1e300;
    for (int i = 0; i < repetitions; ++i)
        best = std::min(best, RunOnce(command));
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    char folder[] = "/tmp/bench_refcompiler_XXXXXX";
    if (!mkdtemp(folder))
    {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir = folder;
    bool withinGoal = true;
    std::printf("%-16s %14s %20s %8s\n", "shader", "reference ms", "glslangValidator ms", "ratio");
    for (bool es310 : {false, true})
    {
        for (int lines : {60, 600})
        {
            const std::string name = std::to_string(lines) + (es310 ? " lines ES 310" : " lines ES 100");
            const std::string path = dir + "/shader" + std::to_string(lines) + (es310 ? "_310" : "_100") + ".frag";
            const std::string text = MakeShader(lines, es310);
            if (!WriteFile(path, text))
                return 1;
            const std::string base = dir + "/out";
            const double ours =
                Best({ORV_REFCOMPILER_PATH, path, base, "-f", "-profile", "-perfsim", "-disasm"}, repetitions);
            const std::vector<std::string> reference = {"glslangValidator", "-S", "frag", path};
            const double theirs = Best(reference, repetitions);
            const double ratio = ours / theirs;
            withinGoal = withinGoal && ratio <= 1.3;
            std::printf("%-16s %14.2f %20.2f %8.2f\n", name.c_str(), ours, theirs, ratio);
            unlink(path.c_str());
            unlink((base + ".prof").c_str());
            unlink((base + ".disasm").c_str());
            unlink((base + ".spv").c_str());
        }
    }
    const double banner = Best({ORV_REFCOMPILER_PATH}, repetitions);
    std::printf("banner run %14.2f ms\n", banner);
    std::printf("goal (ratio <= 1.3): %s\n", withinGoal ? "met" : "NOT met");

    // Deep call chains: the estimate and the link checks must stay linear in the depth.
    const int chainRepetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    bool chainsWithinGoal = true;
    std::printf("\n%-16s %14s %20s %8s\n", "call chain", "reference ms", "glslangValidator -l ms", "ratio");
    for (int depth : {3000, 6000, 12000})
    {
        const std::string path = dir + "/chain" + std::to_string(depth) + ".frag";
        if (!WriteFile(path, MakeCallChain(depth)))
            return 1;
        const std::string base = dir + "/out";
        const double ours =
            Best({ORV_REFCOMPILER_PATH, path, base, "-f", "-profile", "-perfsim", "-disasm"}, chainRepetitions);
        const double theirs = Best({"glslangValidator", "-l", "-S", "frag", path}, chainRepetitions);
        const double ratio = ours / theirs;
        chainsWithinGoal = chainsWithinGoal && ratio <= 1.2;
        std::printf("%-16s %14.2f %20.2f %8.2f\n", ("depth " + std::to_string(depth)).c_str(), ours, theirs, ratio);
        unlink(path.c_str());
        unlink((base + ".prof").c_str());
        unlink((base + ".disasm").c_str());
    }
    std::printf("goal for call chains (ratio <= 1.2): %s\n", chainsWithinGoal ? "met" : "NOT met");

    // A big file with the background compile's switches against compile and link.
    bool bigWithinGoal = true;
    std::printf("\n%-20s %14s %22s %8s\n", "20,000-line shader", "reference ms", "glslangValidator -l ms", "ratio");
    for (bool desktop : {false, true})
    {
        const std::string path = dir + (desktop ? "/big330.frag" : "/big100.frag");
        if (!WriteFile(path, MakeShader(20000, false, desktop)))
            return 1;
        const std::string base = dir + "/out";
        const double ours =
            Best({ORV_REFCOMPILER_PATH, path, base, "-f", "-profile", "-perfsim", "-disasm"}, chainRepetitions);
        const double theirs = Best({"glslangValidator", "-l", "-S", "frag", path}, chainRepetitions);
        const double ratio = ours / theirs;
        bigWithinGoal = bigWithinGoal && ratio <= 1.2;
        std::printf("%-20s %14.2f %22.2f %8.2f\n", desktop ? "GLSL 330" : "GLSL ES 100", ours, theirs, ratio);
        unlink(path.c_str());
        unlink((base + ".prof").c_str());
        unlink((base + ".disasm").c_str());
    }
    std::printf("goal for 20,000 lines (ratio <= 1.2): %s\n", bigWithinGoal ? "met" : "NOT met");
    rmdir(folder);
    return 0;
}
