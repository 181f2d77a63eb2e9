/*
 * Turns compiler diagnostics into marks that stay on their text while the document is edited. Both
 * the log and the compile-result routes end in the SetDiagnostics overload for SDiagnostic, which
 * groups messages by line and pins each group with a cursor. Look-ups do not read the marks
 * directly: they go through Snapshot, which works out the current block of each mark and keeps the
 * result until the document or the marks change. Code that alters m_Marks must therefore also
 * clear m_bSnapshotValid.
 */
#include "editor/diagnosticmarks.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

#include "compile/compilerdiagnostics.h"

// On false, Diagnostic keeps whatever the caller had in it.
bool ReadDiagnostic(const QString& LineText, SDiagnostic& Diagnostic)
{
    SCompileDiagnostic Read;
    if (!ReadDiagnosticLine(LineText, Read))
        return false;
    Diagnostic = FromCompileDiagnostic(Read);
    return true;
}

SDiagnostic FromCompileDiagnostic(const SCompileDiagnostic& Read)
{
    SDiagnostic Diagnostic;
    // Every severity other than an error becomes a warning, so a converted diagnostic never
    // carries eDiagnosticNone.
    Diagnostic.eSeverity = Read.eSeverity == eSeverityError ? eDiagnosticError : eDiagnosticWarning;
    Diagnostic.iLine = Read.iLine;
    Diagnostic.Message = Read.LogText;
    return Diagnostic;
}

QList<SDiagnostic> ReadDiagnostics(const QString& LogText)
{
    QList<SCompileLogLine> Lines;
    QList<SCompileDiagnostic> Read;
    ReadCompileLog(LogText, Lines, Read);
    QList<SDiagnostic> Diagnostics;
    for (const SCompileDiagnostic& Diagnostic : Read)
        Diagnostics.append(FromCompileDiagnostic(Diagnostic));
    return Diagnostics;
}

CDiagnosticMarks::CDiagnosticMarks(QTextDocument* pDocument) : m_pDocument(pDocument), m_bSnapshotValid(false)
{
    Q_ASSERT(pDocument);
    m_DocumentChanged = QObject::connect(pDocument, &QTextDocument::contentsChange,
                                         [this](int, int, int) { m_bSnapshotValid = false; });
}

CDiagnosticMarks::~CDiagnosticMarks()
{
    // The lambda captures this and the connection has no receiver object to end it, so a document
    // that outlives the marks would otherwise call into a destroyed object.
    QObject::disconnect(m_DocumentChanged);
}

void CDiagnosticMarks::SetLog(const QString& LogText)
{
    SetDiagnostics(ReadDiagnostics(LogText));
}

void CDiagnosticMarks::SetDiagnostics(const QList<SCompileDiagnostic>& Diagnostics)
{
    // Line numbers of an included file count lines of another text and would mark unrelated lines
    // here.
    QList<SDiagnostic> OfDocument;
    for (const SCompileDiagnostic& Diagnostic : Diagnostics)
        if (Diagnostic.File.IsDocument())
            OfDocument.append(FromCompileDiagnostic(Diagnostic));
    SetDiagnostics(OfDocument);
}

void CDiagnosticMarks::SetDiagnostics(const QList<SDiagnostic>& Diagnostics)
{
    const int iLastLine = m_pDocument->blockCount();
    std::map<int, SLine> ByLine;
    for (const SDiagnostic& Diagnostic : Diagnostics)
    {
        if (Diagnostic.iLine < 1)
            continue;
        SLine& Line = ByLine[std::min(Diagnostic.iLine, iLastLine)];
        // Relies on the enum's order, none below warning below error.
        Line.eSeverity = std::max(Line.eSeverity, Diagnostic.eSeverity);
        Line.Messages.append(Diagnostic.Message);
    }

    m_Marks.clear();
    for (auto& [iLine, Content] : ByLine)
    {
        const QTextBlock Block = m_pDocument->findBlockByNumber(iLine - 1);
        SMark Mark;
        Mark.Line = QTextCursor(m_pDocument);
        Mark.Line.setPosition(Block.position());
        // A block's length counts its separator, so "int x;" has length 7 and the cursor spans 6
        // characters; leaving the separator out keeps the mark off the next line.
        Mark.Line.setPosition(Block.position() + Block.length() - 1, QTextCursor::KeepAnchor);
        // An empty line has length 1 and its cursor never selects anything; this flag lets BlockOf
        // tell it from a line whose text was deleted.
        Mark.bHadText = Block.length() > 1;
        Mark.Content = std::move(Content);
        m_Marks.append(std::move(Mark));
    }
    m_bSnapshotValid = false;
}

