#include "views/loglinetarget.h"

#include <QRegularExpression>

bool LogLineTarget(const QString& LineText, int& iLine, bool& bError)
{
    static const QRegularExpression Diagnostic(QStringLiteral("(ERROR|WARNING): (\\d+):(\\d+)[^\\n]*"));
    const QRegularExpressionMatch Match = Diagnostic.match(LineText);
    if (!Match.hasMatch())
        return false;
    bool bOk = false;
    const int iNumber = Match.capturedView(3).toInt(&bOk, 10);
    if (!bOk)
        return false;
    iLine = iNumber;
    bError = Match.capturedView(1) == QLatin1String("ERROR");
    return true;
}
