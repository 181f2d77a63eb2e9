/*
 * Turns the text of an effect file into records in three steps: it stores cleaned lines, walks
 * them block by block, then checks what the blocks refer to. ParseFromText runs the steps in that
 * order and keeps the lines in a context on its stack; the steps reach it through m_pContext, so
 * Line and LineNumber work only while a parse runs. A block parser gets the indexes of its opening
 * and closing tag lines and reads what lies between. A failing step writes a message into Error
 * and returns false, which its callers pass straight up. Shader and semantic records own raw
 * arrays, so copying them duplicates the arrays.
 */
#include "effect/orvtoefparser.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "effect/orvtoefparserwords.h"
#include "effect/orvtresourcefile.h"

namespace
{
// Returns a new[] copy that the caller owns. A null text gives null, so a field that was not set
// stays recognisable after its record is copied.
char* DuplicateText(const char* pText)
{
    if (!pText)
        return nullptr;
    const size_t uiLength = std::strlen(pText);
    char* pCopy = new char[uiLength + 1];
    std::memcpy(pCopy, pText, uiLength + 1);
    return pCopy;
}

// Copies a binary block into a new[] array that the caller owns; null stays null.
uint8_t* DuplicateBlock(const uint8_t* pData, uint32_t uiSize)
{
    if (!pData)
        return nullptr;
    // An empty block still gets one byte, so its pointer is not null. ParseShaderBlock tests
    // BinaryData against null to learn whether a binary was loaded, and a size of zero must not
    // look like none.
    uint8_t* pCopy = new uint8_t[uiSize ? uiSize : 1];
    std::memcpy(pCopy, pData, uiSize);
    return pCopy;
}

// Frees the old text and takes ownership of pNew, which must come from new[] or be null and must
// not be the array pField already holds.
void ReplaceText(char*& pField, char* pNew)
{
    delete[] pField;
    pField = pNew;
}

// Returns false in every case, so that a parse step can record its message and give up in one
// return statement. A message already in Error is replaced.
bool Fail(CORVTString& Error, const CORVTString& Message)
{
    Error = Message;
    return false;
}

// In place: tabs and line feeds become spaces, leading and trailing spaces go and every run of
// spaces shrinks to one. Carriage returns inside the line stay.
uint32_t NormaliseLine(char* pLine)
{
    // uiOut counts the characters kept. It never passes the read position, which is what makes
    // working in place possible. For a tab followed by "float", two spaces and "a;", the tab is
    // dropped at the start, the second space is dropped after the first, and "float a;" remains
    // with a returned length of 8.
    uint32_t uiOut = 0;
    for (const char* p = pLine; *p; ++p)
    {
        const char ch = (*p == '\t' || *p == '\n') ? ' ' : *p;
        if (ch == ' ' && (uiOut == 0 || pLine[uiOut - 1] == ' '))
            continue;
        pLine[uiOut++] = ch;
    }
    // Runs of spaces have already shrunk to one, so a single trailing space is the most there can
    // be. A line of nothing but spaces has stored no character and ends as the empty text.
    if (uiOut > 0 && pLine[uiOut - 1] == ' ')
        --uiOut;
    pLine[uiOut] = '\0';
    return uiOut;
}
} // namespace

// ---- records ------------------------------------------------------------------------------------

SORVTOEFParserShader::SORVTOEFParserShader(const SORVTOEFParserShader& Other)
    : Name(Other.Name), LoadedFromFile(Other.LoadedFromFile), FileName(DuplicateText(Other.FileName)),
      BinaryFileName(DuplicateText(Other.BinaryFileName)), Code(DuplicateText(Other.Code)),
      BinaryData(DuplicateBlock(Other.BinaryData, Other.BinarySize)), BinarySize(Other.BinarySize),
      FirstLineNumber(Other.FirstLineNumber)
{
}

