/*
 * Holds the pattern lists as constant tables and answers two kinds of question about them.
 * RuleSets() hands out the table that ties each list to a rule type and a mask of document types,
 * which is what a highlighter needs to find words. The four functions at the end give the rule
 * type for code, comments, preprocessor lines or numbers of a document type; they share Lookup(),
 * which walks a small table of families and returns the chosen column of the first match. Nothing
 * here changes at run time, so the calls may come in any order.
 */
#include "highlight/highlightrules.h"

// The word lists of every language. Each entry is a pattern as the highlighter applies it; apart from
// the few shown as real patterns, every entry is one word between word boundaries.

namespace
{
// The doubled backslash is needed: "\\b" reaches the regular expression as a word boundary, while
// "\b" in C++ is a backspace character. Twenty words, among them long, half, hvec2 and sampler1D,
// also stand in GLSLESTypes. Such a word matches both sets, and the set with the higher rule type
// gives it its format, so removing it from one list can change its colour or leave it as it was,
// depending on which list loses it.
const char* const GLSLESKeywords[] = {
    "\\battribute\\b", "\\bconst\\b", "\\buniform\\b", "\\bvarying\\b", "\\bbreak\\b",
    "\\bcontinue\\b", "\\bdo\\b", "\\bfor\\b", "\\bwhile\\b", "\\bif\\b", "\\belse\\b", "\\bin\\b",
    "\\bout\\b", "\\binout\\b", "\\btrue\\b", "\\bfalse\\b", "\\blowp\\b", "\\bmediump\\b",
    "\\bhighp\\b", "\\bprecision\\b", "\\binvariant\\b", "\\bdiscard\\b", "\\breturn\\b",
    "\\bstruct\\b", "\\basm\\b", "\\bclass\\b", "\\bunion\\b", "\\benum\\b", "\\btypedef\\b",
    "\\btemplate\\b", "\\bthis\\b", "\\bpacked\\b", "\\bgoto\\b", "\\bswitch\\b", "\\bdefault\\b",
    "\\binline\\b", "\\bnoinline\\b", "\\bvolatile\\b", "\\bpublic\\b", "\\bstatic\\b", "\\bextern\\b",
    "\\bexternal\\b", "\\binterface\\b", "\\bflat\\b", "\\bsuperp\\b", "\\binput\\b", "\\boutput\\b",
    "\\bsizeof\\b", "\\bcast\\b", "\\bnamespace\\b", "\\busing\\b", "\\blayout\\b", "\\bcentroid\\b",
    "\\bsmooth\\b", "\\bcase\\b", "\\bcoherent\\b", "\\brestrict\\b", "\\breadonly\\b",
    "\\bwriteonly\\b", "\\bresource\\b", "\\batomic_uint\\b", "\\bnoperspective\\b", "\\bpatch\\b",
    "\\bsample\\b", "\\bsubroutine\\b", "\\bcommon\\b", "\\bpartition\\b", "\\bactive\\b",
    "\\blong\\b", "\\bshort\\b", "\\bdouble\\b", "\\bhalf\\b", "\\bfixed\\b", "\\bunsigned\\b",
    "\\bhvec2\\b", "\\bhvec3\\b", "\\bhvec4\\b", "\\bdvec2\\b", "\\bdvec3\\b", "\\bdvec4\\b",
    "\\bfvec2\\b", "\\bfvec3\\b", "\\bfvec4\\b", "\\bsampler3DRect\\b", "\\bfilter\\b",
    "\\bimage1D\\b", "\\bimage2D\\b", "\\bimage3D\\b", "\\bimageCube\\b", "\\biimage1D\\b",
    "\\biimage2D\\b", "\\biimage3D\\b", "\\biimageCube\\b", "\\buimage1D\\b", "\\buimage2D\\b",
    "\\buimage3D\\b", "\\buimageCube\\b", "\\bimage1DArray\\b", "\\bimage2DArray\\b",
    "\\biimage1DArray\\b", "\\biimage2DArray\\b", "\\buimage1DArray\\b", "\\buimage2DArray\\b",
    "\\bimage1DShadow\\b", "\\bimage2DShadow\\b", "\\bimage1DArrayShadow\\b",
    "\\bimage2DArrayShadow\\b", "\\bimageBuffer\\b", "\\biimageBuffer\\b", "\\buimageBuffer\\b",
    "\\bsampler1D\\b", "\\bsampler1DShadow\\b", "\\bsampler1DArray\\b", "\\bsampler1DArrayShadow\\b",
    "\\bisampler1D\\b", "\\bisampler1DArray\\b", "\\busampler1D\\b", "\\busampler1DArray\\b",
    "\\bsampler2DRect\\b", "\\bsampler2DRectShadow\\b", "\\bisampler2DRect\\b", "\\busampler2DRect\\b",
    "\\bsamplerBuffer\\b", "\\bisamplerBuffer\\b", "\\busamplerBuffer\\b", "\\bsampler2DMS\\b",
    "\\bisampler2DMS\\b", "\\busampler2DMS\\b", "\\bsampler2DMSArray\\b", "\\bisampler2DMSArray\\b",
    "\\busampler2DMSArray\\b"
};

// Digits and the letter x are word characters, so "mat4x4" is one word and the entry for mat4 does
// not match inside it. That is why the nine sized forms from mat2x2 to mat4x4 have entries of
// their own beside mat2, mat3 and mat4. The same holds for sampler2D, sampler2DArray and
// sampler2DArrayShadow: a longer name is not covered by its shorter beginning.
const char* const GLSLESTypes[] = {
    "\\bfloat\\b", "\\bint\\b", "\\bvoid\\b", "\\bbool\\b", "\\bmat2\\b", "\\bmat3\\b", "\\bmat4\\b",
    "\\bvec2\\b", "\\bvec3\\b", "\\bvec4\\b", "\\bivec2\\b", "\\bivec3\\b", "\\bivec4\\b",
    "\\bbvec2\\b", "\\bbvec3\\b", "\\bbvec4\\b", "\\bsampler2D\\b", "\\bsampler3D\\b",
    "\\bsamplerCube\\b", "\\blong\\b", "\\bshort\\b", "\\bdouble\\b", "\\bhalf\\b", "\\bfixed\\b",
    "\\bunsigned\\b", "\\bhvec2\\b", "\\bhvec3\\b", "\\bhvec4\\b", "\\bdvec2\\b", "\\bdvec3\\b",
    "\\bdvec4\\b", "\\bfvec2\\b", "\\bfvec3\\b", "\\bfvec4\\b", "\\bsampler1D\\b",
    "\\bsampler1DShadow\\b", "\\bsampler2DShadow\\b", "\\bsampler2DRect\\b", "\\bsampler3DRect\\b",
    "\\bsampler2DRectShadow\\b", "\\bmat2x2\\b", "\\bmat3x2\\b", "\\bmat4x2\\b", "\\bmat2x3\\b",
    "\\bmat3x3\\b", "\\bmat4x3\\b", "\\bmat2x4\\b", "\\bmat3x4\\b", "\\bmat4x4\\b",
    "\\bsamplerCubeShadow\\b", "\\bsampler2DArray\\b", "\\bsampler2DArrayShadow\\b",
    "\\bisampler2D\\b", "\\bisampler3D\\b", "\\bisamplerCube\\b", "\\bisampler2DArray\\b",
    "\\busampler2D\\b", "\\busampler3D\\b", "\\busamplerCube\\b", "\\busampler2DArray\\b"
};

// Besides functions this set holds built-in variables such as gl_FragColor, constants such as
// gl_MaxDrawBuffers, and main, so all of these share one rule type and look alike. The underscore
// counts as a word character, so "gl_Position" is matched as a whole. None of the entries is
// repeated in GLSLESKeywords or GLSLESTypes, so within this family no other list competes for
// them.
const char* const GLSLESFunctions[] = {
    "\\bgl_Position\\b", "\\bgl_PointSize\\b", "\\bgl_FragColor\\b", "\\bgl_FragData\\b",
    "\\bgl_PointCoord\\b", "\\bgl_FragCoord\\b", "\\bgl_FrontFacing\\b", "\\bgl_MaxVertexAttribs\\b",
    "\\bgl_MaxVertexUniformVectors\\b", "\\bgl_MaxVaryingVectors\\b",
    "\\bgl_MaxVertexTextureImageUnits\\b", "\\bgl_MaxCombinedTextureImageUnits\\b",
    "\\bgl_MaxTextureImageUnits\\b", "\\bgl_MaxFragmentUniformVectors\\b", "\\bgl_MaxDrawBuffers\\b",
    "\\bgl_DepthRange\\b", "\\bmain\\b", "\\bradians\\b", "\\bdegrees\\b", "\\bsin\\b", "\\bcos\\b",
    "\\btan\\b", "\\basin\\b", "\\bacos\\b", "\\batan\\b", "\\bpow\\b", "\\bexp\\b", "\\blog\\b",
    "\\bexp2\\b", "\\blog2\\b", "\\bsqrt\\b", "\\binversesqrt\\b", "\\babs\\b", "\\bsign\\b",
    "\\bfloor\\b", "\\bceil\\b", "\\bfract\\b", "\\bmod\\b", "\\bmin\\b", "\\bmax\\b", "\\bclamp\\b",
    "\\bmix\\b", "\\bstep\\b", "\\bsmoothstep\\b", "\\blength\\b", "\\bdistance\\b", "\\bdot\\b",
    "\\bcross\\b", "\\bnormalize\\b", "\\bfaceforward\\b", "\\breflect\\b", "\\brefract\\b",
    "\\bmatrixCompMult\\b", "\\blessThan\\b", "\\blessThanEqual\\b", "\\bgreaterThan\\b",
    "\\bgreaterThanEqual\\b", "\\bequal\\b", "\\bnotEqual\\b", "\\bany\\b", "\\ball\\b", "\\bnot\\b",
    "\\btexture2D\\b", "\\btexture2DProj\\b", "\\btexture2DLod\\b", "\\btexture2DProjLod\\b",
    "\\btextureCube\\b", "\\btextureCubeLod\\b", "\\bdFdx\\b", "\\bdFdy\\b", "\\bfwidth\\b"
};

// Many words are shared with other languages: const, for example, is also in GLSLESKeywords,
// HLSLKeywords and OpenCLKeywords. Each list still needs its own copy, because a set applies by
// its own document mask; a word taken out here would lose its format in GLSL documents even though
// the other lists keep it. In the engine's word table such a word is one entry with one bit for
// each set that holds it. No word here recurs in GLSLTypes or GLSLFunctions.
const char* const GLSLKeywords[] = {
    "\\battribute\\b", "\\bconst\\b", "\\buniform\\b", "\\bvarying\\b", "\\bcoherent\\b",
    "\\bvolatile\\b", "\\brestrict\\b", "\\breadonly\\b", "\\bwriteonly\\b", "\\batomic_uint\\b",
    "\\blayout\\b", "\\bcentroid\\b", "\\bflat\\b", "\\bsmooth\\b", "\\bnoperspective\\b",
    "\\bpatch\\b", "\\bsample\\b", "\\bbreak\\b", "\\bcontinue\\b", "\\bdo\\b", "\\bfor\\b",
    "\\bwhile\\b", "\\bswitch\\b", "\\bcase\\b", "\\bdefault\\b", "\\bif\\b", "\\belse\\b",
    "\\bsubroutine\\b", "\\bin\\b", "\\bout\\b", "\\binout\\b", "\\btrue\\b", "\\bfalse\\b",
    "\\binvariant\\b", "\\bdiscard\\b", "\\breturn\\b", "\\blowp\\b", "\\bmediump\\b", "\\bhighp\\b",
    "\\bprecision\\b", "\\bstruct\\b", "\\bcommon\\b", "\\bpartition\\b", "\\bactive\\b", "\\basm\\b",
    "\\bclass\\b", "\\bunion\\b", "\\benum\\b", "\\btypedef\\b", "\\btemplate\\b", "\\bthis\\b",
    "\\bpacked\\b", "\\bresource\\b", "\\bgoto\\b", "\\binline\\b", "\\bnoinline\\b", "\\bpublic\\b",
    "\\bstatic\\b", "\\bextern\\b", "\\bexternal\\b", "\\binterface\\b", "\\bsuperp\\b", "\\binput\\b",
    "\\boutput\\b", "\\bfilter\\b", "\\bsizeof\\b", "\\bcast\\b", "\\bnamespace\\b", "\\busing\\b",
    "\\brow_major\\b"
};

// Unlike the GLSLES pair of lists, this one does not overlap with its keyword list: long, short,
// double, half and fixed are found here and not in GLSLKeywords. They therefore take the type
// format without depending on which of the two sets is applied later. A word added to both lists
// would bring that dependence back.
const char* const GLSLTypes[] = {
    "\\bfloat\\b", "\\bint\\b", "\\bvoid\\b", "\\bbool\\b", "\\bmat2\\b", "\\bmat3\\b", "\\bmat4\\b",
    "\\bvec2\\b", "\\bvec3\\b", "\\bvec4\\b", "\\bivec2\\b", "\\bivec3\\b", "\\bivec4\\b",
    "\\bbvec2\\b", "\\bbvec3\\b", "\\bbvec4\\b", "\\bsampler2D\\b", "\\bsampler3D\\b",
    "\\bsamplerCube\\b", "\\blong\\b", "\\bshort\\b", "\\bdouble\\b", "\\bhalf\\b", "\\bfixed\\b",
    "\\bhvec2\\b", "\\bhvec3\\b", "\\bhvec4\\b", "\\bdvec2\\b", "\\bdvec3\\b", "\\bdvec4\\b",
    "\\bfvec2\\b", "\\bfvec3\\b", "\\bfvec4\\b", "\\bsampler1D\\b", "\\bsampler1DShadow\\b",
    "\\bsampler2DShadow\\b", "\\bsampler2DRect\\b", "\\bsampler3DRect\\b", "\\bsampler2DRectShadow\\b",
    "\\bmat2x2\\b", "\\bmat2x3\\b", "\\bmat2x4\\b", "\\bmat3x2\\b", "\\bmat3x3\\b", "\\bmat3x4\\b",
    "\\bmat4x2\\b", "\\bmat4x3\\b", "\\bmat4x4\\b"
};

// Fixed-function state such as gl_ModelViewMatrix and gl_LightSource, limits such as gl_MaxLights,
// and main are kept together with the functions and share their rule type. Each variant is spelled
// out, since gl_ModelViewMatrix does not match within gl_ModelViewMatrixInverse. The longest
// entry, gl_ModelViewProjectionMatrixTranspose, has 37 characters, which stays below the engine's
// MaxWordLength of 64; keep that limit in mind when adding longer names.
const char* const GLSLFunctions[] = {
    "\\bgl_Position\\b", "\\bgl_PointSize\\b", "\\bgl_ClipVertex\\b", "\\bgl_FragColor\\b",
    "\\bgl_FragData\\b", "\\bgl_FragDepth\\b", "\\bgl_FragCoord\\b", "\\bgl_FrontFacing\\b",
    "\\bgl_Color\\b", "\\bgl_SecondaryColor\\b", "\\bgl_Normal\\b", "\\bgl_Vertex\\b",
    "\\bgl_FogCoord\\b", "\\bgl_MultiTexCoord0\\b", "\\bgl_MultiTexCoord1\\b",
    "\\bgl_MultiTexCoord2\\b", "\\bgl_MultiTexCoord3\\b", "\\bgl_MultiTexCoord4\\b",
    "\\bgl_MultiTexCoord5\\b", "\\bgl_MultiTexCoord6\\b", "\\bgl_MultiTexCoord7\\b",
    "\\bgl_MaxLights\\b", "\\bgl_MaxClipPlanes\\b", "\\bgl_MaxTextureUnits\\b",
    "\\bgl_MaxTextureCoords\\b", "\\bgl_MaxVertexAttribs\\b", "\\bgl_MaxVertexUniformComponents\\b",
    "\\bgl_MaxVaryingFloats\\b", "\\bgl_MaxVertexTextureImageUnits\\b",
    "\\bgl_MaxCombinedTextureImageUnits\\b", "\\bgl_MaxTextureImageUnits\\b",
    "\\bgl_MaxFragmentUniformComponents\\b", "\\bgl_MaxDrawBuffers\\b",
    "\\bgl_MaxVertexUniformVectors\\b", "\\bgl_MaxVaryingVectors\\b",
    "\\bgl_MaxFragmentUniformVectors\\b", "\\bgl_ModelViewMatrix\\b", "\\bgl_ProjectionMatrix\\b",
    "\\bgl_ModelViewProjectionMatrix\\b", "\\bgl_TextureMatrix\\b", "\\bgl_NormalMatrix\\b",
    "\\bgl_ModelViewMatrixInverse\\b", "\\bgl_ProjectionMatrixInverse\\b",
    "\\bgl_ModelViewProjectionMatrixInverse\\b", "\\bgl_TextureMatrixInverse\\b",
    "\\bgl_ModelViewMatrixTranspose\\b", "\\bgl_ProjectionMatrixTranspose\\b",
    "\\bgl_ModelViewProjectionMatrixTranspose\\b", "\\bgl_TextureMatrixTranspose\\b",
    "\\bgl_ModelViewMatrixInverseTranspose\\b", "\\bgl_ProjectionMatrixInverseTranspose\\b",
    "\\bgl_TextureMatrixInverseTranspose\\b", "\\bgl_NormalScale\\b", "\\bgl_DepthRange\\b",
    "\\bgl_ClipPlane\\b", "\\bgl_Point\\b", "\\bgl_FrontMaterial\\b", "\\bgl_BackMaterial\\b",
    "\\bgl_LightSource\\b", "\\bgl_LightModel\\b", "\\bgl_FrontLightModelProduct\\b",
    "\\bgl_BackLightModelProduct\\b", "\\bgl_FrontLightProduct\\b", "\\bgl_BackLightProduct\\b",
    "\\bgl_TextureEnvColor\\b", "\\bgl_EyePlaneS\\b", "\\bgl_EyePlaneT\\b", "\\bgl_EyePlaneR\\b",
    "\\bgl_EyePlaneQ\\b", "\\bgl_ObjectPlaneS\\b", "\\bgl_ObjectPlaneT\\b", "\\bgl_ObjectPlaneR\\b",
    "\\bgl_ObjectPlaneQ\\b", "\\bgl_Fog\\b", "\\bgl_FrontColor\\b", "\\bgl_BackColor\\b",
    "\\bgl_FrontSecondaryColor\\b", "\\bgl_BackSecondaryColor\\b", "\\bgl_TexCoord\\b",
    "\\bgl_FogFragCoord\\b", "\\bmain\\b", "\\bradians\\b", "\\bdegrees\\b", "\\bsin\\b", "\\bcos\\b",
    "\\btan\\b", "\\basin\\b", "\\bacos\\b", "\\batan\\b", "\\bpow\\b", "\\bexp\\b", "\\blog\\b",
    "\\bexp2\\b", "\\blog2\\b", "\\bsqrt\\b", "\\binversesqrt\\b", "\\babs\\b", "\\bsign\\b",
    "\\bfloor\\b", "\\bceil\\b", "\\bfract\\b", "\\bmod\\b", "\\bmin\\b", "\\bmax\\b", "\\bclamp\\b",
    "\\bmix\\b", "\\bstep\\b", "\\bsmoothstep\\b", "\\blength\\b", "\\bdistance\\b", "\\bdot\\b",
    "\\bcross\\b", "\\bnormalize\\b", "\\bftransform\\b", "\\bfaceforward\\b", "\\breflect\\b",
    "\\brefract\\b", "\\bmatrixCompMult\\b", "\\bouterProduct\\b", "\\btranspose\\b", "\\blessThan\\b",
    "\\blessThanEqual\\b", "\\bgreaterThan\\b", "\\bgreaterThanEqual\\b", "\\bequal\\b",
    "\\bnotEqual\\b", "\\bany\\b", "\\ball\\b", "\\bnot\\b", "\\btexture1D\\b", "\\btexture1DProj\\b",
    "\\btexture1DLod\\b", "\\btexture1DProjLod\\b", "\\btexture2D\\b", "\\btexture2DProj\\b",
    "\\btexture2DLod\\b", "\\btexture2DProjLod\\b", "\\btexture3D\\b", "\\btexture3DProj\\b",
    "\\btexture3DLod\\b", "\\btexture3DProjLod\\b", "\\btextureCube\\b", "\\btextureCubeLod\\b",
    "\\bshadow1D\\b", "\\bshadow2D\\b", "\\bshadow1DProj\\b", "\\bshadow2DProj\\b",
    "\\bshadow1DLod\\b", "\\bshadow2DLod\\b", "\\bshadow1DProjLod\\b", "\\bshadow2DProjLod\\b",
    "\\bdFdx\\b", "\\bdFdy\\b", "\\bfwidth\\b", "\\bnoise1\\b", "\\bnoise2\\b", "\\bnoise3\\b",
    "\\bnoise4\\b"
};

// Mind the commas when editing: C++ joins neighbouring string literals, so leaving one out between
// "\\bif\\b" and "\\bin\\b" would still compile, but would turn two entries into one pattern that
// matches neither word. The integer words char, short, long, signed and unsigned are listed here
// and not in HLSLTypes, so they take the keyword format, while int and uint take the type format.
const char* const HLSLKeywords[] = {
    "\\bblendstate\\b", "\\bbreak\\b", "\\bcbuffer\\b", "\\bcolumn_major\\b", "\\bcompile\\b",
    "\\bconst\\b", "\\bcontinue\\b", "\\bdepthstencilstate\\b", "\\bdepthstencilview\\b",
    "\\bdiscard\\b", "\\bdo\\b", "\\belse\\b", "\\bextern\\b", "\\bfalse\\b", "\\bfor\\b",
    "\\bgeometryshader\\b", "\\bif\\b", "\\bin\\b", "\\binline\\b", "\\binout\\b", "\\bnamespace\\b",
    "\\bnointerpolation\\b", "\\bout\\b", "\\bpass\\b", "\\bpixelshader\\b", "\\brasterizerstate\\b",
    "\\brendertargetview\\b", "\\breturn\\b", "\\bregister\\b", "\\brow_major\\b", "\\bshared\\b",
    "\\bstateblock\\b", "\\bstateblock_state\\b", "\\bstatic\\b", "\\bstop\\b", "\\bstruct\\b",
    "\\bswitch\\b", "\\btbuffer\\b", "\\btechnique\\b", "\\btechnique10\\b", "\\btrue\\b",
    "\\btypedef\\b", "\\buniform\\b", "\\bvertexshader\\b", "\\bvolatile\\b", "\\bwhile\\b",
    "\\bauto\\b", "\\bcase\\b", "\\bcatch\\b", "\\bchar\\b", "\\bclass\\b", "\\bconst_cast\\b",
    "\\bdefault\\b", "\\bdelete\\b", "\\bdynamic_cast\\b", "\\benum\\b", "\\bexplicit\\b",
    "\\bfriend\\b", "\\bgoto\\b", "\\blong\\b", "\\bmutable\\b", "\\bnew\\b", "\\boperator\\b",
    "\\bprivate\\b", "\\bprotected\\b", "\\bpublic\\b", "\\breinterpret_cast\\b", "\\bshort\\b",
    "\\bsigned\\b", "\\bsizeof\\b", "\\bstatic_cast\\b", "\\btemplate\\b", "\\bthis\\b", "\\bthrow\\b",
    "\\btry\\b", "\\btypename\\b", "\\bunion\\b", "\\bunsigned\\b", "\\busing\\b", "\\bvirtual\\b"
};

// Six scalar names, bool, int, uint, half, float and double, each appear in 21 spellings: the
// plain name, 4 vectors such as float1 to float4, and 16 matrices from float1x1 to float4x4. That
// makes 6 * 21 = 126 entries, written out because each is a separate word to the word lookup. A
// further scalar would need the same 21 spellings to be covered equally. The list also holds
// shader profile names such as vs_4_0, which therefore look like types.
const char* const HLSLTypes[] = {
    "\\bvoid\\b", "\\bbool\\b", "\\bbool1\\b", "\\bbool2\\b", "\\bbool3\\b", "\\bbool4\\b",
    "\\bbool1x1\\b", "\\bbool1x2\\b", "\\bbool1x3\\b", "\\bbool1x4\\b", "\\bbool2x1\\b",
    "\\bbool2x2\\b", "\\bbool2x3\\b", "\\bbool2x4\\b", "\\bbool3x1\\b", "\\bbool3x2\\b",
    "\\bbool3x3\\b", "\\bbool3x4\\b", "\\bbool4x1\\b", "\\bbool4x2\\b", "\\bbool4x3\\b",
    "\\bbool4x4\\b", "\\bint\\b", "\\bint1\\b", "\\bint2\\b", "\\bint3\\b", "\\bint4\\b",
    "\\bint1x1\\b", "\\bint1x2\\b", "\\bint1x3\\b", "\\bint1x4\\b", "\\bint2x1\\b", "\\bint2x2\\b",
    "\\bint2x3\\b", "\\bint2x4\\b", "\\bint3x1\\b", "\\bint3x2\\b", "\\bint3x3\\b", "\\bint3x4\\b",
    "\\bint4x1\\b", "\\bint4x2\\b", "\\bint4x3\\b", "\\bint4x4\\b", "\\buint\\b", "\\buint1\\b",
    "\\buint2\\b", "\\buint3\\b", "\\buint4\\b", "\\buint1x1\\b", "\\buint1x2\\b", "\\buint1x3\\b",
    "\\buint1x4\\b", "\\buint2x1\\b", "\\buint2x2\\b", "\\buint2x3\\b", "\\buint2x4\\b",
    "\\buint3x1\\b", "\\buint3x2\\b", "\\buint3x3\\b", "\\buint3x4\\b", "\\buint4x1\\b",
    "\\buint4x2\\b", "\\buint4x3\\b", "\\buint4x4\\b", "\\bhalf\\b", "\\bhalf1\\b", "\\bhalf2\\b",
    "\\bhalf3\\b", "\\bhalf4\\b", "\\bhalf1x1\\b", "\\bhalf1x2\\b", "\\bhalf1x3\\b", "\\bhalf1x4\\b",
    "\\bhalf2x1\\b", "\\bhalf2x2\\b", "\\bhalf2x3\\b", "\\bhalf2x4\\b", "\\bhalf3x1\\b",
    "\\bhalf3x2\\b", "\\bhalf3x3\\b", "\\bhalf3x4\\b", "\\bhalf4x1\\b", "\\bhalf4x2\\b",
    "\\bhalf4x3\\b", "\\bhalf4x4\\b", "\\bfloat\\b", "\\bfloat1\\b", "\\bfloat2\\b", "\\bfloat3\\b",
    "\\bfloat4\\b", "\\bfloat1x1\\b", "\\bfloat1x2\\b", "\\bfloat1x3\\b", "\\bfloat1x4\\b",
    "\\bfloat2x1\\b", "\\bfloat2x2\\b", "\\bfloat2x3\\b", "\\bfloat2x4\\b", "\\bfloat3x1\\b",
    "\\bfloat3x2\\b", "\\bfloat3x3\\b", "\\bfloat3x4\\b", "\\bfloat4x1\\b", "\\bfloat4x2\\b",
    "\\bfloat4x3\\b", "\\bfloat4x4\\b", "\\bdouble\\b", "\\bdouble1\\b", "\\bdouble2\\b",
    "\\bdouble3\\b", "\\bdouble4\\b", "\\bdouble1x1\\b", "\\bdouble1x2\\b", "\\bdouble1x3\\b",
    "\\bdouble1x4\\b", "\\bdouble2x1\\b", "\\bdouble2x2\\b", "\\bdouble2x3\\b", "\\bdouble2x4\\b",
    "\\bdouble3x1\\b", "\\bdouble3x2\\b", "\\bdouble3x3\\b", "\\bdouble3x4\\b", "\\bdouble4x1\\b",
    "\\bdouble4x2\\b", "\\bdouble4x3\\b", "\\bdouble4x4\\b", "\\bvector\\b", "\\bmatrix\\b",
    "\\bsampler\\b", "\\bsampler1d\\b", "\\bsampler2d\\b", "\\bsampler3d\\b", "\\bsamplercube\\b",
    "\\bsampler_state\\b", "\\bsamplerstate\\b", "\\bsamplercomparisonstate\\b", "\\btexture\\b",
    "\\btexture1d\\b", "\\btexture1darray\\b", "\\btexture2d\\b", "\\btexture2darray\\b",
    "\\btexture2dms\\b", "\\btexture2dmsarray\\b", "\\btexture3d\\b", "\\btexturecube\\b",
    "\\btexturecubearray\\b", "\\bbuffer\\b", "\\bstring\\b", "\\bsnorm\\b", "\\bunorm\\b",
    "\\bvs_4_0\\b", "\\bps_4_0\\b", "\\bvs_2_0\\b", "\\bps_2_0\\b"
};

// The intrinsics and the calls that set pipeline state in effects, such as SetBlendState, share
// this set. Families of names are listed member by member: tex2D, tex2Dbias, tex2Dlod, tex2Dgrad
// and tex2Dproj are five words, and the entry tex2D would not colour the beginning of "tex2Dlod".
const char* const HLSLFunctions[] = {
    "\\babs\\b", "\\bacos\\b", "\\ball\\b", "\\bany\\b", "\\basfloat\\b", "\\basin\\b", "\\basint\\b",
    "\\basuint\\b", "\\batan\\b", "\\batan2\\b", "\\bceil\\b", "\\bclamp\\b", "\\bclip\\b",
    "\\bcos\\b", "\\bcosh\\b", "\\bcross\\b", "\\bD3DCOLORtoUBYTE\\b", "\\bddx\\b", "\\bddy\\b",
    "\\bdegrees\\b", "\\bdeterminant\\b", "\\bdistance\\b", "\\bdot\\b", "\\bexp\\b", "\\bexp2\\b",
    "\\bfaceforward\\b", "\\bfloor\\b", "\\bfmod\\b", "\\bfrac\\b", "\\bfrexp\\b", "\\bfwidth\\b",
    "\\bGetRenderTargetSamplePosition\\b", "\\bGetRenderTargetSampleCount\\b", "\\bCompileShader\\b",
    "\\bSetBlendState\\b", "\\bSetDepthStencilState\\b", "\\bSetRasterizerState\\b",
    "\\bShaderFunction\\b", "\\bSetVertexShader\\b", "\\bSetGeometryShader\\b", "\\bSetPixelShader\\b",
    "\\bisfinite\\b", "\\bisinf\\b", "\\bisnan\\b", "\\bldexp\\b", "\\blength\\b", "\\blerp\\b",
    "\\blit\\b", "\\blog\\b", "\\blog2\\b", "\\blog10\\b", "\\bmax\\b", "\\bmin\\b", "\\bmodf\\b",
    "\\bmul\\b", "\\bnoise\\b", "\\bnormalize\\b", "\\bpow\\b", "\\bradians\\b", "\\breflect\\b",
    "\\brefract\\b", "\\bround\\b", "\\brsqrt\\b", "\\bsaturate\\b", "\\bsign\\b", "\\bsin\\b",
    "\\bsincos\\b", "\\bsinh\\b", "\\bsmoothstep\\b", "\\bsqrt\\b", "\\bstep\\b", "\\btan\\b",
    "\\btanh\\b", "\\btex1D\\b", "\\btex1Dbias\\b", "\\btex1Dlod\\b", "\\btex1Dgrad\\b",
    "\\btex1Dproj\\b", "\\btex2D\\b", "\\btex2Dbias\\b", "\\btex2Dlod\\b", "\\btex2Dgrad\\b",
    "\\btex2Dproj\\b", "\\btex3D\\b", "\\btex3Dbias\\b", "\\btex3Dlod\\b", "\\btex3Dgrad\\b",
    "\\btex3Dproj\\b", "\\btexCUBE\\b", "\\btexCUBEbias\\b", "\\btexCUBElod\\b", "\\btexCUBEgrad\\b",
    "\\btexCUBEproj\\b", "\\btranspose\\b", "\\btrunc\\b", "\\bsampler2D\\b"
};

// e.g. "TEXTURE0 = brick.png" and "TEXTURE = a"; never the tag "[TEXTURE]"
const char* const OEFKeywords[] = {
    "\\bVERSION\\b", "\\bDESCRIPTION\\b", "\\bCOPYRIGHT\\b", "\\bFILE\\b", "\\bNAME\\b",
    "\\bUNIFORM\\b", "\\bATTRIBUTE\\b", "\\bVERTEXSHADER\\b", "\\bFRAGMENTSHADER\\b",
    "\\bTEXTURE[^\\[\\]]\\b", "\\bPATH\\b", "\\bRESOLUTION\\b", "\\bSURFACETYPE\\b", "\\bFILTER\\b",
    "\\bWRAP\\b", "\\bTARGET\\b", "\\bSOURCE\\b", "\\bVIEW\\b", "\\bMINIFICATION\\b",
    "\\bMAGNIFICATION\\b", "\\bMIPMAP\\b", "\\bWRAP_S\\b", "\\bWRAP_T\\b", "\\bWRAP_R\\b",
    "\\bCAMERA\\b"
};

// e.g. "  [/TEXTURES]  "
const char* const OEFTags[] = {
    "^\\s*\\[/*HEADER\\]\\s*$",
    "^\\s*\\[/*TEXTURES\\]\\s*$",
    "^\\s*\\[/*VERTEXSHADER\\]\\s*$",
    "^\\s*\\[/*FRAGMENTSHADER\\]\\s*$",
    "^\\s*\\[/*EFFECT\\]\\s*$",
    "^\\s*\\[/*GLSL_CODE\\]\\s*$",
    "^\\s*\\[/*ANNOTATION\\]\\s*$",
    "^\\s*\\[/*TEXTURE\\]\\s*$",
    "^\\s*\\[/*TARGET\\]\\s*$",
};

// e.g. "TARGET = COLOR0"
const char* const OEFValues[] = {
    "\\bLINEAR\\b", "\\bNEAREST\\b", "\\bNONE\\b", "\\bCLAMP\\b", "\\bREPEAT\\b", "\\bRGBA8888\\b",
    "\\bRGBA4444\\b", "\\bRGB888\\b", "\\bRGB565\\b", "\\bINTENSITY8\\b", "\\bDEPTH24\\b",
    "\\bDEPTH16\\b", "\\bDEPTH8\\b", "\\bCOLOR[0-9]+\\b", "\\bDEPTH\\b", "\\bOEF_CURRENTVIEW\\b"
};

// Qualifiers are listed in both spellings because the underscore is a word character: in
// "__global" there is no word boundary before the g, so the entry for global does not match there
// and __global needs its own. Seven words, char, float, int, long, short, unsigned and void, are
// in OpenCLTypes too. For these the set with the higher rule type decides the format; double and
// signed are listed here alone, so they do not depend on that order.
const char* const OpenCLKeywords[] = {
    "\\bauto\\b", "\\bbreak\\b", "\\bcase\\b", "\\bchar\\b", "\\bconst\\b", "\\bcontinue\\b",
    "\\bdefault\\b", "\\bdo\\b", "\\bdouble\\b", "\\belse\\b", "\\benum\\b", "\\bextern\\b",
    "\\bfloat\\b", "\\bfor\\b", "\\bgoto\\b", "\\bif\\b", "\\bint\\b", "\\blong\\b", "\\bregister\\b",
    "\\breturn\\b", "\\bshort\\b", "\\bsigned\\b", "\\bsizeof\\b", "\\bstatic\\b", "\\bstruct\\b",
    "\\bswitch\\b", "\\btypedef\\b", "\\bunion\\b", "\\bunsigned\\b", "\\bvoid\\b", "\\bvolatile\\b",
    "\\bwhile\\b", "\\b_Bool\\b", "\\b_Complex\\b", "\\b_Imaginary\\b", "\\binline\\b",
    "\\b__global\\b", "\\bglobal\\b", "\\b__local\\b", "\\blocal\\b", "\\b__constant\\b",
    "\\bconstant\\b", "\\b__private\\b", "\\bprivate\\b", "\\b__kernel\\b", "\\bkernel\\b",
    "\\b__read_only\\b", "\\bread_only\\b", "\\b__write_only\\b", "\\bwrite_only\\b",
    "\\b__read_write\\b", "\\bread_write\\b", "\\b__attribute__\\b", "\\bwork_group_size_hint\\b",
    "\\breqd_work_group_size\\b"
};

// Vector names use the widths 2, 3, 4, 8 and 16. Nine number types from char to ulong and float
// give 9 * 5 = 45 of them, and bool, half and quad add 15 more. The matrix names pair the same
// five widths as rows and columns, which gives 5 * 5 = 25 entries for float and 25 for double. A
// new width would have to be added in all of these places to be highlighted evenly.
const char* const OpenCLTypes[] = {
    "\\bbool\\b", "\\bunsigned\\b", "\\bvoid\\b", "\\bchar\\b", "\\buchar\\b", "\\bshort\\b",
    "\\bushort\\b", "\\bint\\b", "\\buint\\b", "\\blong\\b", "\\bulong\\b", "\\bfloat\\b",
    "\\bhalf\\b", "\\bsize_t\\b", "\\bptrdiff_t\\b", "\\bintptr_t\\b", "\\buintptr_t\\b",
    "\\bfloat2\\b", "\\bchar2\\b", "\\buchar2\\b", "\\bshort2\\b", "\\bushort2\\b", "\\bint2\\b",
    "\\buint2\\b", "\\blong2\\b", "\\bulong2\\b", "\\bfloat3\\b", "\\bchar3\\b", "\\buchar3\\b",
    "\\bshort3\\b", "\\bushort3\\b", "\\bint3\\b", "\\buint3\\b", "\\blong3\\b", "\\bulong3\\b",
    "\\bfloat4\\b", "\\bchar4\\b", "\\buchar4\\b", "\\bshort4\\b", "\\bushort4\\b", "\\bint4\\b",
    "\\buint4\\b", "\\blong4\\b", "\\bulong4\\b", "\\bfloat8\\b", "\\bchar8\\b", "\\buchar8\\b",
    "\\bshort8\\b", "\\bushort8\\b", "\\bint8\\b", "\\buint8\\b", "\\blong8\\b", "\\bulong8\\b",
    "\\bfloat16\\b", "\\bchar16\\b", "\\buchar16\\b", "\\bshort16\\b", "\\bushort16\\b", "\\bint16\\b",
    "\\buint16\\b", "\\blong16\\b", "\\bulong16\\b", "\\bimage2d_t\\b", "\\bimage3d_t\\b",
    "\\bsampler_t\\b", "\\bevent_t\\b", "\\bquad\\b", "\\bcomplex\\b", "\\bimaginary\\b",
    "\\bbool2\\b", "\\bhalf2\\b", "\\bquad2\\b", "\\bbool3\\b", "\\bhalf3\\b", "\\bquad3\\b",
    "\\bbool4\\b", "\\bhalf4\\b", "\\bquad4\\b", "\\bbool8\\b", "\\bhalf8\\b", "\\bquad8\\b",
    "\\bbool16\\b", "\\bhalf16\\b", "\\bquad16\\b", "\\bfloat2x2\\b", "\\bfloat2x3\\b",
    "\\bfloat2x4\\b", "\\bfloat2x8\\b", "\\bfloat2x16\\b", "\\bfloat3x2\\b", "\\bfloat3x3\\b",
    "\\bfloat3x4\\b", "\\bfloat3x8\\b", "\\bfloat3x16\\b", "\\bfloat4x2\\b", "\\bfloat4x3\\b",
    "\\bfloat4x4\\b", "\\bfloat4x8\\b", "\\bfloat4x16\\b", "\\bfloat8x2\\b", "\\bfloat8x3\\b",
    "\\bfloat8x4\\b", "\\bfloat8x8\\b", "\\bfloat8x16\\b", "\\bfloat16x2\\b", "\\bfloat16x3\\b",
    "\\bfloat16x4\\b", "\\bfloat16x8\\b", "\\bfloat16x16\\b", "\\bdouble2x2\\b", "\\bdouble2x3\\b",
    "\\bdouble2x4\\b", "\\bdouble2x8\\b", "\\bdouble2x16\\b", "\\bdouble3x2\\b", "\\bdouble3x3\\b",
    "\\bdouble3x4\\b", "\\bdouble3x8\\b", "\\bdouble3x16\\b", "\\bdouble4x2\\b", "\\bdouble4x3\\b",
    "\\bdouble4x4\\b", "\\bdouble4x8\\b", "\\bdouble4x16\\b", "\\bdouble8x2\\b", "\\bdouble8x3\\b",
    "\\bdouble8x4\\b", "\\bdouble8x8\\b", "\\bdouble8x16\\b", "\\bdouble16x2\\b", "\\bdouble16x3\\b",
    "\\bdouble16x4\\b", "\\bdouble16x8\\b", "\\bdouble16x16\\b"
};

// Constants such as MAXFLOAT and INFINITY stand among the functions and take their format. Both
// nan and NAN are present, as they are two different names, a function and a constant. The vector
// loads and stores repeat the widths 2, 3, 4, 8 and 16, and the vload_half and vstore_half groups
// also have a form with no width, so each of those groups has six entries where vload has five.
const char* const OpenCLFunctions[] = {
    "\\bas_\\b", "\\bget_work_dim\\b", "\\bget_global_size\\b", "\\bget_global_id\\b",
    "\\bget_local_size\\b", "\\bget_local_id\\b", "\\bget_num_groups\\b", "\\bget_group_id\\b",
    "\\bget_global_offset\\b", "\\bacos\\b", "\\bacosh\\b", "\\bacospi\\b", "\\basin\\b",
    "\\basinh\\b", "\\basinpi\\b", "\\batan\\b", "\\batan2\\b", "\\batanh\\b", "\\batanpi\\b",
    "\\batan2pi\\b", "\\bcbrt\\b", "\\bceil\\b", "\\bcopysign\\b", "\\bcos\\b", "\\bcosh\\b",
    "\\bcospi\\b", "\\berfc\\b", "\\berf\\b", "\\bexp\\b", "\\bexp2\\b", "\\bexp10\\b", "\\bexpm1\\b",
    "\\bfabs\\b", "\\bfdim\\b", "\\bfloor\\b", "\\bfma\\b", "\\bfmax\\b", "\\bfmin\\b", "\\bfmod\\b",
    "\\bfract\\b", "\\bfrexp\\b", "\\bhypot\\b", "\\bilogb\\b", "\\bldexp\\b", "\\blgamma\\b",
    "\\blgamma_r\\b", "\\blog\\b", "\\blog2\\b", "\\blog10\\b", "\\blog1p\\b", "\\blogb\\b",
    "\\bmad\\b", "\\bmaxmag\\b", "\\bminmag\\b", "\\bmodf\\b", "\\bnan\\b", "\\bnextafter\\b",
    "\\bpow\\b", "\\bpown\\b", "\\bpowr\\b", "\\bremainder\\b", "\\bremquo\\b", "\\brint\\b",
    "\\brootn\\b", "\\bround\\b", "\\bsin\\b", "\\bsincos\\b", "\\bsinh\\b", "\\bsinpi\\b",
    "\\bsqrt\\b", "\\btan\\b", "\\btanh\\b", "\\btanpi\\b", "\\btgamma\\b", "\\btrunc\\b",
    "\\bhalf_\\b", "\\bnative_\\b", "\\bMAXFLOAT\\b", "\\bHUGE_VALF\\b", "\\bINFINITY\\b", "\\bNAN\\b",
    "\\babs\\b", "\\babs_diff\\b", "\\badd_sat\\b", "\\bhadd\\b", "\\brhadd\\b", "\\bclamp\\b",
    "\\bclz\\b", "\\bmad_hi\\b", "\\bmad_sat\\b", "\\bmax\\b", "\\bmin\\b", "\\bmul_hi\\b",
    "\\brotate\\b", "\\bsub_sat\\b", "\\bupsample\\b", "\\bmad24\\b", "\\bmul24\\b", "\\bdegrees\\b",
    "\\bmix\\b", "\\bradians\\b", "\\bstep\\b", "\\bsmoothstep\\b", "\\bsign\\b", "\\bcross\\b",
    "\\bdot\\b", "\\bdistance\\b", "\\blength\\b", "\\bnormalize\\b", "\\bfast_\\b", "\\bisequal\\b",
    "\\bisnotequal\\b", "\\bisgreater\\b", "\\bisgreaterequal\\b", "\\bisless\\b", "\\bislessequal\\b",
    "\\bislessgreater\\b", "\\bisfinite\\b", "\\bisinf\\b", "\\bisnan\\b", "\\bisnormal\\b",
    "\\bisordered\\b", "\\bisunordered\\b", "\\bsignbit\\b", "\\bany\\b", "\\ball\\b",
    "\\bbitselect\\b", "\\bselect\\b", "\\bvload2\\b", "\\bvload3\\b", "\\bvload4\\b", "\\bvload8\\b",
    "\\bvload16\\b", "\\bvstore2\\b", "\\bvstore3\\b", "\\bvstore4\\b", "\\bvstore8\\b",
    "\\bvstore16\\b", "\\bvload_half\\b", "\\bvload_half2\\b", "\\bvload_half3\\b",
    "\\bvload_half4\\b", "\\bvload_half8\\b", "\\bvload_half16\\b", "\\bvstore_half\\b",
    "\\bvstore_half2\\b", "\\bvstore_half3\\b", "\\bvstore_half4\\b", "\\bvstore_half8\\b",
    "\\bvstore_half16\\b", "\\bvloada_half\\b", "\\bvloada_half2\\b", "\\bvloada_half3\\b",
    "\\bvloada_half4\\b", "\\bvloada_half8\\b", "\\bvloada_half16\\b", "\\bvstorea_half\\b",
    "\\bvstorea_half2\\b", "\\bvstorea_half3\\b", "\\bvstorea_half4\\b", "\\bvstorea_half8\\b",
    "\\bvstorea_half16\\b", "\\b_rte\\b", "\\b_rtz\\b", "\\b_rtp\\b", "\\b_rtn\\b", "\\bbarrier\\b",
    "\\bmem_fence\\b", "\\bread_mem_fence\\b", "\\bwrite_mem_fence\\b", "\\basync_work_group_copy\\b",
    "\\basync_work_group_strided_copy\\b", "\\bwait_group_events\\b", "\\bprefetch\\b",
    "\\batomic_add\\b", "\\batomic_sub\\b", "\\batomic_xchg\\b", "\\batomic_inc\\b",
    "\\batomic_dec\\b", "\\batomic_cmpxchg\\b", "\\batomic_min\\b", "\\batomic_max\\b",
    "\\batomic_and\\b", "\\batomic_or\\b", "\\batomic_xor\\b", "\\bvec_step\\b", "\\bshuffle\\b",
    "\\bread_imagef\\b", "\\bread_imagei\\b", "\\bread_imageui\\b", "\\bwrite_imagef\\b",
    "\\bwrite_imagei\\b", "\\bwrite_imageui\\b", "\\bget_image_width\\b", "\\bget_image_height\\b",
    "\\bget_image_depth\\b", "\\bget_image_channel_data_type\\b", "\\bget_image_channel_order\\b",
    "\\bget_image_dim\\b"
};
// Builds one row and counts the patterns at compile time, so a list can grow without a number
// being kept in step. OEFTags, for example, has nine pointers, and nine pointer sizes divided by
// one give 9. This needs List to be a real array: given a pointer, the division would measure the
// pointer itself and not the list. The four values fill SRuleSet by position, so their order must
// follow its members. The name is undefined again right after the table, which keeps it out of
// later code.
#define ORV_RULE_SET(eRuleType, uiMask, List) {eRuleType, uiMask, List, sizeof(List) / sizeof(List[0])}

// In the order the highlighter adds them; they are applied in ascending rule type.
const HighlightRules::SRuleSet RuleSetTable[] = {
    ORV_RULE_SET(HighlightRules::eRuleGLSLESKeyword, eDocFamilyGLSLES, GLSLESKeywords),
    ORV_RULE_SET(HighlightRules::eRuleGLSLESType, eDocFamilyGLSLES, GLSLESTypes),
    ORV_RULE_SET(HighlightRules::eRuleGLSLESFunction, eDocFamilyGLSLES, GLSLESFunctions),
    ORV_RULE_SET(HighlightRules::eRuleGLSLKeyword, eDocFamilyGLSL, GLSLKeywords),
    ORV_RULE_SET(HighlightRules::eRuleGLSLType, eDocFamilyGLSL, GLSLTypes),
    ORV_RULE_SET(HighlightRules::eRuleGLSLFunction, eDocFamilyGLSL, GLSLFunctions),
    ORV_RULE_SET(HighlightRules::eRuleHLSLKeyword, eDocFamilyHLSL, HLSLKeywords),
    ORV_RULE_SET(HighlightRules::eRuleHLSLType, eDocFamilyHLSL, HLSLTypes),
    ORV_RULE_SET(HighlightRules::eRuleHLSLFunction, eDocFamilyHLSL, HLSLFunctions),
    ORV_RULE_SET(HighlightRules::eRuleOEFKeyword, eDocEffectMask, OEFKeywords),
    ORV_RULE_SET(HighlightRules::eRuleOEFTag, eDocEffectMask, OEFTags),
    ORV_RULE_SET(HighlightRules::eRuleOEFValue, eDocEffectMask, OEFValues),
    ORV_RULE_SET(HighlightRules::eRuleOpenCLKeyword, eDocFamilyOpenCL, OpenCLKeywords),
    ORV_RULE_SET(HighlightRules::eRuleOpenCLType, eDocFamilyOpenCL, OpenCLTypes),
    ORV_RULE_SET(HighlightRules::eRuleOpenCLFunction, eDocFamilyOpenCL, OpenCLFunctions),
};

#undef ORV_RULE_SET

// One row for each document family, with one column for each kind of element that is not found
// through a word list. The rows are filled by position, and the last four members have the same
// type, so swapping two of them here without changing the rows would still compile and give, say,
// comments the code format.
struct SFamilyRuleTypes
{
    // A set of document type bits, not a single type. A row applies as soon as one of these bits
    // is present in the type asked for.
    uint32_t uiMask;
    unsigned int uiCode, uiComment, uiPreprocessor, uiNumber;
};

// Tested in this order, the first family that shares a bit with the type decides. Effect files
// have no preprocessor or number element; those lookups skip them.
constexpr SFamilyRuleTypes FamilyRuleTypes[] = {
    {eDocEffectMask, HighlightRules::eRuleOEFCode, HighlightRules::eRuleOEFComment, 0, 0},
    {eDocFamilyGLSLES, HighlightRules::eRuleGLSLESCode, HighlightRules::eRuleGLSLESComment,
     HighlightRules::eRuleGLSLESPreprocessor, HighlightRules::eRuleGLSLESNumber},
    {eDocFamilyGLSL, HighlightRules::eRuleGLSLCode, HighlightRules::eRuleGLSLComment,
     HighlightRules::eRuleGLSLPreprocessor, HighlightRules::eRuleGLSLNumber},
    {eDocFamilyHLSL, HighlightRules::eRuleHLSLCode, HighlightRules::eRuleHLSLComment,
     HighlightRules::eRuleHLSLPreprocessor, HighlightRules::eRuleHLSLNumber},
    {eDocFamilyOpenCL, HighlightRules::eRuleOpenCLCode, HighlightRules::eRuleOpenCLComment,
     HighlightRules::eRuleOpenCLPreprocessor, HighlightRules::eRuleOpenCLNumber},
};

// Finds the family of uiType and returns the column named by pField, so the four public functions
// share one search and cannot differ in how they pick a family. pField is a pointer to a member:
// with &SFamilyRuleTypes::uiNumber and a type from eDocFamilyHLSL alone, the rows before HLSL are
// passed over and the result is eRuleHLSLNumber. With bSkipEffect set, the effect row is left out
// of the search. A type that belongs to no remaining row yields eRuleNone.
unsigned int Lookup(uint32_t uiType, unsigned int SFamilyRuleTypes::*pField, bool bSkipEffect)
{
    // The row order is part of the result: when a type shares bits with two masks, the earlier row
    // wins. Moving a row can therefore change the answer for such a type, and for no other.
    for (const SFamilyRuleTypes& Family : FamilyRuleTypes)
    {
        // The test looks at the row and not at uiType, so an effect type is not turned away here;
        // it goes on to the other families and ends at eRuleNone if it shares no bit with them.
        // Without the skip, the effect row would match first and return the 0 in its preprocessor
        // or number column as if it were a real rule type.
        if (bSkipEffect && Family.uiMask == eDocEffectMask)
            continue;
        // One common bit is enough; the type need not cover the whole mask. As an illustration, a
        // mask of binary 0110 and a type of binary 0100 leave 0100, which is not zero, so the row
        // matches. A type of 0 can match no row at all.
        if (Family.uiMask & uiType)
            return Family.*pField;
    }
    // Reached for a type of 0, for a type outside all families, and for a pure effect type when
    // the effect row was skipped. Callers must be ready for this value and not treat it as an
    // element with a format.
    return HighlightRules::eRuleNone;
}
} // namespace

