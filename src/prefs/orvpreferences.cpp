#include "prefs/orvpreferences.h"

#include "prefs/immutablebytewrapper.h"
#include "prefs/orvpreferenceslinux.h"
#include "prefs/vectorbytewrapper.h"

#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include "core/wholefile.h"
#include "prefs/prefslog.h"

#include <b64/decode.h>
#include <b64/encode.h>
#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <locale>
#include <mutex>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <new>
#include <sstream>
#include <string>
#include <strings.h>

namespace
{
// Element names of the property-list vocabulary, indexed by the store's type codes.
enum ETypeCode
{
    eTypeString = 0,
    eTypeInteger = 1,
    eTypeReal = 2,
    eTypeTrue = 3,
    eTypeFalse = 4,
    eTypeArray = 5,
    eTypeDict = 6,
    eTypeData = 7
};

struct SElementName
{
    const char* pName;
    CORVTHash Hash;
};

const SElementName s_ElementNames[] = {
    {"string", CORVTHash("string")}, {"integer", CORVTHash("integer")}, {"real", CORVTHash("real")},
    {"true", CORVTHash("true")},     {"false", CORVTHash("false")},     {"array", CORVTHash("array")},
    {"dict", CORVTHash("dict")},     {"data", CORVTHash("data")},
};

const char s_KeyName[] = "key";

bool IsNamed(const TiXmlElement* pElement, int iTypeCode)
{
    const SElementName& Name = s_ElementNames[iTypeCode];
    return CORVTHash(pElement->Value()) == Name.Hash && std::strcmp(pElement->Value(), Name.pName) == 0;
}

bool IsKey(const TiXmlElement* pElement)
{
    return std::strcmp(pElement->Value(), s_KeyName) == 0;
}

// The text of an element whose first child is a text node; null otherwise.
const char* TextOf(const TiXmlElement* pElement)
{
    const TiXmlNode* pChild = pElement->FirstChild();
    return pChild && pChild->ToText() ? pChild->Value() : nullptr;
}

const int s_BlockSize = 65536;

void WriteWarning(const char* pWarning)
{
    char Text[1024];
    std::snprintf(Text, sizeof(Text), "..\\..\\..\\..\\Common\\ORVPreferences\\ORVPreferences\n%s\n", pWarning);
    qDebug("%s", Text);
}

// Finds the deepest element nesting the XML parser would descend into. The parser recurses once
// per open element and has no limit of its own, so a damaged or hostile file with a few hundred
// thousand open tags would overflow the stack. Comments, CDATA sections, declarations and other
// "<!"/"<?" constructs are skipped the way the parser reads them; quoted attribute values may
// hold ">". Returns false with the line of the element that goes too deep.
// The offset of the first byte that does not start a well-formed UTF-8 sequence (no overlong
// forms, no surrogates, nothing past U+10FFFF), or the size when the text is all well formed.
// TinyXML reads a multi-byte sequence by its lead byte alone, so a stray lead byte written into a
// value would swallow the "<" after it and the saved file would no longer read back.
size_t FirstInvalidUtf8(const char* pText, size_t uiSize)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pText);
    size_t i = 0;
    while (i < uiSize)
    {
        const unsigned char c = p[i];
        size_t uiLength = 0;
        unsigned char uMin = 0x80, uMax = 0xBF; // range of the second byte
        if (c < 0x80)
            uiLength = 1;
        else if (c >= 0xC2 && c <= 0xDF)
            uiLength = 2;
        else if (c >= 0xE0 && c <= 0xEF)
        {
            uiLength = 3;
            if (c == 0xE0)
                uMin = 0xA0;
            else if (c == 0xED)
                uMax = 0x9F;
        }
        else if (c >= 0xF0 && c <= 0xF4)
        {
            uiLength = 4;
            if (c == 0xF0)
                uMin = 0x90;
            else if (c == 0xF4)
                uMax = 0x8F;
        }
        else
            return i;
        if (uiLength > uiSize - i)
            return i;
        for (size_t k = 1; k < uiLength; ++k)
        {
            const unsigned char uLow = k == 1 ? uMin : 0x80;
            const unsigned char uHigh = k == 1 ? uMax : 0xBF;
            if (p[i + k] < uLow || p[i + k] > uHigh)
                return i;
        }
        i += uiLength;
    }
    return uiSize;
}

bool IsUtf8(const char* pText)
{
    const size_t uiSize = std::strlen(pText);
    return FirstInvalidUtf8(pText, uiSize) == uiSize;
}

