#pragma once
// CORVTOEFParser reads an Orvane effect (OEF) file from memory. It splits the text into normalised
// lines, recognises the bracketed blocks ([HEADER], [VERTEXSHADER], [FRAGMENTSHADER], [TEXTURE],
// [TARGET], [TEXTURES], [EFFECT]), fills its records, checks the cross-references and binds render
// passes to the effects that render them. The first failure stops the parse and leaves one message,
// naming the block and the file line, in the caller's error text.
//
// A parser is made for one parse; its records (and the pointers between them) stay valid for as
// long as the parser lives.

#include <cstdint>
#include <initializer_list>

#include "core/orvtarray.h"
#include "core/orvthash.h"
#include "core/orvtstring.h"
#include "effect/orvtskipgraph.h"

// A text kept together with its hash. Equality looks at the hashes only.
class CORVTHashedString
{
public:
    CORVTHashedString() = default;
    CORVTHashedString(const char* pText) { Set(pText); }
    CORVTHashedString(const CORVTString& Text) { Set(Text); }
    CORVTHashedString& operator=(const char* pText)
    {
        Set(pText);
        return *this;
    }
    CORVTHashedString& operator=(const CORVTString& Text)
    {
        Set(Text);
        return *this;
    }

    void Set(const char* pText)
    {
        m_Text = pText;
        m_Hash = CORVTHash(m_Text);
    }
    void Set(const CORVTString& Text)
    {
        m_Text = Text;
        m_Hash = CORVTHash(m_Text);
    }

    const CORVTString& GetText() const { return m_Text; }
    const char* c_str() const { return m_Text.c_str(); }
    CORVTHash GetHash() const { return m_Hash; }
    bool empty() const { return m_Text.empty(); }
    operator const CORVTString&() const { return m_Text; }

    bool operator==(const CORVTHashedString& Other) const { return m_Hash == Other.m_Hash; }
    bool operator!=(const CORVTHashedString& Other) const { return m_Hash != Other.m_Hash; }
    bool operator==(const CORVTHash& Hash) const { return m_Hash == Hash; }
    bool operator!=(const CORVTHash& Hash) const { return m_Hash != Hash; }
    bool operator==(const char* pText) const { return m_Hash == CORVTHash(pText ? pText : ""); }

private:
    CORVTString m_Text;
    CORVTHash m_Hash;
};

// One [VERTEXSHADER] or [FRAGMENTSHADER] block. Owns its texts and binary block.
struct SORVTOEFParserShader
{
    CORVTHashedString Name;
    bool LoadedFromFile = false;
    char* FileName = nullptr;
    char* BinaryFileName = nullptr;
    char* Code = nullptr;
    uint8_t* BinaryData = nullptr;
    uint32_t BinarySize = 0;
    // File line of the [GLSL_CODE] line (code line k is file line FirstLineNumber + k), or of the
    // FILE line when the code came from a file.
    uint32_t FirstLineNumber = 0;

    SORVTOEFParserShader() = default;
    SORVTOEFParserShader(const SORVTOEFParserShader& Other);
    SORVTOEFParserShader& operator=(const SORVTOEFParserShader& Other);
    ~SORVTOEFParserShader();
};

// Filter names by index: 0 "NEAREST", 1 "LINEAR", 2 "NONE". Wrap names: 0 "CLAMP", 1 "REPEAT".
enum : uint32_t
{
    eOEFFilterNearest = 0,
    eOEFFilterLinear = 1,
    eOEFFilterNone = 2,
    eOEFWrapClamp = 0,
    eOEFWrapRepeat = 1,
};

// Surface kind bits of SORVTOEFParserTexture::Flags, beside the format code in the low bits.
constexpr uint32_t OEF_SURFACE_COLOUR = 0x40000000u;
constexpr uint32_t OEF_SURFACE_DEPTH = 0x80000000u;
constexpr uint32_t OEF_RESOLUTION_UNSET = 0xAAAAu;

struct SORVTOEFParserTexture
{
    CORVTHashedString Name;
    CORVTHashedString FileName; // the PATH, or the texture's own name for rendered textures
    bool RenderToTexture = false;
    uint32_t MinFilter = eOEFFilterNearest;
    uint32_t MagFilter = eOEFFilterNearest;
    uint32_t MipFilter = eOEFFilterNone;
    uint32_t WrapS = eOEFWrapRepeat;
    uint32_t WrapT = eOEFWrapRepeat;
    uint32_t WrapR = eOEFWrapRepeat;
    uint32_t Width = OEF_RESOLUTION_UNSET;
    uint32_t Height = OEF_RESOLUTION_UNSET;
    uint32_t Flags = 18u | OEF_SURFACE_COLOUR; // RGBA8888, colour
};

