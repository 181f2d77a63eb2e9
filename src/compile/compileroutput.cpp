#include "compile/compileroutput.h"

#include <QRegularExpression>

#include <climits>
#include <cstring>

namespace
{
const char kFailedMarker[] = "Compile failed.\n";
const char kFailedText[] = "Compile failed.";

int ToInt(QStringView Digits)
{
    bool bOk = false;
    const qlonglong llValue = Digits.toLongLong(&bOk);
    if (!bOk)
        return INT_MAX; // only digits reach here, so this is an overflow
    return llValue > INT_MAX ? INT_MAX : int(llValue);
}
} // namespace

int ParseProfileText(const QString& Text, int iLineOffset, int iDocumentLines, CORVTArray<int>& Cycles,
                     int& iPellInstructions)
{
    // e.g. "line: 12, count: 4"
    static const QRegularExpression Entry(QStringLiteral("line: (\\d+), count: (\\d+)"));
    // e.g. "Pell generated instructions = 57"
    static const QRegularExpression Pell(QStringLiteral("Pell generated instructions = (\\d+)"));

    int iTotal = 0;
    QRegularExpressionMatchIterator It = Entry.globalMatch(Text);
    while (It.hasNext())
    {
        const QRegularExpressionMatch Match = It.next();
        const qlonglong llLine = qlonglong(ToInt(Match.capturedView(1))) + iLineOffset;
        const int iCount = ToInt(Match.capturedView(2));
        // Line 0 has no entry of its own, and a line beyond the document cannot be shown: neither
        // may grow the table (a bogus line number would otherwise claim gigabytes).
        if (llLine < 1 || llLine > iDocumentLines)
            continue;
        const uint32_t uiLine = uint32_t(llLine);
        if (uiLine <= Cycles.size())
        {
            if (Cycles[uiLine - 1] == -1)
            {
                Cycles[uiLine - 1] = iCount;
                iTotal = iTotal > INT_MAX - iCount ? INT_MAX : iTotal + iCount;
            }
        }
        else
        {
            while (Cycles.size() < uiLine - 1)
                Cycles.Append(-1);
            Cycles.Append(iCount);
            iTotal = iTotal > INT_MAX - iCount ? INT_MAX : iTotal + iCount;
        }
    }

    const QRegularExpressionMatch PellMatch = Pell.match(Text);
    iPellInstructions = PellMatch.hasMatch() ? ToInt(PellMatch.capturedView(1)) : -1;
    return iTotal;
}

void ParsePerformanceEstimate(const QString& Output, SCompileResult::SProfile& Profile)
{
    // e.g. "Cycle count:                12"
    static const QRegularExpression Cycles(QStringLiteral("Cycle count:                (\\d+)"));
    static const QRegularExpression Average(QStringLiteral("Average cycle count:        (\\d+)"));
    static const QRegularExpression Worst(QStringLiteral("Worst   cycle count:        (\\d+)"));
    static const QRegularExpression Registers(QStringLiteral("Temporary registers used:   (\\d+)"));
    static const QRegularExpression Attributes(QStringLiteral("Primary attributes used:    (\\d+)"));
    static const QRegularExpression TextureReads(QStringLiteral("Non-dependent texture reads:(\\d+)"));

    QRegularExpressionMatch Match = Cycles.match(Output);
    if (Match.hasMatch())
        Profile.EmulatedCycles = float(ToInt(Match.capturedView(1)));
    else
    {
        Match = Average.match(Output);
        if (Match.hasMatch())
            Profile.EmulatedCycles = float(ToInt(Match.capturedView(1)));
        Match = Worst.match(Output);
        if (Match.hasMatch())
            Profile.EmulatedCyclesWorst = float(ToInt(Match.capturedView(1)));
    }
    Match = Registers.match(Output);
    if (Match.hasMatch())
        Profile.TemporaryRegisters = ToInt(Match.capturedView(1));
    Match = Attributes.match(Output);
    if (Match.hasMatch())
        Profile.PrimaryAttributes = ToInt(Match.capturedView(1));
    Match = TextureReads.match(Output);
    if (Match.hasMatch())
        Profile.NonDependentTextureReads = ToInt(Match.capturedView(1));
}

CORVTString CompilerTextAfterMarker(const CORVTString& Output, const char* pMarker, int iLineOffset)
{
    // e.g. "ERROR: 0:7: 'x' : undeclared identifier"
    static const QRegularExpression Diagnostic(QStringLiteral("(ERROR|WARNING): (\\d+):(\\d+)[^\\n]*"));

    // Latin-1 keeps every byte of the 8-bit text as one character and gives it back unchanged.
    const QString Text = QString::fromLatin1(Output.c_str(), qsizetype(Output.size()));
    QString Changed;
    if (iLineOffset == 0)
        Changed = Text;
    else
    {
        // Pieces are copied once, so that a long log is not rebuilt for every diagnostic.
        Changed.reserve(Text.size() + 64);
        qsizetype iCopied = 0;
        QRegularExpressionMatchIterator It = Diagnostic.globalMatch(Text);
        while (It.hasNext())
        {
            const QRegularExpressionMatch Match = It.next();
            Changed.append(QStringView(Text).mid(iCopied, Match.capturedStart(3) - iCopied));
            Changed.append(QString::number(qlonglong(ToInt(Match.capturedView(3))) + iLineOffset));
            iCopied = Match.capturedEnd(3);
        }
        Changed.append(QStringView(Text).mid(iCopied));
    }

    qsizetype iAt = Changed.indexOf(QLatin1String(pMarker));
    qsizetype iMarkerLength = qsizetype(strlen(pMarker));
    if (iAt < 0 && strcmp(pMarker, kFailedMarker) == 0)
    {
        iAt = Changed.indexOf(QLatin1String(kFailedText));
        iMarkerLength = qsizetype(strlen(kFailedText));
    }
    if (iAt < 0)
        return CORVTString();
    const QByteArray After = Changed.mid(iAt + iMarkerLength).toLatin1();
    return CORVTString(After.constData(), uint32_t(After.size()));
}