// Two trees hold the same markup: the same nodes with the same names, texts and attributes. An empty
// text counts as no text, as "<string></string>" reads back as "<string />".
bool SameMarkup(const TiXmlNode* pA, const TiXmlNode* pB)
{
    if (pA->Type() != pB->Type() || std::strcmp(pA->Value(), pB->Value()) != 0)
        return false;
    if (const TiXmlElement* pElementA = pA->ToElement())
    {
        const TiXmlAttribute* pAttrA = pElementA->FirstAttribute();
        const TiXmlAttribute* pAttrB = pB->ToElement()->FirstAttribute();
        for (; pAttrA && pAttrB; pAttrA = pAttrA->Next(), pAttrB = pAttrB->Next())
            if (std::strcmp(pAttrA->Name(), pAttrB->Name()) != 0 || std::strcmp(pAttrA->Value(), pAttrB->Value()) != 0)
                return false;
        if (pAttrA || pAttrB)
            return false;
    }
    const auto Next = [](const TiXmlNode* pNode) {
        while (pNode && pNode->ToText() && pNode->ValueStr().empty())
            pNode = pNode->NextSibling();
        return pNode;
    };
    const TiXmlNode* pChildA = Next(pA->FirstChild());
    const TiXmlNode* pChildB = Next(pB->FirstChild());
    for (; pChildA && pChildB; pChildA = Next(pChildA->NextSibling()), pChildB = Next(pChildB->NextSibling()))
        if (!SameMarkup(pChildA, pChildB))
            return false;
    return !pChildA && !pChildB;
}

// TinyXML prints some documents that it cannot read back as they were (an element without a
// name, text beside elements, a stray UTF-8 lead byte before a "<"). Such a document is neither
// loaded nor saved: a save would destroy or change the file.
bool ReadsBack(const TiXmlDocument& Document)
{
    TiXmlPrinter Printed;
    Document.Accept(&Printed);
    TiXmlDocument Copy;
    Copy.Parse(Printed.CStr(), nullptr, TIXML_ENCODING_UTF8);
    return !Copy.Error() && SameMarkup(&Document, &Copy);
}

// Zero bytes behind the text handed to the parser: more than the longest UTF-8 sequence.
constexpr size_t s_ParsePadding = 16;

bool NestingWithin(const std::string& Text, int iLimit, int& iLine)
{
    size_t uiOpen = 0;
    for (char ch : Text)
        if (ch == '<')
            ++uiOpen;
    if (uiOpen <= static_cast<size_t>(iLimit))
        return true; // cannot go deeper than the number of tags

    const size_t uiSize = Text.size();
    int iDepth = 0;
    int iCurrentLine = 1;
    size_t i = 0;
    auto SkipPast = [&](const char* pEnd) {
        const size_t uiFound = Text.find(pEnd, i);
        const size_t uiStop = uiFound == std::string::npos ? uiSize : uiFound + std::strlen(pEnd);
        for (; i < uiStop; ++i)
            if (Text[i] == '\n')
                ++iCurrentLine;
    };
    while (i < uiSize)
    {
        const char ch = Text[i];
        if (ch != '<')
        {
            if (ch == '\n')
                ++iCurrentLine;
            ++i;
            continue;
        }
        if (Text.compare(i, 4, "<!--") == 0)
        {
            SkipPast("-->");
        }
        else if (Text.compare(i, 9, "<![CDATA[") == 0)
        {
            SkipPast("]]>");
        }
        else if (i + 1 < uiSize && (Text[i + 1] == '!' || Text[i + 1] == '?'))
        {
            SkipPast(">");
        }
        else if (i + 1 < uiSize && Text[i + 1] == '/')
        {
            if (iDepth > 0)
                --iDepth;
            SkipPast(">");
        }
        else
        {
            const int iTagLine = iCurrentLine;
            size_t k = i + 1;
            char chQuote = 0;
            for (; k < uiSize; ++k)
            {
                const char c = Text[k];
                if (c == '\n')
                    ++iCurrentLine;
                if (chQuote)
                {
                    if (c == chQuote)
                        chQuote = 0;
                }
                else if (c == '"' || c == '\'')
                {
                    chQuote = c;
                }
                else if (c == '>')
                {
                    break;
                }
            }
            const bool bEmpty = k < uiSize && Text[k - 1] == '/';
            if (!bEmpty && ++iDepth > iLimit)
            {
                iLine = iTagLine;
                return false;
            }
            i = k < uiSize ? k + 1 : uiSize;
        }
    }
    return true;
}

bool ValidateArray(const TiXmlElement* pElement, CORVTString& Error)
{
    for (; pElement; pElement = pElement->NextSiblingElement())
    {
        if (IsKey(pElement))
        {
            Error.append(
                StringFromFormat("ERROR: Array elements cannot contain a <key> tag! Line: %d\n", pElement->Row()));
            return false;
        }
    }
    return true;
}

bool ValidateDictionary(const TiXmlElement* pElement, CORVTString& Error)
{
    while (pElement)
    {
        if (!IsKey(pElement))
        {
            Error.append(StringFromFormat("ERROR: Missing <key> tag on line: %d\n", pElement->Row()));
            return false;
        }
        const TiXmlElement* pValue = pElement->NextSiblingElement();
        if (!pValue)
        {
            Error.append("ERROR: Key missing value!");
            return false;
        }
        if (IsKey(pValue))
        {
            Error.append(StringFromFormat("ERROR: Key missing value on line: %d\n", pValue->Row()));
            return false;
        }
        if (IsNamed(pValue, eTypeDict))
        {
            if (!ValidateDictionary(pValue->FirstChildElement(), Error))
                return false;
        }
        else if (IsNamed(pValue, eTypeArray))
        {
            if (!ValidateArray(pValue->FirstChildElement(), Error))
                return false;
        }
        pElement = pValue->NextSiblingElement();
    }
    return true;
}

