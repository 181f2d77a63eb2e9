#pragma once
// EShaderDocType: the kind of a document, one bit per type so that families can be tested with a
// mask. It decides how a document is highlighted, whether and how it is compiled, and which icon,
// name and extension it has. The lookups and the detection below keep no state and may be called
// from any thread.

#include <QMetaType>
#include <QString>
#include <cstdint>

#include "core/orvtstring.h"

enum EShaderDocType : uint32_t
{
    eDocPlainText = 0,
    eDocGLSLESVertex = 1,
    eDocGLSLESFragment = 2,
    eDocGLSLVertex = 4,
    eDocGLSLFragment = 8,
    eDocOEFGLSLES = 16,
    eDocOEFGLSL = 32,
    eDocHLSLVertex = 64,
    eDocHLSLFragment = 128,
    eDocHLSLGeometry = 256,
    eDocHLSLFX = 512,
    eDocOpenCLKernel = 1024,
    // Not a type: the type of an opened file that is still to be detected from its name and text.
    eDocDetect = 2048,

    // Family masks. The effect types 16 and 32 belong to the GLSL:ES and GLSL families in the family
    // tree although their bits lie outside these masks; effect files are tested with eDocEffectMask.
    eDocFamilyPlainText = 0,
    eDocFamilyGLSLES = 3,
    eDocFamilyGLSL = 12,
    eDocFamilyHLSL = 960,
    eDocFamilyOpenCL = 1024,

    // Both effect types; also the type of the single catalogue row for effect files.
    eDocEffectMask = 48,
    // Every type that is highlighted as shader source rather than as an effect file.
    eDocShaderMask = 1999
};

Q_DECLARE_METATYPE(EShaderDocType)

// The display name of a document type ("GLSL:ES Vertex Shader"); empty for any value that is not
// one of the twelve types (48 and eDocDetect included).
QString DocTypeName(uint32_t uiType);

// The name of a family mask ("GLSL:ES" for 3); empty for any value that is not a family mask.
QString DocFamilyName(uint32_t uiMask);

// The description shown for a type in the new-file dialog; empty for any other value.
QString DocTypeDescription(uint32_t uiType);

// The type of an opened document from its extension (exact, case-sensitive) and its content.
// Desktop GLSL types are never detected: such a file opens as GLSL:ES or plain text.
EShaderDocType DetectDocumentType(const char* pText, const CORVTString& Extension);

// The extension of a path as the editor uses it for detection: everything after the last ".",
// case kept (a dot in a folder name counts when the file name has none); empty without a dot.
CORVTString DocumentExtension(const QString& Path);