// Each array is duplicated before the old one is freed. If an allocation throws, the field still
// points to its old, valid array and the destructor can free it.
SORVTOEFParserShader& SORVTOEFParserShader::operator=(const SORVTOEFParserShader& Other)
{
    if (&Other == this)
        return *this;
    Name = Other.Name;
    LoadedFromFile = Other.LoadedFromFile;
    ReplaceText(FileName, DuplicateText(Other.FileName));
    ReplaceText(BinaryFileName, DuplicateText(Other.BinaryFileName));
    ReplaceText(Code, DuplicateText(Other.Code));
    // BinaryData and BinarySize belong together: the copy is made with the size of the other
    // record, and the size is taken over once the new block is in place.
    uint8_t* pData = DuplicateBlock(Other.BinaryData, Other.BinarySize);
    delete[] BinaryData;
    BinaryData = pData;
    BinarySize = Other.BinarySize;
    FirstLineNumber = Other.FirstLineNumber;
    return *this;
}

// Fields that were not set are null, and delete[] ignores null.
SORVTOEFParserShader::~SORVTOEFParserShader()
{
    delete[] FileName;
    delete[] BinaryFileName;
    delete[] Code;
    delete[] BinaryData;
}

// The two texts are duplicated because both records free theirs. The default value consists of
// fixed-size arrays inside the record and is copied as a plain value.
SORVTOEFParserSemantic::SORVTOEFParserSemantic(const SORVTOEFParserSemantic& Other)
    : Name(DuplicateText(Other.Name)), Semantic(DuplicateText(Other.Semantic)), Index(Other.Index),
      DefaultValue(Other.DefaultValue), DefaultType(Other.DefaultType)
{
}

SORVTOEFParserSemantic& SORVTOEFParserSemantic::operator=(const SORVTOEFParserSemantic& Other)
{
    if (&Other == this)
        return *this;
    ReplaceText(Name, DuplicateText(Other.Name));
    ReplaceText(Semantic, DuplicateText(Other.Semantic));
    Index = Other.Index;
    DefaultValue = Other.DefaultValue;
    DefaultType = Other.DefaultType;
    return *this;
}

SORVTOEFParserSemantic::~SORVTOEFParserSemantic()
{
    delete[] Name;
    delete[] Semantic;
}

// ---- parser -------------------------------------------------------------------------------------

CORVTOEFParser::CORVTOEFParser() : m_pContext(nullptr), m_uiViewportWidth(640), m_uiViewportHeight(480) {}

CORVTOEFParser::~CORVTOEFParser() = default;

// Empties what an earlier parse left in the parser, so that its blocks do not mix with the new
// ones. The viewport size and the file name are kept.
void CORVTOEFParser::Reset()
{
    m_Header = SHeader();
    m_RenderPassGraph.Clear();
    while (m_Textures.RemoveLast() == 0)
    {
    }
    // Removed slots keep their values alive until the storage goes; overwrite them so that a
    // second parse does not hold on to the first one's texts.
    auto Drain = [](auto& Array, const auto& Empty) {
        // The overwriting has to come before the removal: once RemoveLast has shrunk the array,
        // GetSize no longer covers the old slots and this loop would not reach them.
        for (uint32_t i = 0; i < Array.GetSize(); ++i)
            Array[i] = Empty;
        while (Array.RemoveLast() == 0)
        {
        }
    };
    Drain(m_FragmentShaders, SORVTOEFParserShader());
    Drain(m_VertexShaders, SORVTOEFParserShader());
    Drain(m_Effects, SORVTOEFParserEffect());
    Drain(m_RenderPasses, SORVTOEFRenderPass());
    Drain(m_EffectPassNames, CORVTString());
}