// Recreates a missing declaration, root and root dictionary, then checks that every dictionary
// holds key/value pairs and no array holds a key. The repair does not mark anything modified.
bool RepairAndValidate(TiXmlDocument& Document, CORVTString& Error)
{
    TiXmlNode* pFirst = Document.FirstChild();
    // TinyXML writes the declaration's attributes as it read them, unescaped; one holding a quote,
    // "&" or "<" would make the saved file unreadable, so such a declaration is replaced.
    if (pFirst && pFirst->ToDeclaration())
    {
        const TiXmlDeclaration* pOld = pFirst->ToDeclaration();
        const auto Unsafe = [](const char* pText) { return std::strpbrk(pText, "\"'&<>") != nullptr; };
        if (Unsafe(pOld->Version()) || Unsafe(pOld->Encoding()) || Unsafe(pOld->Standalone()))
        {
            WriteWarning("WARNING: Damaged declaration found at the start. The declaration will be recreated.");
            const TiXmlDeclaration Declaration("1.0", "utf-8", "");
            if (!Document.ReplaceChild(pFirst, Declaration))
            {
                Error.append("Error: Failed to recreate the declaration.\n");
                return false;
            }
            pFirst = Document.FirstChild();
        }
    }
    if (!pFirst || !pFirst->ToDeclaration())
    {
        WriteWarning("WARNING: No declaration found at the start. The declaration will be recreated.");
        const TiXmlDeclaration Declaration("1.0", "utf-8", "");
        TiXmlNode* pInserted =
            pFirst ? Document.InsertBeforeChild(pFirst, Declaration) : Document.InsertEndChild(Declaration);
        if (!pInserted)
        {
            Error.append("Error: Failed to recreate the declaration.\n");
            return false;
        }
    }

    TiXmlElement* pRoot = Document.FirstChildElement();
    if (!pRoot)
    {
        WriteWarning("WARNING: No root <plist> tag found. Tag will be recreated.");
        TiXmlElement* pPlist = new (std::nothrow) TiXmlElement("plist");
        if (!pPlist)
        {
            Error.append("ERROR: Failed to recreate <plist> tag. Out of memory!\n");
            return false;
        }
        pPlist->SetAttribute("version", "1.0");
        // LinkEndChild disposes of a node it refuses.
        if (!Document.LinkEndChild(pPlist))
        {
            Error.append("ERROR: Failed to link <plist> tag!\n");
            return false;
        }
        pRoot = pPlist;
    }

    TiXmlElement* pDictionary = pRoot->FirstChildElement();
    if (!pDictionary || !IsNamed(pDictionary, eTypeDict))
    {
        WriteWarning("WARNING: No <dict> tag found. Tag will be recreated.");
        // The new dictionary goes first, so that lookups and writes use it and whatever the root
        // held stays untouched after it.
        TiXmlElement* pNew = new (std::nothrow) TiXmlElement(s_ElementNames[eTypeDict].pName);
        if (!pNew)
        {
            Error.append("ERROR: Failed to recreate <dict> tag. Out of memory!\n");
            return false;
        }
        TiXmlNode* pLinked = nullptr;
        if (pDictionary)
        {
            pLinked = pRoot->InsertBeforeChild(pDictionary, *pNew);
            delete pNew;
        }
        else
        {
            pLinked = pRoot->LinkEndChild(pNew);
        }
        if (!pLinked)
        {
            Error.append("ERROR: Failed to link <dict> tag!\n");
            return false;
        }
        return true; // the new dictionary is empty
    }
    return ValidateDictionary(pDictionary->FirstChildElement(), Error);
}

TiXmlElement* RootDictionary(TiXmlDocument* pDocument)
{
    TiXmlElement* pRoot = pDocument ? pDocument->FirstChildElement() : nullptr;
    return pRoot ? pRoot->FirstChildElement() : nullptr;
}

CORVTString JoinParentPath(const CORVTArray<CORVTString>& Components)
{
    CORVTString Path;
    for (uint32_t i = 0; i + 1 < Components.size(); ++i)
    {
        Path.append(Components[i]);
        Path.append('/');
    }
    return Path;
}
// The first load notice of this process waiting for the window, and the files already told about.
struct SLoadNotices
{
    std::mutex Mutex;
    QString Pending;
    std::set<std::string> Told;
    std::set<std::string> Cleaned; // files whose stale save copies were looked for
};

SLoadNotices& LoadNotices()
{
    static SLoadNotices s_Notices;
    return s_Notices;
}

// Several store objects load the same file at start-up: one damaged content is told once.
void RecordLoadNotice(const std::string& Path, const std::string& Content, const QString& Text)
{
    SLoadNotices& Notices = LoadNotices();
    std::lock_guard<std::mutex> Lock(Notices.Mutex);
    if (!Notices.Told.insert(Path + '\0' + std::to_string(std::hash<std::string>()(Content))).second)
        return;
    if (Notices.Pending.isEmpty())
        Notices.Pending = Text;
}

// An interrupted save of this file (SIGKILL, power loss) left its copy; once per file and process.
void RemoveStaleCopiesOnce(const std::string& Path)
{
    {
        SLoadNotices& Notices = LoadNotices();
        std::lock_guard<std::mutex> Lock(Notices.Mutex);
        if (!Notices.Cleaned.insert(Path).second)
            return;
    }
    RemoveStaleSaveCopies(QFile::decodeName(QByteArray(Path.c_str())));
}

