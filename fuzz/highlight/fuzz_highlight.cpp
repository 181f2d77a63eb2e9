// libFuzzer target: the fast highlighting engine against the literal rules. The first input byte
// picks the document type, the second seeds the old block states; the rest is UTF-8 text whose
// lines are highlighted as consecutive blocks. Any difference in a character's rule type, a block
// state or a line's background aborts.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "doctypes/shaderdoctype.h"
#include "highlighttestsupport.h"
#include "literalhighlighter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    static const uint32_t Types[] = {
        eDocPlainText, eDocGLSLESVertex, eDocGLSLESFragment, eDocGLSLVertex,   eDocGLSLFragment,
        eDocOEFGLSLES, eDocOEFGLSL,      eDocHLSLVertex,     eDocHLSLFragment, eDocHLSLGeometry,
        eDocHLSLFX,    eDocOpenCLKernel, eDocEffectMask,     eDocDetect,       17,
        960 | 48};
    static const int OldStates[] = {-1, 0, 2, 4, 6};
    static const CLiteralRules Literal;
    if (uiSize < 2 || uiSize > 4096)
        return 0;
    const uint32_t uiType = Types[pData[0] % (sizeof(Types) / sizeof(Types[0]))];
    const QStringList Lines =
        QString::fromUtf8(reinterpret_cast<const char*>(pData + 2), static_cast<qsizetype>(uiSize - 2))
            .split(QLatin1Char('\n'));
    QList<int> States;
    for (qsizetype i = 0; i < Lines.size(); ++i)
        States.append(OldStates[(pData[1] + i * 7) % 5]);

    const QList<SLineResult> Fast = HighlightWithEngine(Lines, uiType, States);
    const QList<SLineResult> Slow = HighlightWithLiteral(Literal, Lines, uiType, States);
    for (qsizetype i = 0; i < Lines.size(); ++i)
    {
        if (Fast[i].RuleTypes != Slow[i].RuleTypes || Fast[i].iState != Slow[i].iState ||
            Fast[i].iBlockData != Slow[i].iBlockData)
        {
            std::fprintf(stderr, "type %u, line %lld: %s\nliteral (state %d): %s\nfast    (state %d): %s\n", uiType,
                         static_cast<long long>(i + 1), Lines[i].toUtf8().constData(), Slow[i].iState,
                         SpansOfLine(Lines[i], Slow[i]).toUtf8().constData(), Fast[i].iState,
                         SpansOfLine(Lines[i], Fast[i]).toUtf8().constData());
            std::abort();
        }
    }
    return 0;
}