// The steps are chained with &&, so the first failure skips the rest. Records filled before a
// failure stay in the parser until the next parse resets it.
int CORVTOEFParser::ParseFromText(const char* pText, CORVTString& Error)
{
    Error.clear();
    // This return comes before Reset, so a null text leaves the records of an earlier parse as
    // they were.
    if (!pText)
        return 1;
    Reset();

    // The context lives for this call alone and its destructor frees the stored lines, whether the
    // parse succeeds or fails. Records must therefore copy what they keep of a line instead of
    // pointing into it.
    SOEFReadContext Context;
    m_pContext = &Context;
    const bool bParsed = ReadLines(pText, Error) && ParseBlocks(Error) && FinalChecks(Error);
    // The context is about to go out of scope; clearing the pointer keeps the parser from holding
    // the address of a dead object.
    m_pContext = nullptr;
    // A message in Error counts as a failure even when every step returned true.
    return bParsed && Error.empty() ? 0 : 1;
}

// Stores every line, blank ones too, so that the line at index i has file line number i + 1 and
// joined shader code keeps its line positions. The text "a", line feed, line feed, "b" gives three
// lines numbered 1 to 3, the second one empty. A text that ends in a line feed gives one more
// empty line at the end, and an empty text gives a single empty line.
bool CORVTOEFParser::ReadLines(const char* pText, CORVTString& Error)
{
    SOEFReadContext& Context = *m_pContext;
    char Buffer[MaxLineLength + 1];
    const char* p = pText;
    for (uint32_t uiNumber = 1;; ++uiNumber)
    {
        while (*p == '\r')
            ++p;
        const char* pStart = p;
        const char* pLineFeed = std::strchr(p, '\n');
        const char* pEnd = pLineFeed ? pLineFeed : p + std::strlen(p);

        // Bytes past MaxLineLength are dropped without a message: of a line of 600 bytes the first
        // 511 are kept, which leaves the last byte of Buffer for the terminator.
        size_t uiLength = std::min<size_t>(static_cast<size_t>(pEnd - pStart), MaxLineLength);
        // Takes off the carriage return of a CR LF line break. NormaliseLine would keep it, and a
        // tag such as [HEADER] would then no longer match its hash.
        while (uiLength > 0 && pStart[uiLength - 1] == '\r')
            --uiLength;
        std::memcpy(Buffer, pStart, uiLength);
        Buffer[uiLength] = '\0';
        // A comment runs to the end of the line, wherever it starts (shader code included).
        if (char* pComment = std::strstr(Buffer, "//"))
            *pComment = '\0';
        // Runs after the comment is cut, so the space in front of the comment goes as well: "NAME
        // a // b" is stored as "NAME a".
        const uint32_t uiStored = NormaliseLine(Buffer);

        // The blank line after a final line feed counts too: 5000 lines that all end in a line
        // feed make 5001 and fail.
        if (Context.LineCount == Context.Capacity)
            return Fail(Error, StringFromFormat("Too many lines of text in file (maximum is %d)\n",
                                                static_cast<int>(Context.Capacity)));
        // The context owns this array from the Append on. Its destructor frees the first LineCount
        // entries, so the count must rise with each stored line.
        char* pLine = new char[uiStored + 1];
        std::memcpy(pLine, Buffer, uiStored + 1);
        Context.Lines.Append(pLine);
        Context.LineNumbers.Append(uiNumber);
        ++Context.LineCount;

        if (!pLineFeed)
            return true;
        p = pLineFeed + 1;
    }
}