bool IsBlank(const std::string& Text)
{
    for (char ch : Text)
        if (ch != ' ' && ch != '\t' && ch != '\n' && ch != '\r')
            return false;
    return true;
}

QString DisplayPath(const std::string& Path)
{
    return QFile::decodeName(QByteArray(Path.c_str()));
}

// The document as SaveFile writes it, into memory.
bool Render(const TiXmlDocument& Document, std::string& Bytes)
{
    char* pBuffer = nullptr;
    size_t uiSize = 0;
    FILE* pStream = open_memstream(&pBuffer, &uiSize);
    if (!pStream)
        return false;
    const bool bSaved = Document.SaveFile(pStream) && !std::ferror(pStream);
    const bool bClosed = std::fclose(pStream) == 0;
    if (bSaved && bClosed && pBuffer)
        Bytes.assign(pBuffer, uiSize);
    std::free(pBuffer);
    return bSaved && bClosed;
}
} // namespace

QString CORVPreferences::TakeLoadNotice()
{
    SLoadNotices& Notices = LoadNotices();
    std::lock_guard<std::mutex> Lock(Notices.Mutex);
    QString Text;
    Text.swap(Notices.Pending);
    return Text;
}

struct CORVPreferences::SLookup
{
    TiXmlElement* pKey = nullptr;
    TiXmlElement* pValue = nullptr;
};

CORVPreferences::CORVPreferences(const CORVTString& AppName, int iScope)
    : m_pDocument(nullptr), m_pImpl(new CORVPreferencesLinux), m_AppName(AppName), m_Stamp(0u), m_bWatch(false),
      m_bModified(false), m_bDamaged(false), m_iScope(iScope)
{
    // Stored strings keep their spaces and line breaks exactly; the parser would otherwise
    // collapse runs of white space.
    TiXmlBase::SetCondenseWhiteSpace(false);
}

CORVPreferences::~CORVPreferences()
{
    delete m_pImpl;
    delete m_pDocument;
}

CORVTArray<CORVTString> CORVPreferences::SplitKeyPath(const CORVTString& KeyPath)
{
    CORVTString Path = KeyPath;
    if (!Path.empty() && Path[0] == '/')
        Path = Path.substr(1);
    if (!Path.empty() && Path[Path.size() - 1] == '/')
        Path = Path.substr(0, Path.size() - 1);

    CORVTArray<CORVTString> Components;
    uint32_t uiStart = 0;
    for (;;)
    {
        const uint32_t uiSlash = Path.find_first_of('/', uiStart);
        if (uiSlash == CORVTString::npos)
        {
            Components.Append(Path.substr(uiStart)); // the last one is always kept
            break;
        }
        if (uiSlash > uiStart)
            Components.Append(Path.substr(uiStart, uiSlash - uiStart));
        uiStart = uiSlash + 1;
    }
    return Components;
}