namespace HighlightRules
{
// Returns the first row of the table, and with it the length is lost: a caller has to know how
// many rows it may read. The engine sizes its arrays for each set with RuleSetCount, so that
// constant has to agree with the 15 rows here when a set is added or removed. The engine also
// keeps one bit for each set in a 16-bit field, SWordEntry::uiSets, which leaves space for one
// more set before that field must be widened.
const SRuleSet* RuleSets()
{
    // The table has static storage, so the pointer stays valid for the whole run and the caller
    // must not free it. A caller that needs ascending rule types should sort by the rule type and
    // not lean on the row order.
    return RuleSetTable;
}

// Gives the rule type of the base format, the one that the word lists and other rules are laid
// over. A type outside the families gives eRuleNone, which means there is no base format to apply.
unsigned int CodeRuleType(uint32_t uiType)
{
    // With false the effect row takes part, and it stands first, so a type with an effect bit gets
    // eRuleOEFCode even if it also shares a bit with a shader family.
    return Lookup(uiType, &SFamilyRuleTypes::uiCode, false);
}

// Answers for effect files as well as for the shader and OpenCL families, since each row has a
// comment rule type of its own.
unsigned int CommentRuleType(uint32_t uiType)
{
    // The effect row must not be skipped here: a pure effect type would then fall through to
    // eRuleNone and its comments would have no rule type.
    return Lookup(uiType, &SFamilyRuleTypes::uiComment, false);
}

// An effect type that shares no bit with another family gets eRuleNone, so a caller can tell from
// the result alone that there are no preprocessor lines to look for.
unsigned int PreprocessorRuleType(uint32_t uiType)
{
    // True passes over the effect row, whose 0 in this column only fills the place and is not
    // meant to be returned.
    return Lookup(uiType, &SFamilyRuleTypes::uiPreprocessor, true);
}

// Works like PreprocessorRuleType() on the next column: a type from eDocFamilyOpenCL alone gives
// eRuleOpenCLNumber, and a pure effect type gives eRuleNone.
unsigned int NumberRuleType(uint32_t uiType)
{
    // Keep this flag the same as in PreprocessorRuleType(), because the effect row has no value
    // for either column. If effect files were given a number format, the row would need a real
    // rule type and the flag here would have to become false.
    return Lookup(uiType, &SFamilyRuleTypes::uiNumber, true);
}
} // namespace HighlightRules
