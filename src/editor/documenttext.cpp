/*
 * Decodes a file's bytes into text and reports the encoding and line break style they came with.
 */
#include "editor/documenttext.h"

#include <QStringDecoder>

QString DocumentTextFromBytes(const QByteArray& Contents, bool& bLatin1, bool& bCrLf)
{
    QStringDecoder Decoder(QStringConverter::System);
    QString Text = Decoder.decode(Contents);
    bLatin1 = Decoder.hasError();
    if (bLatin1)
        Text = QString::fromLatin1(Contents);
    const qsizetype iFirstBreak = Contents.indexOf('\n');
    bCrLf = iFirstBreak > 0 && Contents.at(iFirstBreak - 1) == '\r';
    // Pairs go first; replacing lone CRs before them would turn each CR LF into two line feeds.
    Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return Text;
}