bool CORVPreferences::Load(CORVTString& Error, bool bWatch)
{
    if (!m_pImpl)
        return false;

    // The stamp is taken before reading, so a save that lands meanwhile is seen as a change later.
    CORVTHash Stamp = m_Stamp;
    const bool bStamped = m_pImpl->GetFileStamp(m_AppName, m_iScope, Stamp);

    const std::string FileName = m_pImpl->FileName(m_AppName, m_iScope);
    if (!FileName.empty())
        RemoveStaleCopiesOnce(FileName);
    std::string Content;
    // Damage that keeps the whole file from loading: the store stays without a document and the
    // file as it is; the user hears of it once.
    const auto Refused = [&](const CORVTString& Reason) {
        qCWarning(lcOrvPrefs, "the preference file %s could not be read: %s", FileName.c_str(), Reason.c_str());
        RecordLoadNotice(FileName, Content,
                         QStringLiteral("The settings file %1 could not be read; defaults are in use. The file is "
                                        "left as it is.")
                             .arg(DisplayPath(FileName)));
    };

    SPreferenceFile* pHandle = m_pImpl->OpenFile(m_AppName, 0, m_iScope, false);
    if (!pHandle || !pHandle->pFile)
    {
        Error.append("ERROR: Failed to open filed, or write temporary file!");
        if (pHandle)
            m_pImpl->CloseFile(pHandle, false);
        struct stat Info;
        // A file that is there but cannot be opened (a FIFO, a folder, no permission).
        if (!FileName.empty() && ::stat(FileName.c_str(), &Info) == 0)
            Refused(CORVTString("it cannot be opened as a regular file"));
        return false;
    }

    char Block[s_BlockSize];
    size_t uiRead = 0;
    while ((uiRead = std::fread(Block, 1, sizeof(Block), pHandle->pFile)) > 0)
        Content.append(Block, uiRead);
    int iDeepLine = 0;
    if (!NestingWithin(Content, MaxNestingDepth, iDeepLine))
    {
        Error.append(StringFromFormat("ERROR: Elements nested too deeply on line: %d\n", iDeepLine));
        m_pImpl->CloseFile(pHandle, false);
        Refused(StringFromFormat("elements nested too deeply on line %d", iDeepLine));
        return false;
    }
    m_pImpl->CloseFile(pHandle, false);

    // TinyXML steps over a multi-byte sequence by its lead byte alone, so a stray lead byte among
    // the last bytes of a damaged file would make it read past the end of its own buffer. The text
    // goes to the parser with zero bytes behind it, after the line-end normalisation that
    // TinyXML's file loading would do.
    std::string Text;
    Text.reserve(Content.size() + s_ParsePadding);
    for (size_t i = 0; i < Content.size(); ++i)
    {
        if (Content[i] != '\r')
        {
            Text += Content[i];
            continue;
        }
        Text += '\n';
        if (i + 1 < Content.size() && Content[i + 1] == '\n')
            ++i;
    }
    Text.append(s_ParsePadding, '\0');
    TiXmlDocument* pDocument = new TiXmlDocument;
    pDocument->Parse(Text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    const bool bParsed = !pDocument->Error();

    // A parse error is forgiven when what was read repairs into a valid document (an empty file).
    CORVTString Messages;
    if (!RepairAndValidate(*pDocument, Messages))
    {
        Error.append(Messages);
        if (!bParsed)
            Error.append(
                StringFromFormat("[%d:%d]: %s", pDocument->ErrorRow(), pDocument->ErrorCol(), pDocument->ErrorDesc()));
        // A damaged file is never taken in part: the store keeps what it had (nothing on the first
        // load, so every setting takes its default) and never writes the fragment over the file.
        delete pDocument;
        if (!IsBlank(Content))
            Refused(Messages);
        return false;
    }

    if (!ReadsBack(*pDocument))
    {
        Error.append("ERROR: The file holds markup that would not read back after a save\n");
        delete pDocument;
        Refused(CORVTString("it holds markup that would not read back after a save"));
        return false;
    }

    // Read only in part: what was read is used, and the bytes are kept for the first save.
    // A NUL byte ends the parser's text wherever it stands, so whatever came after it is lost too.
    const bool bDamaged = (!bParsed || Content.find('\0') != std::string::npos) && !IsBlank(Content);
    if (bDamaged)
    {
        qCWarning(lcOrvPrefs, "the preference file %s was read only up to line %d, column %d (%s)", FileName.c_str(),
                  pDocument->ErrorRow(), pDocument->ErrorCol(), pDocument->ErrorDesc());
        RecordLoadNotice(
            FileName, Content,
            QStringLiteral("The settings file %1 is damaged and could only be read in part; "
                           "defaults are in use for the rest. Its content is kept as %2 "
                           "before it is written again.")
                .arg(DisplayPath(FileName), QFileInfo(DisplayPath(FileName)).fileName() + QStringLiteral(".damaged")));
    }
    m_bDamaged = bDamaged;
    if (bDamaged)
        m_DamagedBytes = Content;
    else
        std::string().swap(m_DamagedBytes);

    delete m_pDocument;
    m_pDocument = pDocument;
    m_bWatch = bWatch;
    if (bWatch)
    {
        if (bStamped)
            m_Stamp = Stamp;
        else
            m_pImpl->GetFileStamp(m_AppName, m_iScope, m_Stamp); // the template was just created
    }
    return true;
}

bool CORVPreferences::Save(bool bForce)
{
    if (!m_pImpl || !m_pDocument)
        return false;
    if (!bForce && !m_bModified)
        return true;
    // Writes into a damaged document (text beside the entries of a dictionary, for one) can leave
    // markup that reads back as something else; the file then keeps what it had.
    if (!ReadsBack(*m_pDocument))
        return false;

    // The bytes of a file read only in part are kept before anything is written over them.
    if (m_bDamaged && !KeepDamagedCopy())
        return false;
    std::string Bytes;
    if (!Render(*m_pDocument, Bytes))
        return false;
    CORVTString Error;
    if (!m_pImpl->ReplaceFile(m_AppName, m_iScope, Bytes, Error))
    {
        qCWarning(lcOrvPrefs, "the preferences could not be saved: %s", Error.c_str());
        return false;
    }

    m_bDamaged = false;
    std::string().swap(m_DamagedBytes);
    m_bModified = false;
    if (m_bWatch)
        m_pImpl->GetFileStamp(m_AppName, m_iScope, m_Stamp);
    return true;
}

bool CORVPreferences::KeepDamagedCopy()
{
    const std::string FileName = m_pImpl->FileName(m_AppName, m_iScope);
    if (FileName.empty())
        return false;
    const QString Base = DisplayPath(FileName) + QStringLiteral(".damaged");
    const QByteArray Damaged(m_DamagedBytes.data(), static_cast<qsizetype>(m_DamagedBytes.size()));
    for (int iNumber = 0; iNumber < 1000; ++iNumber)
    {
        const QString Candidate = iNumber == 0 ? Base : Base + QLatin1Char('.') + QString::number(iNumber);
        struct stat Info;
        if (::lstat(QFile::encodeName(Candidate).constData(), &Info) == 0)
        {
            // Another store object over the same file may have kept this very copy already.
            QByteArray Existing;
            QString ReadError;
            if (S_ISREG(Info.st_mode) && ReadFileBytes(Candidate, Existing, ReadError) && Existing == Damaged)
                return true;
            continue; // an older copy is never overwritten
        }
        QString WriteError;
        if (!WriteFileAtomically(Candidate, Damaged, WriteError))
        {
            qCWarning(lcOrvPrefs, "the damaged preference file could not be kept: %s", qPrintable(WriteError));
            return false;
        }
        // The copy is as private as the file it was made from.
        struct stat Original;
        if (::stat(FileName.c_str(), &Original) == 0)
            ::chmod(QFile::encodeName(Candidate).constData(), Original.st_mode & 0777);
        qCWarning(lcOrvPrefs, "the damaged preference file was kept as %s", qPrintable(Candidate));
        return true;
    }
    qCWarning(lcOrvPrefs, "the damaged preference file could not be kept: too many copies beside it");
    return false;
}

bool CORVPreferences::Lookup(const CORVTArray<CORVTString>& Components, SLookup& Found) const
{
    TiXmlElement* pDictionary = RootDictionary(m_pDocument);
    TiXmlElement* pElement = pDictionary ? pDictionary->FirstChildElement() : nullptr;
    uint32_t uiComponent = 0;
    const uint32_t uiLast = Components.size() - 1;
    while (pElement)
    {
        const char* pText = TextOf(pElement);
        TiXmlElement* pValue = pElement->NextSiblingElement();
        if (pText && Components[uiComponent] == pText)
        {
            if (!pValue)
                return false;
            if (uiComponent == uiLast)
            {
                Found.pKey = pElement;
                Found.pValue = pValue;
                return true;
            }
            pElement = pValue->FirstChildElement();
            ++uiComponent;
            continue;
        }
        if (!pValue)
            return false;
        pElement = pValue->NextSiblingElement();
    }
    return false;
}

TiXmlElement* CORVPreferences::CreateKeyPath(const CORVTArray<CORVTString>& Components, int iTypeCode)
{
    TiXmlElement* pParent = RootDictionary(m_pDocument);
    if (!pParent)
        return nullptr;
    const uint32_t uiLast = Components.size() - 1;
    for (uint32_t i = 0; i <= uiLast; ++i)
    {
        if (i != uiLast)
        {
            TiXmlElement* pFound = nullptr;
            for (TiXmlElement* pElement = pParent->FirstChildElement(); pElement;)
            {
                const char* pText = TextOf(pElement);
                TiXmlElement* pValue = pElement->NextSiblingElement();
                if (pText && Components[i] == pText)
                {
                    if (!pValue)
                        return nullptr;
                    pFound = pValue;
                    break;
                }
                pElement = pValue ? pValue->NextSiblingElement() : nullptr;
            }
            if (pFound)
            {
                // Entries written into anything but a dictionary could never be read back.
                if (!IsNamed(pFound, eTypeDict))
                    return nullptr;
                pParent = pFound;
                continue;
            }
        }

        TiXmlElement* pKey = new (std::nothrow) TiXmlElement(s_KeyName);
        if (!pKey)
            return nullptr;
        pKey->LinkEndChild(new TiXmlText(Components[i].c_str()));
        const int iCode = i == uiLast ? iTypeCode : static_cast<int>(eTypeDict);
        TiXmlElement* pValue = new (std::nothrow) TiXmlElement(s_ElementNames[iCode].pName);
        if (!pValue)
        {
            delete pKey;
            return nullptr;
        }
        if (i == uiLast && iCode != eTypeTrue && iCode != eTypeFalse)
            pValue->LinkEndChild(new TiXmlText(""));
        pParent->LinkEndChild(pKey);
        pParent->LinkEndChild(pValue);
        if (i == uiLast)
            return pValue;
        pParent = pValue;
    }
    return nullptr;
}

bool CORVPreferences::ReloadIfChanged()
{
    if (m_bModified || !m_bWatch || !m_pImpl)
        return true;
    CORVTHash Current = m_Stamp;
    if (!m_pImpl->GetFileStamp(m_AppName, m_iScope, Current) || Current == m_Stamp)
        return true;
    CORVTString Scratch;
    return Load(Scratch, true);
}

bool CORVPreferences::Exists(const CORVTString& KeyPath)
{
    SLookup Found;
    return m_pDocument && Lookup(SplitKeyPath(KeyPath), Found);
}

int CORVPreferences::GetBool(const CORVTString& KeyPath, bool& bValue)
{
    if (!m_pDocument)
        return CRITICAL_ERROR;
    SLookup Found;
    if (!Lookup(SplitKeyPath(KeyPath), Found))
        return NO_VALUE;
    if (!IsNamed(Found.pValue, eTypeTrue) && !IsNamed(Found.pValue, eTypeFalse))
        return INCORRECT_TYPE;
    bValue = IsNamed(Found.pValue, eTypeTrue);
    return SUCCESS;
}

int CORVPreferences::GetBool(const CORVTString& KeyPath, bool& bValue, bool bDefault)
{
    const int iResult = GetBool(KeyPath, bValue);
    if (iResult == NO_VALUE || iResult == INCORRECT_TYPE || iResult == CRITICAL_ERROR)
        bValue = bDefault;
    return iResult;
}

// The text of a value element of the given name. A failed reload is returned as -CRITICAL_ERROR so
// that the typed reads can tell it from "no document": only the latter stores their default.
int CORVPreferences::ReadText(const CORVTString& KeyPath, const char* pElementName, CORVTString& Value)
{
    if (!m_pDocument)
        return CRITICAL_ERROR;
    if (!ReloadIfChanged())
        return -CRITICAL_ERROR; // told apart from "no document": no default after a failed reload
    SLookup Found;
    if (!Lookup(SplitKeyPath(KeyPath), Found))
        return NO_VALUE;
    if (std::strcmp(Found.pValue->Value(), pElementName) != 0)
        return INCORRECT_TYPE;
    const TiXmlNode* pChild = Found.pValue->FirstChild();
    if (!pChild || !pChild->ToText())
        return NO_VALUE;
    const std::string& Text = pChild->ValueStr();
    Value.assign(Text.data(), static_cast<uint32_t>(Text.size()));
    return SUCCESS;
}

namespace
{
// Reads an int the way an input stream does: leading white space skipped, "12abc" gives 12.
bool ParseInt(const CORVTString& Text, int& iValue)
{
    std::istringstream Stream(std::string(Text.c_str(), Text.size()));
    Stream.imbue(std::locale::classic());
    int iParsed = 0;
    Stream >> iParsed;
    if (Stream.fail())
        return false;
    iValue = iParsed;
    return true;
}
} // namespace

int CORVPreferences::GetInt(const CORVTString& KeyPath, int& iValue)
{
    CORVTString Text;
    const int iResult = ReadText(KeyPath, s_ElementNames[eTypeInteger].pName, Text);
    if (iResult != SUCCESS)
        return iResult < 0 ? CRITICAL_ERROR : iResult;
    return ParseInt(Text, iValue) ? SUCCESS : INCORRECT_TYPE;
}

int CORVPreferences::GetInt(const CORVTString& KeyPath, int& iValue, int iDefault)
{
    CORVTString Text;
    const int iResult = ReadText(KeyPath, s_ElementNames[eTypeInteger].pName, Text);
    if (iResult < 0)
        return CRITICAL_ERROR;
    if (iResult != SUCCESS)
    {
        iValue = iDefault;
        return iResult;
    }
    // A text that does not parse keeps the output as it was.
    return ParseInt(Text, iValue) ? SUCCESS : INCORRECT_TYPE;
}

int CORVPreferences::GetString(const CORVTString& KeyPath, CORVTString& Value)
{
    CORVTString Text;
    const int iResult = ReadText(KeyPath, s_ElementNames[eTypeString].pName, Text);
    if (iResult != SUCCESS)
        return iResult < 0 ? CRITICAL_ERROR : iResult;
    Value = Text;
    return SUCCESS;
}

int CORVPreferences::GetString(const CORVTString& KeyPath, CORVTString& Value, const CORVTString& Default)
{
    CORVTString Text;
    const int iResult = ReadText(KeyPath, s_ElementNames[eTypeString].pName, Text);
    if (iResult < 0)
        return CRITICAL_ERROR;
    Value = iResult == SUCCESS ? Text : Default;
    return iResult;
}

int CORVPreferences::GetArray(const CORVTString& KeyPath, CORVTArray<CORVTString>& Values)
{
    if (!m_pDocument || !ReloadIfChanged())
        return CRITICAL_ERROR;
    SLookup Found;
    if (!Lookup(SplitKeyPath(KeyPath), Found))
        return NO_VALUE;
    if (strcasecmp(Found.pValue->Value(), s_ElementNames[eTypeArray].pName) != 0)
        return INCORRECT_TYPE;
    for (const TiXmlElement* pItem = Found.pValue->FirstChildElement(); pItem; pItem = pItem->NextSiblingElement())
    {
        const char* pText = TextOf(pItem);
        Values.Append(pText ? CORVTString(pText) : CORVTString());
    }
    return SUCCESS;
}

int CORVPreferences::GetData(const CORVTString& KeyPath, char*& pData, unsigned int& uiSize)
{
    CORVTString Text;
    const int iResult = ReadText(KeyPath, s_ElementNames[eTypeData].pName, Text);
    if (iResult != SUCCESS)
        return iResult < 0 ? CRITICAL_ERROR : iResult;

    // Line breaks, padding and anything else outside the alphabet go before decoding.
    std::string Code;
    Code.reserve(Text.size());
    for (uint32_t i = 0; i < Text.size(); ++i)
    {
        const char ch = Text[i];
        if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '+' || ch == '/')
            Code.push_back(ch);
    }
    CImmutableByteWrapper Input(Code.data(), Code.data() + Code.size());
    std::istream InputStream(&Input);
    CVectorByteWrapper Output;
    std::ostream OutputStream(&Output);
    base64::decoder Decoder(s_BlockSize);
    Decoder.decode(InputStream, OutputStream);
    if (InputStream.bad() || OutputStream.bad())
        return CRITICAL_ERROR;

    const std::vector<char>& Bytes = Output.Bytes();
    pData = new char[Bytes.size()];
    if (!Bytes.empty())
        std::memcpy(pData, Bytes.data(), Bytes.size());
    uiSize = static_cast<unsigned int>(Bytes.size());
    return SUCCESS;
}