// Default-value type ids of a UNIFORM or ATTRIBUTE; eOEFDefaultNone when no default was given.
enum EOEFDefaultType : uint32_t
{
    eOEFDefaultMat2 = 0,
    eOEFDefaultMat3,
    eOEFDefaultMat4,
    eOEFDefaultVec2,
    eOEFDefaultVec3,
    eOEFDefaultVec4,
    eOEFDefaultIVec2,
    eOEFDefaultIVec3,
    eOEFDefaultIVec4,
    eOEFDefaultBVec2,
    eOEFDefaultBVec3,
    eOEFDefaultBVec4,
    eOEFDefaultFloat,
    eOEFDefaultInt,
    eOEFDefaultBool,
    eOEFDefaultNone = 16,
};

// One UNIFORM or ATTRIBUTE line of an [EFFECT]. Owns its texts.
struct SORVTOEFParserSemantic
{
    struct SDefaultValue
    {
        float Float[16];
        int32_t Int[4];
        bool Bool[4];
    };

    char* Name = nullptr;
    char* Semantic = nullptr; // the semantic word without its trailing digits
    uint32_t Index = 0;       // the value of those digits
    SDefaultValue DefaultValue = {};
    uint32_t DefaultType = eOEFDefaultNone;

    SORVTOEFParserSemantic() = default;
    SORVTOEFParserSemantic(const SORVTOEFParserSemantic& Other);
    SORVTOEFParserSemantic& operator=(const SORVTOEFParserSemantic& Other);
    ~SORVTOEFParserSemantic();
};

struct SORVTOEFParserEffectTexture
{
    CORVTHashedString Name;
    uint32_t Unit = 0;
};

struct SORVTTargetPair
{
    CORVTString BufferType;
    CORVTString TargetName;
};

struct SORVTOEFParserEffect
{
    CORVTHashedString Name;
    CORVTString Annotation;
    CORVTHashedString VertexShaderName;
    CORVTHashedString FragmentShaderName;
    CORVTArray<SORVTOEFParserSemantic> Uniforms{100};
    CORVTArray<SORVTOEFParserSemantic> Attributes{100};
    CORVTArray<SORVTOEFParserEffectTexture> Textures{100};
    CORVTArray<SORVTTargetPair> Targets;
};

// Pass types: made by a [TEXTURE] with a VIEW, or by a [TARGET] / bound to an effect.
enum : uint32_t
{
    eOEFPassNone = 0,
    eOEFPassView = 1,
    eOEFPassTarget = 2,
};
// View types: the current view, a named scene node, or a render target.
enum : uint32_t
{
    eOEFViewCurrent = 0,
    eOEFViewNode = 1,
    eOEFViewTarget = 2,
};

struct SORVTOEFRenderPass
{
    uint32_t PassType = eOEFPassNone;
    uint32_t ViewType = eOEFViewTarget;
    uint32_t Flags = 0;
    SORVTOEFParserEffect* Effect = nullptr;   // the effect that renders the pass, if any
    SORVTOEFParserTexture* Texture = nullptr; // the texture the pass renders into
    CORVTString NodeName;
    CORVTString Name;
};

// The text of one parse: normalised lines with their 1-based file line numbers.
struct SOEFReadContext
{
    static constexpr uint32_t MaxLines = 5000;

    SOEFReadContext() : Lines(MaxLines), LineNumbers(MaxLines) {}
    SOEFReadContext(const SOEFReadContext&) = delete;
    SOEFReadContext& operator=(const SOEFReadContext&) = delete;
    ~SOEFReadContext()
    {
        for (uint32_t i = 0; i < LineCount; ++i)
            delete[] Lines[i];
    }

    CORVTArray<char*> Lines;
    CORVTArray<uint32_t> LineNumbers;
    uint32_t LineCount = 0;
    uint32_t Capacity = MaxLines;
};

class CORVTOEFParser
{
public:
    static constexpr uint32_t MaxLines = SOEFReadContext::MaxLines;
    static constexpr uint32_t MaxLineLength = 511;

    CORVTOEFParser();
    CORVTOEFParser(const CORVTOEFParser&) = delete;
    CORVTOEFParser& operator=(const CORVTOEFParser&) = delete;
    ~CORVTOEFParser();

    // Parses a whole effect file (null-terminated 8-bit text). 0 on success; 1 on failure with the
    // message in Error (a null text fails without a message).
    int ParseFromText(const char* pText, CORVTString& Error);

    uint32_t GetVertexShaderCount() const { return m_VertexShaders.GetSize(); }
    const SORVTOEFParserShader& GetVertexShader(uint32_t uiIndex) const { return m_VertexShaders[uiIndex]; }
    uint32_t GetFragmentShaderCount() const { return m_FragmentShaders.GetSize(); }
    const SORVTOEFParserShader& GetFragmentShader(uint32_t uiIndex) const { return m_FragmentShaders[uiIndex]; }