void CDiagnosticMarks::Clear()
{
    m_Marks.clear();
    m_bSnapshotValid = false;
}

int CDiagnosticMarks::BlockOf(const SMark& Mark) const
{
    // A line that had text and has none left between the ends of its cursor was deleted (or
    // emptied); its messages no longer belong to any text.
    if (Mark.bHadText && !Mark.Line.hasSelection())
        return -1;
    // The anchor is the line's start, so splitting a marked line in the middle leaves the mark on
    // the first half.
    return m_pDocument->findBlock(Mark.Line.anchor()).blockNumber();
}

const std::map<int, CDiagnosticMarks::SLine>& CDiagnosticMarks::Snapshot() const
{
    if (m_bSnapshotValid)
        return m_Snapshot;
    m_Snapshot.clear();
    for (const SMark& Mark : m_Marks)
    {
        const int iBlock = BlockOf(Mark);
        if (iBlock < 0)
            continue;
        SLine& Line = m_Snapshot[iBlock];
        Line.eSeverity = std::max(Line.eSeverity, Mark.Content.eSeverity);
        Line.Messages += Mark.Content.Messages;
    }
    m_bSnapshotValid = true;
    return m_Snapshot;
}

// Returns a copy, which later edits and rebuilds of the snapshot leave alone.
std::map<int, CDiagnosticMarks::SLine> CDiagnosticMarks::Lines() const
{
    return Snapshot();
}

CDiagnosticMarks::SLine CDiagnosticMarks::LineAt(int iBlockNumber) const
{
    const std::map<int, SLine>& Lines = Snapshot();
    const auto Found = Lines.find(iBlockNumber);
    return Found == Lines.end() ? SLine() : Found->second;
}

QString CDiagnosticMarks::ToolTip(int iBlockNumber) const
{
    const std::map<int, SLine>& Lines = Snapshot();
    const auto Found = Lines.find(iBlockNumber);
    return Found == Lines.end() ? QString() : Found->second.Messages.join(QLatin1Char('\n'));
}

QList<QTextEdit::ExtraSelection> CDiagnosticMarks::Selections(const QTextCharFormat& ErrorFormat,
                                                              const QTextCharFormat& WarningFormat) const
{
    QList<QTextEdit::ExtraSelection> Selections;
    for (const auto& [iBlock, Line] : Snapshot())
    {
        const QTextBlock Block = m_pDocument->findBlockByNumber(iBlock);
        const QString Text = Block.text();
        qsizetype iStart = 0;
        // The range is half-open: for two blanks, "x = y;" and two more blanks, it shrinks from
        // 0..10 to 2..8. On a blank line iStart runs up to iEnd and the line is skipped.
        qsizetype iEnd = Text.size();
        while (iStart < iEnd && Text.at(iStart).isSpace())
            ++iStart;
        while (iEnd > iStart && Text.at(iEnd - 1).isSpace())
            --iEnd;
        if (iStart == iEnd)
            continue;

        QTextEdit::ExtraSelection Selection;
        Selection.cursor = QTextCursor(m_pDocument);
        Selection.cursor.setPosition(Block.position() + int(iStart));
        Selection.cursor.setPosition(Block.position() + int(iEnd), QTextCursor::KeepAnchor);
        Selection.format = Line.eSeverity == eDiagnosticError ? ErrorFormat : WarningFormat;
        Selections.append(Selection);
    }
    return Selections;
}