int CORVPreferences::PrepareWrite(const CORVTString& KeyPath, int iTypeCode, TiXmlElement*& pValue)
{
    if (!m_pDocument)
        return CRITICAL_ERROR;
    if (KeyPath.empty() || !IsUtf8(KeyPath.c_str()))
        return INVALID_KEY;
    if (!ReloadIfChanged())
        return CRITICAL_ERROR;
    const CORVTArray<CORVTString> Components = SplitKeyPath(KeyPath);
    SLookup Found;
    if (Lookup(Components, Found))
    {
        pValue = Found.pValue; // keeps its element name, whatever it was stored as
        return SUCCESS;
    }
    pValue = CreateKeyPath(Components, iTypeCode);
    return pValue ? SUCCESS : CRITICAL_ERROR;
}

int CORVPreferences::WriteText(const CORVTString& KeyPath, int iTypeCode, const char* pText)
{
    if (m_pDocument && !KeyPath.empty() && !IsUtf8(pText))
        return INCORRECT_TYPE; // would make the file unreadable; nothing is written
    TiXmlElement* pValue = nullptr;
    const int iResult = PrepareWrite(KeyPath, iTypeCode, pValue);
    if (iResult != SUCCESS)
        return iResult;
    TiXmlNode* pChild = pValue->FirstChild();
    if (pChild && pChild->ToText())
        pChild->SetValue(pText);
    else if (!pChild)
        pValue->LinkEndChild(new TiXmlText(pText));
    else
        return INCORRECT_TYPE; // a dictionary or other structure is there: nothing was written
    m_bModified = true;
    return SUCCESS;
}

