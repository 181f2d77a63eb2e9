#pragma once
// Shared by the fuzz target and the replay of its findings in the test run.
//
// OEFMemoryFiles serves the files named in an effect file from memory: names beginning with
// "missing" do not exist, names beginning with "empty" are empty files, and any other name holds
// its own text followed by a line feed.
//
// OEFParseProblem checks what callers of the parser rely on after any input: a failure carries a
// message that ends in a line feed, and a success leaves a complete set of records behind.

#include <cstdint>
#include <cstring>

#include "effect/orvtoefparser.h"

namespace OEFMemoryFiles
{
inline uint8_t* Load(const char* pFileName, uint32_t& uiSize, void*& pHandle)
{
    pHandle = nullptr;
    uiSize = 0;
    if (std::strncmp(pFileName, "missing", 7) == 0)
        return nullptr;
    if (std::strncmp(pFileName, "empty", 5) == 0)
        return new uint8_t[1];
    const size_t uiLength = std::strlen(pFileName);
    uint8_t* pData = new uint8_t[uiLength + 1];
    std::memcpy(pData, pFileName, uiLength);
    pData[uiLength] = '\n';
    uiSize = static_cast<uint32_t>(uiLength + 1);
    return pData;
}

inline void Release(uint8_t* pData, void*)
{
    delete[] pData;
}
} // namespace OEFMemoryFiles

// Null when the outcome is sound, else what is wrong with it.
inline const char* OEFParseProblem(const CORVTOEFParser& Parser, int iResult, const CORVTString& Error)
{
    if (iResult != 0)
    {
        if (iResult != 1)
            return "result is neither 0 nor 1";
        if (Error.empty())
            return "failure without a message";
        if (Error[Error.size() - 1] != '\n')
            return "message does not end with a line feed";
        return nullptr;
    }
    if (!Error.empty())
        return "success with a message";
    if (Parser.GetEffectCount() == 0 || Parser.GetVertexShaderCount() == 0 || Parser.GetFragmentShaderCount() == 0)
        return "success without an effect and both kinds of shader";
    for (uint32_t i = 0; i < Parser.GetVertexShaderCount(); ++i)
        if (Parser.GetVertexShader(i).Name.empty())
            return "vertex shader without a name";
    for (uint32_t i = 0; i < Parser.GetFragmentShaderCount(); ++i)
        if (Parser.GetFragmentShader(i).Name.empty())
            return "fragment shader without a name";
    for (uint32_t e = 0; e < Parser.GetEffectCount(); ++e)
    {
        const SORVTOEFParserEffect& Effect = Parser.GetEffect(e);
        if (Effect.Name.empty() || Effect.VertexShaderName.empty() || Effect.FragmentShaderName.empty())
            return "effect without a name or a shader";
    }
    if (Parser.GetRenderPassGraph().GetNodeCount() != Parser.GetRenderPassCount())
        return "render passes and graph nodes differ in number";
    for (uint32_t i = 0; i < Parser.GetRenderPassCount(); ++i)
    {
        const SORVTOEFRenderPass& Pass = Parser.GetRenderPass(i);
        if (!Pass.Texture)
            return "render pass without a texture";
        if (Pass.Effect &&
            (Pass.Effect < &Parser.GetEffect(0) || Pass.Effect > &Parser.GetEffect(Parser.GetEffectCount() - 1)))
            return "render pass bound to an effect the parser does not hold";
    }
    return nullptr;
}
