#include "shell/compilestatus.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace
{

QString Count(int iCount, const char* pOne, const char* pMany)
{
    return QCoreApplication::translate("CompileStatus", iCount == 1 ? pOne : pMany).arg(iCount);
}

} // namespace

SDiagnosticCount CountDiagnostics(const QString& Log)
{
    static const QRegularExpression Diagnostic(QStringLiteral("^(ERROR|WARNING): \\d+:\\d+"),
                                               QRegularExpression::MultilineOption);
    SDiagnosticCount Counts;
    QRegularExpressionMatchIterator It = Diagnostic.globalMatch(Log);
    while (It.hasNext())
    {
        if (It.next().capturedView(1) == QLatin1String("ERROR"))
            ++Counts.iErrors;
        else
            ++Counts.iWarnings;
    }
    return Counts;
}

QString CompileStatusText(const SCompileResult& Result, qint64 iMilliseconds)
{
    const QString Log = QString::fromLatin1(Result.Output.c_str(), qsizetype(Result.Output.size()));
    const SDiagnosticCount Counts = CountDiagnostics(Log);
    const QString Warnings = Count(Counts.iWarnings, "%1 warning", "%1 warnings");
    switch (Result.Status)
    {
    case eCompileSuccess:
    {
        QString Text =
            QCoreApplication::translate("CompileStatus", "Compiled in %1 ms").arg(qMax<qint64>(0, iMilliseconds));
        if (Counts.iWarnings > 0)
            Text += QStringLiteral(", ") + Warnings;
        return Text;
    }
    case eCompileFailed:
        // A rejection that names no line still has to read as a failure, never as "0 errors".
        if (Counts.iErrors == 0)
            return Counts.iWarnings > 0
                       ? QCoreApplication::translate("CompileStatus", "Compile failed, %1").arg(Warnings)
                       : QCoreApplication::translate("CompileStatus", "Compile failed");
        return Count(Counts.iErrors, "%1 error", "%1 errors") + QStringLiteral(", ") + Warnings;
    case eCompileNotRun:
        return QCoreApplication::translate("CompileStatus", "Compiler could not be run");
    case eCompileCancelled:
        break;
    }
    return QString();
}