int CORVPreferences::SetBool(const CORVTString& KeyPath, bool bValue)
{
    TiXmlElement* pValue = nullptr;
    const int iResult = PrepareWrite(KeyPath, bValue ? eTypeTrue : eTypeFalse, pValue);
    if (iResult != SUCCESS)
        return iResult;
    pValue->SetValue(s_ElementNames[bValue ? eTypeTrue : eTypeFalse].pName);
    pValue->Clear(); // the name is the value; leftover text would make an invalid property list
    m_bModified = true;
    return SUCCESS;
}

int CORVPreferences::SetInt(const CORVTString& KeyPath, int iValue)
{
    char Text[16];
    std::snprintf(Text, sizeof(Text), "%d", iValue);
    return WriteText(KeyPath, eTypeInteger, Text);
}

int CORVPreferences::SetString(const CORVTString& KeyPath, const CORVTString& Value)
{
    return WriteText(KeyPath, eTypeString, Value.c_str());
}

int CORVPreferences::SetString(const CORVTString& KeyPath, const char* pValue)
{
    return WriteText(KeyPath, eTypeString, pValue ? pValue : "");
}

int CORVPreferences::SetArray(const CORVTString& KeyPath, const CORVTArray<CORVTString>& Values)
{
    if (m_pDocument && !KeyPath.empty())
        for (uint32_t i = 0; i < Values.size(); ++i)
            if (!IsUtf8(Values[i].c_str()))
                return INCORRECT_TYPE;
    TiXmlElement* pValue = nullptr;
    const int iResult = PrepareWrite(KeyPath, eTypeArray, pValue);
    if (iResult != SUCCESS)
        return iResult;
    pValue->Clear();
    for (uint32_t i = 0; i < Values.size(); ++i)
    {
        TiXmlElement* pItem = new TiXmlElement(s_ElementNames[eTypeString].pName);
        pItem->LinkEndChild(new TiXmlText(Values[i].c_str()));
        pValue->LinkEndChild(pItem);
    }
    m_bModified = true;
    return SUCCESS;
}