// Walks the top level of the file. A tag has to fill its whole line, because the complete line is
// hashed; anything else outside a block, apart from blank lines, is an error. [HEADER] and
// [TEXTURES] may appear once, while the other blocks may repeat and add one record after another.
bool CORVTOEFParser::ParseBlocks(CORVTString& Error)
{
    static const CORVTHash hHeader("[HEADER]");
    static const CORVTHash hTexture("[TEXTURE]");
    static const CORVTHash hTarget("[TARGET]");
    static const CORVTHash hTextures("[TEXTURES]");
    static const CORVTHash hVertexShader("[VERTEXSHADER]");
    static const CORVTHash hFragmentShader("[FRAGMENTSHADER]");
    static const CORVTHash hEffect("[EFFECT]");

    bool bHeaderSeen = false;
    bool bTexturesSeen = false;
    const uint32_t uiCount = m_pContext->LineCount;
    for (uint32_t i = 0; i < uiCount;)
    {
        const char* pLine = Line(i);
        if (!*pLine)
        {
            ++i;
            continue;
        }
        const CORVTHash Hash(pLine);
        uint32_t uiEnd = i;
        if (Hash == hHeader)
        {
            if (bHeaderSeen)
                return Fail(Error, StringFromFormat("[HEADER] redefined on line %d\n", LineNumber(i)));
            bHeaderSeen = true;
            if (!FindEndTag("HEADER", i, uiEnd, Error) || !ParseHeaderBlock(i, uiEnd, Error))
                return false;
        }
        else if (Hash == hTexture)
        {
            if (!FindEndTag("TEXTURE", i, uiEnd, Error) || !ParseTextureBlock(i, uiEnd, Error))
                return false;
        }
        else if (Hash == hTarget)
        {
            if (!FindEndTag("TARGET", i, uiEnd, Error) || !ParseTargetBlock(i, uiEnd, Error))
                return false;
        }
        else if (Hash == hTextures)
        {
            if (bTexturesSeen)
                return Fail(Error, StringFromFormat("[TEXTURES] redefined on line %d\n", LineNumber(i)));
            bTexturesSeen = true;
            if (!FindEndTag("TEXTURES", i, uiEnd, Error) || !ParseTexturesBlock(i, uiEnd, Error))
                return false;
        }
        else if (Hash == hVertexShader || Hash == hFragmentShader)
        {
            const bool bVertex = Hash == hVertexShader;
            const char* pBlock = bVertex ? "VERTEXSHADER" : "FRAGMENTSHADER";
            if (!FindEndTag(pBlock, i, uiEnd, Error))
                return false;
            // The record is filled in a local and appended after its block has parsed, so a block
            // that fails leaves no half-filled entry in the array.
            SORVTOEFParserShader Shader;
            if (!ParseShaderBlock(i, uiEnd, Shader, pBlock, Error))
                return false;
            (bVertex ? m_VertexShaders : m_FragmentShaders).Append(Shader);
        }
        else if (Hash == hEffect)
        {
            if (!FindEndTag("EFFECT", i, uiEnd, Error))
                return false;
            SORVTOEFParserEffect Effect;
            if (!ParseEffectBlock(i, uiEnd, Effect, Error))
                return false;
            m_Effects.Append(Effect);
        }
        else
        {
            return Fail(Error, StringFromFormat("'%s' unexpected on line %d\n", pLine, LineNumber(i)));
        }
        // uiEnd is the line of the closing tag, so the walk goes on right behind it. With an
        // opening tag at index 3 and its closing tag at index 7, the next line looked at is index
        // 8.
        i = uiEnd + 1;
    }
    return true;
}

// Finds the first line that equals the closing tag and sets uiEnd to its index; on failure uiEnd
// keeps its value. Blocks do not nest, so opening tags met on the way are ignored here and left
// for the block parser to reject.
bool CORVTOEFParser::FindEndTag(const char* pName, uint32_t uiStart, uint32_t& uiEnd, CORVTString& Error) const
{
    const CORVTString EndTag = StringFromFormat("[/%s]", pName);
    for (uint32_t i = uiStart; i < m_pContext->LineCount; ++i)
    {
        if (EndTag == Line(i))
        {
            uiEnd = i;
            return true;
        }
    }
    return Fail(Error,
                StringFromFormat("Missing [/%s] tag after [%s] on line %d\n", pName, pName, LineNumber(uiStart)));
}

