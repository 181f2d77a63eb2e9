// Compiles a 60-line and a 600-line GLSL ES fragment shader with the reference compiler (with
// the switches the editor passes) and with glslangValidator, as whole processes, and prints the
// mean time of each and their ratio. Goal: the reference compiler costs at most 1.3 times
// glslangValidator.
//
//   bench_refcompiler [repetitions]
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <vector>

extern char **environ;

namespace {

// A fragment shader of about the given number of lines: texture reads, arithmetic, a
// transcendental now and then and a branch every few blocks.
std::string MakeShader(int lines)
{
    std::string text = "precision mediump float;\nvarying vec2 vUV;\nuniform sampler2D uTex;\n"
                       "uniform vec4 uTint;\nuniform float uLimit;\nvoid main()\n{\n"
                       "    vec4 acc = texture2D(uTex, vUV);\n";
    int line = 8;
    int block = 0;
    while (line < lines - 2) {
        const std::string n = std::to_string(block);
        text += "    vec2 uv" + n + " = vUV * " + std::to_string(1 + block % 7) + ".0;\n";
        text += "    vec4 s" + n + " = texture2D(uTex, uv" + n + ");\n";
        text += "    acc = mix(acc, s" + n + " * uTint, 0.5);\n";
        text += "    acc.x += sin(acc.y * " + std::to_string(block % 5 + 1) + ".0);\n";
        line += 4;
        if (block % 4 == 3 && line < lines - 5) {
            text += "    if (acc.z > uLimit) {\n        acc = sqrt(abs(acc));\n    }\n";
            line += 3;
        }
        ++block;
    }
    text += "    gl_FragColor = acc;\n}\n";
    return text;
}

double RunOnce(const std::vector<std::string> &command)
{
    std::vector<char *> argv;
    for (const std::string &arg : command)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    // A run that fails early would make the comparison meaningless.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s did not compile the shader (status %d)\n", argv[0], status);
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Mean(const std::vector<std::string> &command, int repetitions)
{
    RunOnce(command); // warm the page cache
    double total = 0;
    for (int i = 0; i < repetitions; ++i)
        total += RunOnce(command);
    return total / repetitions;
}

} // namespace

int main(int argc, char **argv)
{
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    char folder[] = "/tmp/bench_refcompiler_XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir = folder;
    bool withinGoal = true;
    std::printf("%-10s %14s %18s %8s\n", "shader", "reference ms", "glslangValidator ms", "ratio");
    for (int lines : {60, 600}) {
        const std::string path = dir + "/shader" + std::to_string(lines) + ".frag";
        const std::string text = MakeShader(lines);
        FILE *file = std::fopen(path.c_str(), "w");
        if (!file || std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fclose(file) != 0) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        const std::string base = dir + "/out" + std::to_string(lines);
        const double ours = Mean({ORV_REFCOMPILER_PATH, path, base, "-f", "-profile", "-perfsim", "-disasm"},
                                 repetitions);
        const double reference = Mean({"glslangValidator", "-S", "frag", path}, repetitions);
        const double ratio = ours / reference;
        withinGoal = withinGoal && ratio <= 1.3;
        std::printf("%-10s %14.2f %18.2f %8.2f\n", (std::to_string(lines) + " lines").c_str(), ours, reference,
                    ratio);
        unlink(path.c_str());
        unlink((base + ".prof").c_str());
        unlink((base + ".disasm").c_str());
    }
    const double banner = Mean({ORV_REFCOMPILER_PATH}, repetitions);
    std::printf("banner run %14.2f ms\n", banner);
    std::printf("goal (ratio <= 1.3): %s\n", withinGoal ? "met" : "NOT met");
    rmdir(folder);
    return 0;
}