    const CORVTString& GetVersion() const { return m_Header.Version; }
    const CORVTString& GetDescription() const { return m_Header.Description; }
    const CORVTString& GetCopyright() const { return m_Header.Copyright; }

    uint32_t GetTextureCount() const { return m_Textures.GetSize(); }
    const SORVTOEFParserTexture& GetTexture(uint32_t uiIndex) const { return *m_Textures[uiIndex]; }
    uint32_t GetEffectCount() const { return m_Effects.GetSize(); }
    const SORVTOEFParserEffect& GetEffect(uint32_t uiIndex) const { return m_Effects[uiIndex]; }
    uint32_t GetRenderPassCount() const { return m_RenderPasses.GetSize(); }
    const SORVTOEFRenderPass& GetRenderPass(uint32_t uiIndex) const { return m_RenderPasses[uiIndex]; }
    // Names of the passes that effects render into, in pass order.
    const CORVTArray<CORVTString>& GetEffectPassNames() const { return m_EffectPassNames; }
    const CORVTSkipGraphRoot<SORVTOEFRenderPass*>& GetRenderPassGraph() const { return m_RenderPassGraph; }

    const CORVTString& GetFileName() const { return m_FileName; }
    uint32_t GetViewportWidth() const { return m_uiViewportWidth; }
    uint32_t GetViewportHeight() const { return m_uiViewportHeight; }

    // Binds every render pass to the first effect that targets it, checks the surface kinds and
    // records the dependencies between passes. Runs as the last step of a parse.
    bool DetermineRenderPasses(CORVTString& Error);

private:
    struct SHeader
    {
        CORVTString Version;
        CORVTString Description;
        CORVTString Copyright;
    };

    void Reset();
    bool ReadLines(const char* pText, CORVTString& Error);
    bool ParseBlocks(CORVTString& Error);
    bool FinalChecks(CORVTString& Error);
    bool FindEndTag(const char* pName, uint32_t uiStart, uint32_t& uiEnd, CORVTString& Error) const;
    // Joins the lines from uiFirst up to the first line equal to pEndTag before uiLimit, each followed
    // by a line feed; false when the tag does not come before uiLimit.
    bool JoinLinesUntil(uint32_t uiFirst, uint32_t uiLimit, const char* pEndTag, uint32_t& uiEndLine,
                        char*& pJoined) const;

    bool ParseHeaderBlock(uint32_t uiStart, uint32_t uiEnd, CORVTString& Error);
    bool ParseShaderBlock(uint32_t uiStart, uint32_t uiEnd, SORVTOEFParserShader& Shader, const char* pBlock,
                          CORVTString& Error);

    bool SurfaceAttributes(uint32_t uiStart, uint32_t uiEnd, SORVTOEFParserTexture& Values,
                           CORVTArray<CORVTHash>& Handled, const char* pBlock, CORVTString& Error);
    bool ParseValueList(const char* pText, std::initializer_list<uint32_t*> Outputs, const char* const* ppNames,
                        uint32_t uiNameCount, int iLine, const char* pLine, CORVTString& Error);
    bool ReadStringArgument(const char* pText, CORVTString& Result, const char* pBlock, int iLine, const char* pLine,
                            CORVTString& Error);
    bool ParseTextureBlock(uint32_t uiStart, uint32_t uiEnd, CORVTString& Error);
    bool ParseTargetBlock(uint32_t uiStart, uint32_t uiEnd, CORVTString& Error);
    bool ParseTexturesBlock(uint32_t uiStart, uint32_t uiEnd, CORVTString& Error);
    bool ParseEffectBlock(uint32_t uiStart, uint32_t uiEnd, SORVTOEFParserEffect& Effect, CORVTString& Error);
    bool ParseSemantic(const char* pText, uint32_t uiLine, SORVTOEFParserSemantic& Semantic, CORVTString& Error);

    const char* Line(uint32_t uiIndex) const { return m_pContext->Lines[uiIndex]; }
    int LineNumber(uint32_t uiIndex) const { return static_cast<int>(m_pContext->LineNumbers[uiIndex]); }

    SHeader m_Header;
    CORVTArrayManagedPointers<SORVTOEFParserTexture> m_Textures;
    CORVTArray<SORVTOEFParserShader> m_FragmentShaders;
    CORVTArray<SORVTOEFParserShader> m_VertexShaders;
    CORVTArray<SORVTOEFParserEffect> m_Effects;
    CORVTArray<SORVTOEFRenderPass> m_RenderPasses;
    CORVTString m_FileName;
    SOEFReadContext* m_pContext;
    CORVTArray<CORVTString> m_EffectPassNames;
    uint32_t m_uiViewportWidth;
    uint32_t m_uiViewportHeight;
    CORVTSkipGraphRoot<SORVTOEFRenderPass*> m_RenderPassGraph;
};