// Works in two passes: the first finds the closing line and adds up the lengths, the second
// copies. On success the caller owns the new[] array in pJoined; on failure neither output is
// touched.
bool CORVTOEFParser::JoinLinesUntil(uint32_t uiFirst, uint32_t uiLimit, const char* pEndTag, uint32_t& uiEndLine,
                                    char*& pJoined) const
{
    uiLimit = std::min(uiLimit, m_pContext->LineCount);
    uint32_t uiClose = uiFirst;
    size_t uiTotal = 0;
    for (; uiClose < uiLimit; ++uiClose)
    {
        if (std::strcmp(Line(uiClose), pEndTag) == 0)
            break;
        // The extra 1 is for the line feed that follows each line. The lines "a;" and "" take 3 +
        // 1 = 4 bytes, and the array gets a fifth for the terminator.
        uiTotal += std::strlen(Line(uiClose)) + 1;
    }
    // Also covers an empty range: an opening line directly before uiLimit leaves nothing to
    // search, so the tag counts as missing.
    if (uiClose >= uiLimit)
        return false;

    // Sized once: growing a string line by line would copy the whole text again for every line.
    char* pText = new char[uiTotal + 1];
    char* pOut = pText;
    for (uint32_t i = uiFirst; i < uiClose; ++i)
    {
        const size_t uiLength = std::strlen(Line(i));
        std::memcpy(pOut, Line(i), uiLength);
        pOut += uiLength;
        *pOut++ = '\n';
    }
    *pOut = '\0';
    pJoined = pText;
    uiEndLine = uiClose;
    return true;
}

// Each line is a keyword followed by its value, which runs to the end of the line and may contain
// spaces. The keywords may come in any order, and a repeated one replaces the earlier value.
bool CORVTOEFParser::ParseHeaderBlock(uint32_t uiStart, uint32_t uiEnd, CORVTString& Error)
{
    static const CORVTHash hVersion("VERSION");
    static const CORVTHash hDescription("DESCRIPTION");
    static const CORVTHash hCopyright("COPYRIGHT");

    for (uint32_t i = uiStart + 1; i < uiEnd; ++i)
    {
        const char* pLine = Line(i);
        if (!*pLine)
            continue;
        const char* p = pLine;
        CORVTString Keyword;
        if (!OEFWords::Next(p, OEFWords::Spaces, Keyword))
            return Fail(Error,
                        StringFromFormat("Missing arguments in [HEADER] on line %d : %s\n", LineNumber(i), pLine));
        // A keyword on its own stores the empty text.
        const char* pValue = OEFWords::RestAfter(p);
        const CORVTHash Hash(Keyword);
        if (Hash == hVersion)
            m_Header.Version = pValue;
        else if (Hash == hDescription)
            m_Header.Description = pValue;
        else if (Hash == hCopyright)
            m_Header.Copyright = pValue;
        else
            return Fail(Error, StringFromFormat("Unknown keyword '%s' in [HEADER] on line %d\n", Keyword.c_str(),
                                                LineNumber(i)));
    }
    return true;
}

