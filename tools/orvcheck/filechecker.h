#pragma once
// CFileChecker compiles files the way the editor compiles an opened document: it reads the file
// whole, detects its type from its name and text (unless a type is forced), takes the text the edit
// panel would hold and hands it to the compile worker the editor uses (CCompileWorker), with the
// options the compiler supports as a background compile uses them and the editor's time and memory
// limits. The calling thread keeps its event loop running while it waits, so a pending interrupt
// can cancel the request, which kills the compiler.

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "compile/compileresult.h"
#include "core/orvtstring.h"
#include "doctypes/shaderdoctype.h"

class CCompileWorker;

// The compiler every file is checked with and what its banner says.
struct SCheckCompiler
{
    CORVTString Path;
    CORVTString TempDirectory;
    int iTimeLimitMs = 0; // the editor's limits, which every compile uses
    int iMemoryLimitMiB = 0;
    uint32_t uiSupportedFlags = 0; // the probeable options the banner lists
    bool bOffersIncludes = false;  // the banner lists -I
    QStringList IncludeFolders;    // searched after each file's own folder, in order
    bool bProbed = false;          // false: the banner could not be read, no option is used
    QString CoreRevision;
    QString Version;
};

// Picks the compiler: RequestedPath when given, otherwise the one the editor's preference file
// selects, or the first catalogue compiler beside this program when there is no preference file.
// The temporary folder is the editor's as well. False with a message naming the path when there is
// no program to run. Warning receives a note for the user (a preference file that cannot be read).
bool ResolveCheckCompiler(const QString& RequestedPath, SCheckCompiler& Compiler, QString& Error, QString& Warning);

struct SFileCheck
{
    enum EOutcome
    {
        eCompiled,    // the compile ran; Result holds what it found (bCompiled tells whether it passed)
        eUnreadable,  // the file could not be read; Error says why
        eEmpty,       // nothing to compile
        eInterrupted, // cancelled before it ended
    };

    QString Path;
    EOutcome eOutcome = eUnreadable;
    QString Error;
    EShaderDocType eType = eDocPlainText;
    QString Text; // the document text as it was compiled
    SCompileResult Result;
    int iShaderCount = 0; // the shaders the document holds (1, or those of an effect file)
    bool bCompiled = false;
};

class CFileChecker : public QObject
{
    Q_OBJECT

public:
    explicit CFileChecker(const SCheckCompiler& Compiler, QObject* pParent = nullptr);
    ~CFileChecker() override;

    // eType eDocDetect detects the type; uiDisabledFlags are options left out (--no-profile, ...).
    SFileCheck Check(const QString& Path, EShaderDocType eType, uint32_t uiDisabledFlags);

    // Cancels the running compile (killing the compiler) and every later one. Safe to call from a
    // slot of the waiting thread's event loop, or before any check.
    void Interrupt();
    bool IsInterrupted() const { return m_bInterrupted; }

private:
    bool RunJob(const QString& Path, const QString& Contents, EShaderDocType eType, uint32_t uiFlags,
                SCompileResult& Result);

    SCheckCompiler m_Compiler;
    CCompileWorker* m_pWorker;
    unsigned int m_uiRunningKey;
    bool m_bRunning;
    unsigned int m_uiNextKey;
    bool m_bInterrupted;
};

// The text the editor compiles for a file's bytes: what its edit panel holds for them, given back
// as the panel's plain text.
QString DocumentText(const QByteArray& Contents);
