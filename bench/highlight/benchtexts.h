/*
 * Turns constant tables of source lines into documents of a chosen length. A benchmark hands one
 * table to MakeDocument, which walks it from top to bottom again and again, writes the number of
 * the round over the %1 markers and joins the lines with line feeds. The tables close their own
 * block comments, so a complete round leaves no comment open for the next. Nothing is kept between
 * calls: the same table and length give the same text, so different highlighters can be timed on
 * equal input.
 */
#pragma once
// Generated shader texts for the highlighting benchmarks: blocks of realistic code repeated, with
// the block number woven into names so that no two blocks are alike.

#include <QString>
#include <QStringList>
#include <cstddef>

namespace BenchTexts
{
// Has 20 lines, so 20000 lines are exactly the blocks 0 to 999. The block comment runs over two
// lines, so a highlighter must carry its state from one line to the next.
inline const char* const FragmentBlock[] = {
    "// Lighting block %1",
    "uniform sampler2D uTexture%1;",
    "uniform mediump vec3 uLight%1;",
    "varying highp vec2 vUV%1;",
    "",
    "/* Blinn-Phong term with a fixed exponent,",
    "   tuned by hand for block %1. */",
    "float specular%1(vec3 n, vec3 l, vec3 v)",
    "{",
    "    vec3 h = normalize(l + v);",
    "    return pow(max(dot(n, h), 0.0), 32.0);",
    "}",
    "",
    "vec4 shade%1(vec2 uv)",
    "{",
    "    vec4 base = texture2D(uTexture%1, uv * 2.0 + vec2(0.5, .25));",
    "    float d = clamp(dot(normalize(vec3(uv, 1.0)), uLight%1), 0.0, 1.0);",
    "    if (base.a < 0.5) discard; // alpha test",
    "    return vec4(base.rgb * d + specular%1(vec3(0.0, 0.0, 1.0), uLight%1, vec3(0.0)), base.a);",
    "}",
};

// Has 19 lines, so 20000 lines are 1052 whole blocks (19988 lines) and the first 12 lines of
// another, which stops at the opening brace of the for loop.
inline const char* const KernelBlock[] = {
    "// Reduction block %1",
    "#define GROUP%1 64",
    "__kernel __attribute__((reqd_work_group_size(GROUP%1, 1, 1)))",
    "void reduce%1(__global const float4* input, __global float* output, __local float* scratch)",
    "{",
    "    size_t gid = get_global_id(0);",
    "    size_t lid = get_local_id(0);",
    "    float4 v = input[gid] * (float4)(0.5f, 1.0f, 2.0f, 4.0f);",
    "    scratch[lid] = v.x + v.y + v.z + v.w; /* horizontal sum */",
    "    barrier(CLK_LOCAL_MEM_FENCE);",
    "    for (uint s = get_local_size(0) / 2; s > 0; s >>= 1)",
    "    {",
    "        if (lid < s)",
    "            scratch[lid] += scratch[lid + s];",
    "        barrier(CLK_LOCAL_MEM_FENCE);",
    "    }",
    "    if (lid == 0) output[get_group_id(0)] = native_sqrt(fabs(scratch[0]));",
    "}",
    "",
};

// Switches between effect tags and shader code inside each block. The two-line comment stands
// within GLSL_CODE, because outside the code sections a comment ends with its line.
inline const char* const EffectBlock[] = {
    "[TEXTURE]",
    "    NAME = Colour%1",
    "    PATH = colour%1.png",
    "    FILTER = LINEAR WRAP = CLAMP",
    "[/TEXTURE]",
    "[FRAGMENTSHADER]",
    "    NAME = Shade%1",
    "    UNIFORM = uTexture TEXTURE0",
    "    [GLSL_CODE]",
    "        precision mediump float;",
    "        uniform sampler2D uTexture; /* the scene",
    "           rendered before */",
    "        varying vec2 vUV;",
    "        void main() { gl_FragColor = max(texture2D(uTexture, vUV) - 0.8, 0.0); }",
    "    [/GLSL_CODE]",
    "[/FRAGMENTSHADER]",
    "[TARGET]",
    "    TARGET = COLOR0 Colour%1",
    "[/TARGET]",
    "",
};

// The array is taken by reference so that N, its number of lines, is deduced; a plain pointer
// would lose it. The result has exactly iLines lines, or is empty when iLines is zero or less.
template <size_t N>
inline QString MakeDocument(const char* const (&Block)[N], int iLines)
{
    QStringList Lines;
    // Both loops test the size: the outer one starts another block while lines are lacking, the
    // inner one cuts the last block short once the count is reached.
    for (int iBlock = 0; Lines.size() < iLines; ++iBlock)
        for (size_t i = 0; i < N && Lines.size() < iLines; ++i)
        {
            // Reads each byte as one character, so the tables have to stay within Latin-1; UTF-8
            // sequences would come out as several characters.
            QString Line = QString::fromLatin1(Block[i]);
            // QString::arg warns when a text has no marker, hence the test. It replaces all the %1
            // in the line at once, so a call and the uniform it uses get the same number. A digit
            // right after %1 would be read as part of the marker, as in %12.
            if (Line.contains(QLatin1String("%1")))
                Line = Line.arg(iBlock);
            Lines.append(Line);
        }
    // Line feeds go only between lines, so 100 lines hold 99 of them and splitting at the feeds
    // gives 100 again.
    return Lines.join(QLatin1Char('\n'));
}

// Library code: noise, colour conversion and lighting helpers, with long functions, nested blocks,
// a documentation comment, conditional compilation and a mix of built-ins.
inline const char* const LibraryBlock[] = {
    "/**",
    " * Gradient noise and shading helpers, part %1.",
    " * Every function is pure; callers pass the time and the light in uniforms.",
    " */",
    "#ifdef GL_FRAGMENT_PRECISION_HIGH",
    "precision highp float;",
    "#else",
    "precision mediump float;",
    "#endif",
    "#define OCTAVES_%1 5",
    "const float kLacunarity%1 = 2.0431;",
    "",
    "vec3 permute%1(vec3 x) { return mod(((x * 34.0) + 1.0) * x, 289.0); }",
    "",
    "float snoise%1(vec2 v)",
    "{",
    "    const vec4 C = vec4(0.211324865405187, 0.366025403784439, -0.577350269189626, 0.024390243902439);",
    "    vec2 i = floor(v + dot(v, C.yy));",
    "    vec2 x0 = v - i + dot(i, C.xx);",
    "    vec2 i1 = (x0.x > x0.y) ? vec2(1.0, 0.0) : vec2(0.0, 1.0);",
    "    vec4 x12 = x0.xyxy + C.xxzz;",
    "    x12.xy -= i1;",
    "    i = mod(i, 289.0); // avoid truncation effects in permutation",
    "    vec3 p = permute%1(permute%1(i.y + vec3(0.0, i1.y, 1.0)) + i.x + vec3(0.0, i1.x, 1.0));",
    "    vec3 m = max(0.5 - vec3(dot(x0, x0), dot(x12.xy, x12.xy), dot(x12.zw, x12.zw)), 0.0);",
    "    m = m * m;",
    "    m = m * m;",
    "    vec3 x = 2.0 * fract(p * C.www) - 1.0;",
    "    vec3 h = abs(x) - 0.5;",
    "    vec3 a0 = x - floor(x + 0.5);",
    "    m *= 1.79284291400159 - 0.85373472095314 * (a0 * a0 + h * h);",
    "    vec3 g;",
    "    g.x = a0.x * x0.x + h.x * x0.y;",
    "    g.yz = a0.yz * x12.xz + h.yz * x12.yw;",
    "    return 130.0 * dot(m, g);",
    "}",
    "",
    "float fbm%1(vec2 uv, float t)",
    "{",
    "    float sum = 0.0, amplitude = 0.5;",
    "    for (int octave = 0; octave < OCTAVES_%1; ++octave)",
    "    {",
    "        sum += amplitude * snoise%1(uv + vec2(t * 0.1, -t * 0.07));",
    "        uv *= kLacunarity%1;",
    "        amplitude *= 0.5;",
    "    }",
    "    return sum;",
    "}",
    "",
    "vec3 hsv2rgb%1(vec3 c)",
    "{",
    "    vec4 K = vec4(1.0, 2.0 / 3.0, 1.0 / 3.0, 3.0);",
    "    vec3 p = abs(fract(c.xxx + K.xyz) * 6.0 - K.www);",
    "    return c.z * mix(K.xxx, clamp(p - K.xxx, 0.0, 1.0), c.y);",
    "}",
    "",
};
} // namespace BenchTexts