// Reads the lines of one shader block in whatever order they come and tracks them with the three
// seen flags, since whether a name and a source were given can be judged only after the last line.
// The block needs a NAME and at least one of [GLSL_CODE], FILE and BINARYFILE.
bool CORVTOEFParser::ParseShaderBlock(uint32_t uiStart, uint32_t uiEnd, SORVTOEFParserShader& Shader,
                                      const char* pBlock, CORVTString& Error)
{
    static const CORVTHash hCode("[GLSL_CODE]");
    static const CORVTHash hName("NAME");
    static const CORVTHash hFile("FILE");
    static const CORVTHash hBinaryFile("BINARYFILE");

    Shader = SORVTOEFParserShader();
    bool bNameSeen = false;
    bool bCodeSeen = false;
    bool bFileSeen = false;
    for (uint32_t i = uiStart + 1; i < uiEnd; ++i)
    {
        const char* pLine = Line(i);
        if (!*pLine)
            continue;
        const char* p = pLine;
        CORVTString Keyword;
        if (!OEFWords::Next(p, OEFWords::Spaces, Keyword))
            return Fail(Error,
                        StringFromFormat("Missing arguments in [%s] on line %d: %s\n", pBlock, LineNumber(i), pLine));
        const char* pValue = OEFWords::RestAfter(p);
        const CORVTHash Hash(Keyword);
        // Last line this keyword uses. It stays at i for single-line keywords, and JoinLinesUntil
        // moves it to the [/GLSL_CODE] line, so that the loop does not read the code lines as
        // keywords.
        uint32_t uiCurrent = i;

        if (Hash == hCode)
        {
            if (bCodeSeen)
                return Fail(Error,
                            StringFromFormat("[GLSL_CODE] redefined in [%s] on line %d\n", pBlock, LineNumber(i)));
            // BINARYFILE sets bFileSeen as well, and BinaryData tells the two apart: source code
            // may follow a BINARYFILE, but not a FILE that stands without a binary.
            if (bFileSeen && !Shader.BinaryData)
                return Fail(Error, StringFromFormat("[GLSL_CODE] not allowed with FILE in [%s] on line %d\n", pBlock,
                                                    LineNumber(i)));
            Shader.FirstLineNumber = m_pContext->LineNumbers[i];
            char* pCode = nullptr;
            // The code must close inside its own block: an unclosed [GLSL_CODE] would otherwise take
            // in the following blocks as shader code, up to some later shader's [/GLSL_CODE].
            if (!JoinLinesUntil(i + 1, uiEnd, "[/GLSL_CODE]", uiCurrent, pCode))
                return Fail(Error,
                            StringFromFormat("Missing [/GLSL_CODE] tag after [GLSL_CODE] on line %d\n", LineNumber(i)));
            ReplaceText(Shader.Code, pCode);
            bCodeSeen = true;
        }
        else if (Hash == hName)
        {
            if (bNameSeen)
                return Fail(Error, StringFromFormat("NAME redefined in [%s] on line %d\n", pBlock, LineNumber(i)));
            if (!*pValue)
                return Fail(Error, StringFromFormat("NAME missing value in [%s] on line %d\n", pBlock, LineNumber(i)));
            Shader.Name = pValue;
            bNameSeen = true;
            // The value was the whole rest of the line, so p moves to its end and the check for
            // extra words below finds nothing. "NAME my shader" thus gives the name "my shader"
            // and no error.
            p = pValue + std::strlen(pValue);
        }
        else if (Hash == hFile)
        {
            if (bFileSeen)
                return Fail(Error, StringFromFormat("FILE redefined in [%s] on line %d\n", pBlock, LineNumber(i)));
            if (bCodeSeen)
                return Fail(Error, StringFromFormat("FILE not allowed with [GLSL_CODE] in [%s] on line %d\n", pBlock,
                                                    LineNumber(i)));
            if (!*pValue)
                return Fail(Error, StringFromFormat("FILE missing value in [%s] on line %d\n", pBlock, LineNumber(i)));
            ReplaceText(Shader.FileName, DuplicateText(pValue));
            CORVTResourceFile File(pValue);
            if (!File.IsOpen())
                return Fail(Error, StringFromFormat("Error loading file '%s' in [%s] on line %d\n", pValue, pBlock,
                                                    LineNumber(i)));
            // The file's bytes are taken as they are; unlike code written in the block, they do
            // not pass through ReadLines and keep their comments and spacing. The extra byte holds
            // the terminator that Code needs as a C string.
            char* pCode = new char[File.GetSize() + 1];
            std::memcpy(pCode, File.GetData(), File.GetSize());
            pCode[File.GetSize()] = '\0';
            ReplaceText(Shader.Code, pCode);
            Shader.FirstLineNumber = m_pContext->LineNumbers[i];
            bFileSeen = true;
            Shader.LoadedFromFile = true;
            p = pValue + std::strlen(pValue);
        }
        else if (Hash == hBinaryFile)
        {
            if (!*pValue)
                return Fail(Error,
                            StringFromFormat("BINARYFILE missing value in [%s] on line %d\n", pBlock, LineNumber(i)));
            ReplaceText(Shader.BinaryFileName, DuplicateText(pValue));
            CORVTResourceFile File(pValue);
            if (!File.IsOpen())
                return Fail(Error, StringFromFormat("Error loading file '%s' in [%s] on line %d\n", pValue, pBlock,
                                                    LineNumber(i)));
            uint8_t* pData = DuplicateBlock(File.GetData(), File.GetSize());
            // A second BINARYFILE in the block is accepted and replaces the first, whose data is
            // freed here.
            delete[] Shader.BinaryData;
            Shader.BinaryData = pData;
            Shader.BinarySize = File.GetSize();
            bFileSeen = true;
            Shader.LoadedFromFile = true;
            p = pValue + std::strlen(pValue);
        }
        else
        {
            return Fail(Error, StringFromFormat("Unknown keyword '%s' in [%s] on line %d\n", Keyword.c_str(), pBlock,
                                                LineNumber(i)));
        }

        // Looks for words left over on the line. This matters for [GLSL_CODE], whose branch leaves
        // p right behind the keyword, so a line such as "[GLSL_CODE] x" is refused.
        CORVTString Extra;
        if (OEFWords::Next(p, OEFWords::Spaces, Extra))
            return Fail(Error, StringFromFormat("Unexpected data in [%s] on line %d: '%s'\n", pBlock,
                                                LineNumber(uiCurrent), Extra.c_str()));
        // [GLSL_CODE] goes on after its closing line.
        i = uiCurrent;
    }

    if (!bNameSeen)
        return Fail(Error, StringFromFormat("NAME not found in [%s] on line %d.\n", pBlock, LineNumber(uiStart)));
    if (!bCodeSeen && !bFileSeen)
        return Fail(Error, StringFromFormat("No Shader File or Shader Code specified in [%s] on line %d\n", pBlock,
                                            LineNumber(uiStart)));
    return true;
}

