/*
 * Turns the text an offline compiler writes into figures the editor can show: cycles per source
 * line, totals for a shader, the log after a marker, and a disassembly split into instructions and
 * functions. The four parsers don't call each other and can run in any order, since each works
 * only on its arguments. Three of them take a line offset, which moves a shader's own line numbers
 * to those of the document holding it. Malformed entries are skipped rather than reported, and
 * sums stop at INT_MAX instead of wrapping.
 */
#include "compile/compileroutput.h"

#include <QRegularExpression>

#include <climits>
#include <cstring>

namespace
{
// The form with the line feed is tried first, so that the text after it starts on the next line.
// The shorter form below is the fallback for a log where other characters, or nothing, follow the
// words.
const char kFailedMarker[] = "Compile failed.\n";
const char kFailedText[] = "Compile failed.";

// Saturates instead of failing: "99999999999" fits a qlonglong but is cut to INT_MAX, and a number
// too long even for that gives INT_MAX as well. The result is never negative for digits, which the
// overflow tests on the sums rely on.
int ToInt(QStringView Digits)
{
    bool bOk = false;
    const qlonglong llValue = Digits.toLongLong(&bOk);
    if (!bOk)
        return INT_MAX; // only digits reach here, so this is an overflow
    return llValue > INT_MAX ? INT_MAX : int(llValue);
}
} // namespace

