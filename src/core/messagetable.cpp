/*
 * Turns one block of UTF-8 literals into three parallel forms of each message, as QString, plain C
 * pointer and CORVTString, so that callers need no conversion of their own. The accessors at the
 * end all go through Table(), which owns the single instance, and hand out references or pointers
 * into it. Nothing checks the message number: it must be below MessageCount, or the lookup reads
 * past the arrays.
 */
#include "core/messagetable.h"

namespace
{
// One block of null-terminated UTF-8 texts, one per message number.
const char* const s_Block[MessageCount] = {
    /*  0 */ "All files",
    /*  1 */ "All supported formats",
    /*  2 */ "GLSL",
    /*  3 */ "GLSL:ES",
    /*  4 */ "HLSL",
    /*  5 */ "OpenCL",
    /*  6 */ "Background colour",
    /*  7 */ "Bold",
    /*  8 */ "Browse...",
    /*  9 */ "Code Elements",
    /* 10 */ "Colour compiler output",
    /* 11 */ "ERROR: The compiler returned a critical error. Please check that the command line arguments are valid.",
    /* 12 */ "Compiler Output",
    /* 13 */ "Version:",
    /* 14 */ "Compiler:",
    /* 15 */ "Compiler:",
    /* 16 */ "Compile failed.",
    /* 17 */ "Compile succeeded.",
    /* 18 */ "Cursor Matcing",
    /* 19 */ "Custom Compiler",
    /* 20 */ "Defaults",
    /* 21 */ "Enable cursor matching",
    /* 22 */ "Error colour",
    /* 23 */ "Error while reading file:",
    /* 24 */ "Error while writing file:",
    /* 25 */ "The compiler returned an unexpected result! Please check the executable.",
    /* 26 */ "The compiler path is invalid. Please check that it is correct.",
    /* 27 */ "ERROR: Failed to execute compiler. Please check the path is valid.",
    /* 28 */ "Failed to open file:",
    /* 29 */ "Error while parsing OEF:",
    /* 30 */ "Failed to save file:",
    /* 31 */
    "A blank fragment shader for use with OpenGL:ES 2.0 and OpenGL:ES 3.0.\n\nBackground compiling is enabled for this type.",
    /* 32 */
    "A basic template for a Orvane Effect file for use with OpenGL:ES 2.0 and OpenGL:ES 3.0.\n\nBackground compiling is enabled for this type.",
    /* 33 */
    "A blank vertex shader for use with OpenGL:ES 2.0 and OpenGL:ES 3.0.\n\nBackground compiling is enabled for this type.",
    /* 34 */ "A blank fragment shader for use with 'desktop' OpenGL.",
    /* 35 */ "A basic template for a Orvane Effect file for use with 'desktop' OpenGL.",
    /* 36 */ "A blank vertex shader for use with 'desktop' OpenGL.",
    /* 37 */ "A blank fragment shader for use with Microsoft DirectX.",
    /* 38 */ "A blank effect for use with Microsoft DirectX.",
    /* 39 */ "A blank geometry shader for use with Microsoft DirectX.",
    /* 40 */ "A blank vertex shader for use with Microsoft DirectX.",
    /* 41 */ "A blank OpenCL kernel for general-purpose computing.",
    /* 42 */ "A plain text file.",
    /* 43 */ "GLSL:ES Fragment Shader",
    /* 44 */ "Orvane Effect File (GLSL:ES)",
    /* 45 */ "GLSL:ES Vertex Shader",
    /* 46 */ "GLSL Fragment Shader",
    /* 47 */ "Orvane Effect File (GLSL)",
    /* 48 */ "GLSL Vertex Shader",
    /* 49 */ "HLSL Fragment Shader",
    /* 50 */ "HLSL FX File",
    /* 51 */ "HLSL Geometry Shader",
    /* 52 */ "HLSL Vertex Shader",
    /* 53 */ "OpenCL Kernel",
    /* 54 */ "Plain Text",
    /* 55 */ "Find Results",
    /* 56 */ "Font colour",
    /* 57 */ "Font face",
    /* 58 */ "Font size",
    /* 59 */ "Fragment Shader",
    /* 60 */ "Compiler Details",
    /* 61 */ "Custom Compiler Path:",
    /* 62 */ "Highlight find results",
    /* 63 */ "Location for temporary files:",
    /* 64 */ "ERROR: Malformed profile file.",
    /* 65 */ "Not enough memory to load file.",
    /* 66 */ "Kernel",
    /* 67 */ "Reason: %s",
    /* 68 */ "Sample:",
    /* 69 */ "Select Compiler",
    /* 70 */ "Select Directory",
    /* 71 */ "Supported options:",
    /* 72 */ "Tab",
    /* 73 */ "Tab size",
    /* 74 */ "ERROR: Could not create temporary file. Please check that the temporary directory is writable.",
    /* 75 */ "Treat tabs as spaces",
    /* 76 */ "Underline",
    /* 77 */ "Vertex Shader",
    /* 78 */ "Warning colour",
};

// Entry i of each array comes from s_Block[i], so one number gives the same text in all three
// forms.
struct STable
{
    QString Language;
    QString Texts[MessageCount];
    // These point at the string literals themselves, which live as long as the program, so nothing
    // has to free them.
    const char* CTexts[MessageCount];
    // Unlike the plain pointers, each of these owns a copy of its text.
    CORVTString Strings[MessageCount];
};

// The language runs the initialiser of a function-local static once, even when several threads
// arrive together; the others wait until the table is complete.
const STable& Table()
{
    // Built once, on the first lookup of any form; read-only afterwards.
    static const STable s_Table = [] {
        // The pointers in CTexts have no value yet at this point; the loop below sets every one
        // before the table is returned.
        STable t;
        t.Language = QString::fromUtf8("English");
        // MessageCount and the literal list must change together. A list with too few texts still
        // compiles, and the entries left over at its end are then null pointers.
        for (unsigned int i = 0; i < MessageCount; ++i)
        {
            t.Texts[i] = QString::fromUtf8(s_Block[i]);
            t.CTexts[i] = s_Block[i];
            t.Strings[i].assign(s_Block[i]);
        }
        return t;
    }();
    return s_Table;
}
} // namespace

// The reference stays valid until the static table is destroyed at program exit, so a caller may
// keep it without copying.
const QString& MessageText(unsigned int uiMessage)
{
    return Table().Texts[uiMessage];
}

// Text 67 contains a "%s", so it comes back as a format that still needs its argument.
const char* MessageTextC(unsigned int uiMessage)
{
    return Table().CTexts[uiMessage];
}

const CORVTString& MessageTextS(unsigned int uiMessage)
{
    return Table().Strings[uiMessage];
}

const QString& MessageLanguageName()
{
    return Table().Language;
}