// Checks what can be judged only when all blocks are in: at least one effect and one shader of
// each kind, and a definition for every texture an effect uses. An effect may therefore stand
// before the textures it names.
bool CORVTOEFParser::FinalChecks(CORVTString& Error)
{
    if (m_Effects.GetSize() == 0)
        return Fail(Error, "No [EFFECT] found. OEF file must have at least one defined.\n");
    if (m_FragmentShaders.GetSize() == 0)
        return Fail(Error, "No [FRAGMENTSHADER] found. OEF file must have at least one defined.\n");
    if (m_VertexShaders.GetSize() == 0)
        return Fail(Error, "No [VERTEXSHADER] found. OEF file must have at least one defined.\n");

    // The hashes of the defined names, sorted so that each use takes a binary search instead of a
    // pass over all textures. As with CORVTHashedString, names count as equal when their hashes
    // are.
    std::vector<uint32_t> Defined;
    Defined.reserve(m_Textures.GetSize());
    for (uint32_t i = 0; i < m_Textures.GetSize(); ++i)
        Defined.push_back(m_Textures[i]->Name.GetHash());
    std::sort(Defined.begin(), Defined.end());
    for (uint32_t e = 0; e < m_Effects.GetSize(); ++e)
    {
        const SORVTOEFParserEffect& Effect = m_Effects[e];
        for (uint32_t t = 0; t < Effect.Textures.GetSize(); ++t)
        {
            const CORVTHashedString& Name = Effect.Textures[t].Name;
            if (!std::binary_search(Defined.begin(), Defined.end(), Name.GetHash().GetValue()))
                return Fail(Error,
                            CORVTString("Error: TEXTURE '") + Name.GetText() + "' is not defined in [TEXTURES].\n");
        }
    }
    // Comes last because it ties passes to effects and needs the complete set of both.
    return DetermineRenderPasses(Error);
}