// Returns the sum of the counts this call booked in Cycles, not the sum of the table. Cycles and
// the call table are extended and never cleared, so slots filled before the call keep their value
// and add nothing to the result.
int ParseProfileText(const QString& Text, int iLineOffset, int iDocumentLines, CORVTArray<int>& Cycles,
                     int& iPellInstructions, CORVTArray<int>* pCallCycles)
{
    // e.g. "Pell generated instructions = 57"
    static const QRegularExpression Pell(QStringLiteral("Pell generated instructions = (\\d+)"));

    // e.g. "line: 12, count: 4". Read by hand: a large shader's file has an entry for each of
    // tens of thousands of lines, and a pattern search over it costs more than the compile's rest.
    static const QLatin1String LineKey("line: ");
    static const QLatin1String CountKey(", count: ");
    const QStringView View(Text);
    auto Digits = [&View](qsizetype iAt) {
        qsizetype iEnd = iAt;
        while (iEnd < View.size() && View[iEnd] >= QLatin1Char('0') && View[iEnd] <= QLatin1Char('9'))
            ++iEnd;
        return iEnd;
    };
    int iTotal = 0;
    qsizetype iFrom = 0;
    while ((iFrom = View.indexOf(LineKey, iFrom)) >= 0)
    {
        const qsizetype iLineStart = iFrom + LineKey.size();
        const qsizetype iLineEnd = Digits(iLineStart);
        // Moving on by one character before the checks lets every continue below resume the search
        // behind this key; without it a malformed entry would be found again forever.
        iFrom = iFrom + 1;
        if (iLineEnd == iLineStart || !View.mid(iLineEnd).startsWith(CountKey))
            continue;
        const qsizetype iCountStart = iLineEnd + CountKey.size();
        const qsizetype iCountEnd = Digits(iCountStart);
        if (iCountEnd == iCountStart)
            continue;
        iFrom = iCountEnd;
        // Added in 64 bits because the line may already be saturated at INT_MAX, where adding the
        // offset as an int would overflow.
        const qlonglong llLine = qlonglong(ToInt(View.mid(iLineStart, iLineEnd - iLineStart))) + iLineOffset;
        const int iCount = ToInt(View.mid(iCountStart, iCountEnd - iCountStart));
        // Line 0 has no entry of its own, and a line beyond the document cannot be shown: neither
        // may grow the table (a bogus line number would otherwise claim gigabytes).
        if (llLine < 1 || llLine > iDocumentLines)
            continue;
        const uint32_t uiLine = uint32_t(llLine);
        // e.g. "line: 7, count: 40, call": what the line's calls cost, booked on the callee's lines
        // already; shown apart and never counted twice.
        static const QLatin1String CallMark(", call");
        const QStringView After = View.mid(iCountEnd);
        // An entry that names a file is a line of that file, not of this text.
        if (After.startsWith(QLatin1String(", file:")))
            continue;
        // The character after the mark must end the word, so an entry going on as ", callback" is
        // not taken for a call and is booked as an ordinary line.
        if (After.startsWith(CallMark) &&
            (After.size() == CallMark.size() || After[CallMark.size()] == QLatin1Char('\n') ||
             After[CallMark.size()] == QLatin1Char('\r') || After[CallMark.size()] == QLatin1Char(',')))
        {
            // A call entry that also names a file is dropped here. The continue below applies with
            // or without a call table, so call costs never reach Cycles or the total.
            if (pCallCycles && !After.mid(CallMark.size()).startsWith(QLatin1String(", file:")))
            {
                while (pCallCycles->size() < uiLine)
                    pCallCycles->Append(-1);
                if ((*pCallCycles)[uiLine - 1] == -1)
                    (*pCallCycles)[uiLine - 1] = iCount;
            }
            continue;
        }
        // The first count for a line wins. With an empty table, "line: 3, count: 5" gives -1, -1,
        // 5; a later "line: 3, count: 9" changes nothing, while "line: 1, count: 2" fills the gap
        // and brings the total to 7.
        if (uiLine <= Cycles.size())
        {
            if (Cycles[uiLine - 1] == -1)
            {
                Cycles[uiLine - 1] = iCount;
                // The room left is tested before adding, as the sum itself could overflow.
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

// Fields whose label is not found keep the value they came with, so a fresh profile still shows -1
// for them. The patterns include the exact padding of the report's columns and match only that
// spacing.
void ParsePerformanceEstimate(const QString& Output, SCompileResult::SProfile& Profile)
{
    // e.g. "Cycle count:                12"
    static const QRegularExpression Cycles(QStringLiteral("Cycle count:                (\\d+)"));
    static const QRegularExpression Average(QStringLiteral("Average cycle count:        (\\d+)"));
    static const QRegularExpression Worst(QStringLiteral("Worst   cycle count:        (\\d+)"));
    static const QRegularExpression Registers(QStringLiteral("Temporary registers used:   (\\d+)"));
    static const QRegularExpression Attributes(QStringLiteral("Primary attributes used:    (\\d+)"));
    static const QRegularExpression TextureReads(QStringLiteral("Non-dependent texture reads:(\\d+)"));

    // A plain cycle count takes precedence, and then the average and worst figures are not read.
    // The capital C keeps this pattern from matching inside "Average cycle count:".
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

// Line numbers are shifted in the whole text first and the marker is looked for afterwards,
// because a shift can change the length of the text. The result starts behind the first occurrence
// of the marker and is empty when there is none.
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
            // Copies up to the line number, writes the shifted one and continues behind the old
            // digits. With offset 10, "ERROR: 0:7: 'x'" becomes "ERROR: 0:17: 'x'"; the source
            // string number before it stays as it is.
            Changed.append(QStringView(Text).mid(iCopied, Match.capturedStart(3) - iCopied));
            Changed.append(QString::number(qlonglong(ToInt(Match.capturedView(3))) + iLineOffset));
            iCopied = Match.capturedEnd(3);
        }
        Changed.append(QStringView(Text).mid(iCopied));
    }

    qsizetype iAt = Changed.indexOf(QLatin1String(pMarker));
    qsizetype iMarkerLength = qsizetype(strlen(pMarker));
    // Compared by content, so any caller passing the same words gets the fallback; other markers
    // must match exactly.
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

void ParseDisassemblyText(const QString& Text, int iLineOffset, const SCompileSourceFile& SourceFile,
                          QList<SCompileInstruction>& Instructions, QList<SCompileFunctionCost>& Functions)
{
    // e.g. "   4     8  c = texture t, uv    ; texture": source line, cycles, two blanks, operation;
    // "function main:" opens a function. Read by hand, line by line, for the same reason as above.
    static const QLatin1String FunctionKey("function ");
    Instructions.clear();
    Functions.clear();
    const QStringView View(Text);
    int iLineNumber = 0;
    qsizetype iStart = 0;
    // The end position is included so that a last line without a line feed, or an empty one, is
    // still visited; iStart then moves past the size and ends the loop.
    while (iStart <= View.size())
    {
        qsizetype iEnd = View.indexOf(QLatin1Char('\n'), iStart);
        if (iEnd < 0)
            iEnd = View.size();
        const QStringView Line = View.mid(iStart, iEnd - iStart);
        iStart = iEnd + 1;
        // Counted before any line is skipped, so that the number stays that of the line in the
        // full disassembly text.
        ++iLineNumber;
        if (Line.isEmpty() || Line.front() == QLatin1Char(';'))
            continue;
        if (Line.startsWith(FunctionKey))
        {
            const qsizetype iColon = Line.indexOf(QLatin1Char(':'));
            // For "function main:" the key is 9 characters long and the colon is at 13, which
            // leaves the four characters "main".
            const QStringView Name = Line.mid(FunctionKey.size(), iColon < 0 ? -1 : iColon - FunctionKey.size());
            // Cycles start at 0 here, not at the type's default of -1, because the instructions
            // that follow are added to them.
            if (iColon > FunctionKey.size() && !Name.contains(QLatin1Char(' ')))
                Functions.append({Name.toString(), -1, 0});
            continue;
        }
        // e.g. "  %4 = load float, float addrspace(1)* %3, align 4, !dbg !17  ; line 4": the kernels' IR
        // names the source line after the instruction.
        static const QLatin1String LineSuffix("  ; line ");
        // The last occurrence is taken, as the suffix closes the line. If no positive number
        // follows it, the line is still tried as an operation listing below.
        const qsizetype iSuffix = Line.lastIndexOf(LineSuffix);
        if (iSuffix > 0)
        {
            bool bLine = false;
            const int iSourceLine = Line.mid(iSuffix + LineSuffix.size()).toInt(&bLine);
            if (bLine && iSourceLine > 0)
            {
                SCompileInstruction Item;
                Item.iDisassemblyLine = iLineNumber;
                Item.File = SourceFile;
                // Only lines of the document itself are moved; a line of another file keeps its
                // own number. A number the offset would push past INT_MAX is kept unmoved.
                Item.iSourceLine = SourceFile.IsDocument() && iSourceLine <= INT_MAX - iLineOffset
                                       ? iSourceLine + iLineOffset
                                       : iSourceLine;
                Instructions.append(Item);
                // These lines carry no cycles and are not charged to a function.
                continue;
            }
        }
        qsizetype i = 0;
        while (i < Line.size() && Line[i].isSpace())
            ++i;
        const qsizetype iLineStart = i;
        while (i < Line.size() && Line[i].isDigit())
            ++i;
        if (i == iLineStart || i >= Line.size() || !Line[i].isSpace())
            continue;
        const QStringView SourceDigits = Line.mid(iLineStart, i - iLineStart);
        while (i < Line.size() && Line[i].isSpace())
            ++i;
        const qsizetype iCyclesStart = i;
        // A lone "-" is accepted as the cycle column: it passes the check below, fails the
        // conversion and leaves the cycles at -1.
        if (i < Line.size() && Line[i] == QLatin1Char('-'))
            ++i;
        while (i < Line.size() && Line[i].isDigit())
            ++i;
        if (i == iCyclesStart || i + 1 >= Line.size() || Line[i] != QLatin1Char(' ') || Line[i + 1] != QLatin1Char(' '))
            continue;
        bool bLine = false, bCycles = false;
        const int iSourceLine = SourceDigits.toInt(&bLine);
        const int iCycles = Line.mid(iCyclesStart, i - iCyclesStart).toInt(&bCycles);
        SCompileInstruction Item;
        Item.iDisassemblyLine = iLineNumber;
        Item.iCycles = bCycles ? iCycles : -1;
        Item.bLeadingLine = true;
        // With a source line of 0, or one too large for an int, the instruction is still listed,
        // but without a line or file.
        if (bLine && iSourceLine > 0)
        {
            Item.File = SourceFile;
            Item.iSourceLine = SourceFile.IsDocument() && iSourceLine <= INT_MAX - iLineOffset
                                   ? iSourceLine + iLineOffset
                                   : iSourceLine;
        }
        Instructions.append(Item);
        if (!Functions.isEmpty())
        {
            // An instruction belongs to the function opened last; those before the first header
            // belong to none. The function's line is that of its first instruction with a known
            // line, and only positive cycles are added.
            SCompileFunctionCost& Owner = Functions.back();
            if (Owner.iLine < 0)
                Owner.iLine = Item.iSourceLine;
            if (Item.iCycles > 0)
                Owner.iCycles = Owner.iCycles > INT_MAX - Item.iCycles ? INT_MAX : Owner.iCycles + Item.iCycles;
        }
    }
}