int CORVPreferences::SetData(const CORVTString& KeyPath, const char* pData, unsigned int uiSize)
{
    if (!m_pDocument)
        return CRITICAL_ERROR;
    if (KeyPath.empty())
        return INVALID_KEY;
    CImmutableByteWrapper Input(pData, pData + (pData ? uiSize : 0));
    std::istream InputStream(&Input);
    std::ostringstream OutputStream;
    base64::encoder Encoder(s_BlockSize);
    Encoder.encode(InputStream, OutputStream);
    if (OutputStream.fail())
        return CRITICAL_ERROR;
    return WriteText(KeyPath, eTypeData, OutputStream.str().c_str());
}

int CORVPreferences::Remove(const CORVTString& KeyPath)
{
    if (!m_pDocument)
        return NO_VALUE;
    // A removal is a change like any write: it starts from the file as others left it and is
    // saved by the next Save(false).
    if (!ReloadIfChanged())
        return CRITICAL_ERROR;
    return RemoveAtDepth(KeyPath, 0);
}

int CORVPreferences::RemoveAtDepth(const CORVTString& KeyPath, int iDepth)
{
    const CORVTArray<CORVTString> Components = SplitKeyPath(KeyPath);
    SLookup Found;
    if (!m_pDocument || !Lookup(Components, Found))
        return NO_VALUE;
    if (iDepth > 0 && Found.pValue->FirstChildElement())
        return SUCCESS;
    // The key the lookup matched goes with its value, also when a comment stands between them.
    TiXmlNode* pParent = Found.pValue->Parent();
    pParent->RemoveChild(Found.pKey);
    pParent->RemoveChild(Found.pValue);
    m_bModified = true;
    const CORVTString ParentPath = JoinParentPath(Components);
    if (!ParentPath.empty())
        RemoveAtDepth(ParentPath, iDepth + 1);
    return SUCCESS;
}
