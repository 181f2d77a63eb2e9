#pragma once
// The errors and warnings of a compile log, pinned to the lines of a document.
//
// ReadDiagnostic reads one log line ("ERROR: 0:7: 'x' : undeclared identifier") into its severity,
// the document line it names and its message, as the compile job reads its log.
// CDiagnosticMarks turns a whole log into one mark per named line and keeps each mark on its text
// while the document is edited: a mark holds a cursor over its line, so inserting or removing
// lines above moves it, and removing the line itself drops it. Setting the next log replaces every
// mark; a log without diagnostics leaves none.
//
// No widget is involved: the marks live on a QTextDocument, and what to draw is handed out as
// extra selections and per-line look-ups for the edit panel to show.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

#include <map>

#include "compile/compileresult.h"

class QTextDocument;

enum EDiagnosticSeverity : int
{
    eDiagnosticNone = 0,
    eDiagnosticWarning = 1,
    eDiagnosticError = 2,
};

struct SDiagnostic
{
    EDiagnosticSeverity eSeverity = eDiagnosticNone;
    int iLine = 0;   // the document line, counted from 1 (already mapped for effect files)
    QString Message; // the log line without its surrounding blanks
};

// Reads one line of a compile log. False for a line that is no diagnostic or whose line number
// does not fit an int.
bool ReadDiagnostic(const QString& LineText, SDiagnostic& Diagnostic);

// Every diagnostic of a log text, in log order.
QList<SDiagnostic> ReadDiagnostics(const QString& LogText);
// A diagnostic the compile job read, as a mark shows it.
SDiagnostic FromCompileDiagnostic(const SCompileDiagnostic& Diagnostic);

class CDiagnosticMarks
{
public:
    // What one line of the document carries: the worse severity and every message, in log order.
    struct SLine
    {
        EDiagnosticSeverity eSeverity = eDiagnosticNone;
        QStringList Messages;
    };

    explicit CDiagnosticMarks(QTextDocument* pDocument);
    ~CDiagnosticMarks();
    CDiagnosticMarks(const CDiagnosticMarks&) = delete;
    CDiagnosticMarks& operator=(const CDiagnosticMarks&) = delete;

    // Replaces the marks with those of a log. Lines past the end of the document are put on its
    // last line, so that a fault the compiler reports after the last line is still seen; line 0
    // and lower name no line and are left out.
    void SetLog(const QString& LogText);
    // The same from the diagnostics of a result; those of other files (included ones) are left out.
    void SetDiagnostics(const QList<SCompileDiagnostic>& Diagnostics);
    void SetDiagnostics(const QList<SDiagnostic>& Diagnostics);
    void Clear();

    bool IsEmpty() const { return m_Marks.empty(); }
    // The marked lines as the text stands now, by block number (line - 1). Marks whose line was
    // deleted are gone; marks that edits brought onto one line are merged.
    std::map<int, SLine> Lines() const;
    // The marks of one block; eDiagnosticNone and no messages when it carries none.
    SLine LineAt(int iBlockNumber) const;
    // The messages of a block as a tool-tip text, one per line; empty when it carries none.
    QString ToolTip(int iBlockNumber) const;

    // One selection per marked line, over its text without the leading and trailing blanks (a
    // blank line gets none), with the error or the warning format. The cursors of the selections
    // follow edits by themselves.
    QList<QTextEdit::ExtraSelection> Selections(const QTextCharFormat& ErrorFormat,
                                                const QTextCharFormat& WarningFormat) const;

private:
    struct SMark
    {
        QTextCursor Line; // anchor at the start of the line, position at its end
        bool bHadText = false;
        SLine Content;
    };

    // The block a mark sits on now, or -1 when its line was deleted.
    int BlockOf(const SMark& Mark) const;
    const std::map<int, SLine>& Snapshot() const;

    QTextDocument* m_pDocument;
    QList<SMark> m_Marks;
    // Lines() as the text stands; rebuilt after a change of the document, so that painting the
    // gutter block by block does not walk every mark for every block.
    mutable std::map<int, SLine> m_Snapshot;
    mutable bool m_bSnapshotValid;
    QMetaObject::Connection m_DocumentChanged;
};
