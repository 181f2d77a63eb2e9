// Parses a generated 4,900-line effect file (40 shaders, 20 textures, 10 effects) repeatedly and
// prints the time per parse. A second figure covers the densest render-pass graph that fits in the
// line limit: 990 targets all rendered and all read by one effect, about a million dependencies.
// Usage: bench_effect_parser [repetitions]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "effect/orvtoefparser.h"

namespace
{
// Has to exceed the lines that are not shader code, 571 with the counts below. Otherwise the
// shaders get no code, and padding can only add lines, not remove them.
constexpr int TargetLines = 4900;
// Half are vertex and half fragment shaders, so the number must be even; an odd one would lose a
// shader in the divisions by two.
constexpr int ShaderCount = 40;
// Effect 9 binds tex9 and tex10, so at least 11 are needed for each name to exist.
constexpr int FileTextureCount = 15;
constexpr int RenderTargetCount = 5;
// Effect e names shader pair 2e. With 20 shaders of each kind ten effects are the limit: the last
// takes VS18 and FS18.
constexpr int EffectCount = 10;

// Counts line feeds, so a last line without one is left out; main adds 1 for it when printing.
int CountLines(const std::string& Text)
{
    return static_cast<int>(std::count(Text.begin(), Text.end(), '\n'));
}

// Puts six lines around the code: tag, name, code marker, closing marker, closing tag and a blank.
// MakeEffectFile reserves the same six per shader, so the two must change together.
std::string ShaderBlock(bool bVertex, int iIndex, int iCodeLines)
{
    const char* pTag = bVertex ? "VERTEXSHADER" : "FRAGMENTSHADER";
    std::string Out = std::string("[") + pTag + "]\n\tNAME\t" + (bVertex ? "VS" : "FS") + std::to_string(iIndex) +
                      "\n\t[GLSL_CODE]\n";
    for (int i = 0; i < iCodeLines; ++i)
        Out += "\t\tmediump vec4  value" + std::to_string(i) + " = texture2D(sTexture0, vTexCoord) * " +
               std::to_string(i) + ".0;\t// sample " + std::to_string(i) + "\n";
    Out += "\t[/GLSL_CODE]\n[/" + std::string(pTag) + "]\n\n";
    return Out;
}

// Head and Tail are built first because their line counts decide how much code each shader gets.
std::string MakeEffectFile()
{
    std::string Head =
        "[HEADER]\n\tVERSION\t01.00.00.00\n\tDESCRIPTION\tGenerated benchmark effect\n\tCOPYRIGHT\tQuennel\n[/HEADER]\n\n";
    for (int t = 0; t < FileTextureCount; ++t)
        Head += "[TEXTURE]\n\tNAME\ttex" + std::to_string(t) + "\n\tPATH\t\"textures/texture " + std::to_string(t) +
                ".pvr\"\n\tFILTER\tLINEAR-LINEAR-NONE\n\tWRAP\tCLAMP-CLAMP\n\tRESOLUTION\t256 256\n[/TEXTURE]\n\n";
    for (int t = 0; t < RenderTargetCount; ++t)
        Head += "[TARGET]\n\tNAME\trt" + std::to_string(t) + "\n\tSURFACETYPE\t" + (t % 2 ? "DEPTH16" : "RGBA8888") +
                "\n\tRESOLUTION\t512 512\n[/TARGET]\n\n";

    std::string Tail;
    for (int e = 0; e < EffectCount; ++e)
    {
        // Steps by two, so the odd-numbered shaders are in the file without an effect that names
        // them.
        const int iShader = e * 2;
        // Effects 1 to 5 read the target rendered by the effect before them: effect 0 renders rt0,
        // effect 1 reads rt0 and renders rt1, and so on to effect 5, which reads rt4 and renders
        // none. The others take a file texture, such as tex1 for effect 0 and tex7 for effect 6.
        Tail +=
            "[EFFECT]\n\tNAME\tEffect" + std::to_string(e) + "\n\t[ANNOTATION]\n\t\tGenerated effect " +
            std::to_string(e) + "\n\t[/ANNOTATION]\n\tVERTEXSHADER\tVS" + std::to_string(iShader) +
            "\n\tFRAGMENTSHADER\tFS" + std::to_string(iShader) +
            "\n\tATTRIBUTE\tinVertex\tPOSITION\n\tATTRIBUTE\tinTexCoord\tUV\n\tUNIFORM\tmvp\tWORLDVIEWPROJECTION\n"
            "\tUNIFORM\tvTint\tTINT\tvec4(1.0, 0.5, 0.25, 1.0)\n\tUNIFORM\tsTexture0\tTEXTURE0\n\tUNIFORM\tsTexture1\tTEXTURE1\n"
            "\tTEXTURE 0 tex" +
            std::to_string(e) + "\n\tTEXTURE 1 " +
            (e > 0 && e <= RenderTargetCount ? "rt" + std::to_string(e - 1) : "tex" + std::to_string(e + 1)) + "\n";
        // Follows the parity used for SURFACETYPE above, so the DEPTH16 targets are bound as DEPTH
        // and the RGBA8888 ones as COLOR.
        if (e < RenderTargetCount)
            Tail += std::string("\tTARGET\t") + (e % 2 ? "DEPTH" : "COLOR") + "\trt" + std::to_string(e) + "\n";
        Tail += "[/EFFECT]\n\n";
    }

    // Share the remaining lines among the shaders' code, then pad to the exact line count.
    const int iFixed = CountLines(Head) + CountLines(Tail) + ShaderCount * 6;
    // Head has 156 lines, Tail 175 and the shader frames 240, together 571. (4900 - 571) / 40
    // rounds down to 108, which leaves 9 lines: eight of padding and the closing comment.
    const int iCodeLines = (TargetLines - iFixed) / ShaderCount;
    std::string Text = Head;
    for (int s = 0; s < ShaderCount / 2; ++s)
        Text += ShaderBlock(true, s, iCodeLines);
    for (int s = 0; s < ShaderCount / 2; ++s)
        Text += ShaderBlock(false, s, iCodeLines);
    Text += Tail;
    while (CountLines(Text) < TargetLines - 1)
        Text += "// padding\n";
    Text += "// end"; // the last line has no line feed, so the file has exactly TargetLines lines
    return Text;
}
// A target costs five lines: three to declare it, one to render it and one to read it. With 16
// more for the effect's own lines and the two shaders that makes 5 * 990 + 16 = 4966 lines, and
// 990 * 990 = 980,100 pairs of a written and a read target.
std::string MakeDenseGraphFile()
{
    constexpr int Passes = 990;
    std::string Text;
    for (int i = 0; i < Passes; ++i)
        Text += "[TARGET]\nNAME t" + std::to_string(i) + "\n[/TARGET]\n";
    Text += "[EFFECT]\nNAME e\nVERTEXSHADER v\nFRAGMENTSHADER f\nUNIFORM s TEXTURE0\n";
    for (int i = 0; i < Passes; ++i)
        Text += "TARGET COLOR t" + std::to_string(i) + "\n";
    for (int i = 0; i < Passes; ++i)
        Text += "TEXTURE 0 t" + std::to_string(i) + "\n";
    Text += "[/EFFECT]\n[VERTEXSHADER]\nNAME v\n[GLSL_CODE]\n[/GLSL_CODE]\n[/VERTEXSHADER]\n"
            "[FRAGMENTSHADER]\nNAME f\n[GLSL_CODE]\n[/GLSL_CODE]\n[/FRAGMENTSHADER]";
    return Text;
}

// Parses Text once with Parser and adds its milliseconds to Times; false (with the
// parser's message on stderr) when the text does not parse.
bool TimedParse(CORVTOEFParser& Parser, const std::string& Text, std::vector<double>& Times)
{
    CORVTString Error;
    const auto Start = std::chrono::steady_clock::now();
    // Only this call lies between the clock reads. Both callers create the parser before and
    // destroy it after, so neither is timed.
    const int iResult = Parser.ParseFromText(Text.c_str(), Error);
    const auto End = std::chrono::steady_clock::now();
    if (iResult != 0)
    {
        std::fprintf(stderr, "parse failed: %s", Error.c_str());
        return false;
    }
    Times.push_back(std::chrono::duration<double, std::milli>(End - Start).count());
    return true;
}

// Median milliseconds per parse; -1 when the text does not parse.
double MedianParseTime(const std::string& Text, int iRepetitions)
{
    std::vector<double> Times;
    for (int r = 0; r < iRepetitions; ++r)
    {
        CORVTOEFParser Parser;
        if (!TimedParse(Parser, Text, Times))
            return -1.0;
    }
    std::sort(Times.begin(), Times.end());
    // For an even number of runs this is the upper of the two middle values: 10 runs give index 5,
    // the sixth smallest. The list must not be empty, so iRepetitions has to be at least 1.
    return Times[Times.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    // An argument that is not a number becomes 0 in atoi and is raised to 1, so Times has an entry
    // to read below.
    const int iRepetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const std::string Text = MakeEffectFile();

    std::vector<double> Times;
    Times.reserve(static_cast<size_t>(iRepetitions));
    uint32_t uiShaders = 0, uiTextures = 0, uiEffects = 0, uiPasses = 0;
    for (int r = 0; r < iRepetitions; ++r)
    {
        CORVTOEFParser Parser;
        if (!TimedParse(Parser, Text, Times))
            return 1;
        // Copied out because the parser ends with this round; the text is the same in each, so the
        // last counts serve for the report.
        uiShaders = Parser.GetVertexShaderCount() + Parser.GetFragmentShaderCount();
        uiTextures = Parser.GetTextureCount();
        uiEffects = Parser.GetEffectCount();
        uiPasses = Parser.GetRenderPassCount();
    }
    std::sort(Times.begin(), Times.end());
    const double fMedian = Times[Times.size() / 2];
    std::printf("effect file: %d lines, %zu bytes, %u shaders, %u textures, %u effects, %u render passes\n",
                CountLines(Text) + 1, Text.size(), uiShaders, uiTextures, uiEffects, uiPasses);
    std::printf("parse time over %d runs: min %.3f ms, median %.3f ms, max %.3f ms (%.0f lines/s at the median)\n",
                iRepetitions, Times.front(), fMedian, Times.back(), (CountLines(Text) + 1) / (fMedian / 1000.0));

    const std::string Dense = MakeDenseGraphFile();
    // 200 repetitions give 10 runs here; fewer than 20 would divide to 0 without the max.
    const double fDense = MedianParseTime(Dense, std::max(1, iRepetitions / 20));
    if (fDense < 0)
        return 1;
    std::printf("dense render-pass graph (%d lines, 990 passes): median %.3f ms per parse\n", CountLines(Dense) + 1,
                fDense);
    return 0;
}
