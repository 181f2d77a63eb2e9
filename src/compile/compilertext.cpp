/*
 * Turns the bytes a compiler writes into display text, and document text into the bytes to
 * compile. Decoding first tries the whole buffer as strict UTF-8. Only if that fails does it walk
 * the bytes with Utf8SequenceLength, copying valid runs and mapping each leftover byte to the
 * character of the same number. The functions share no state.
 */
#include "compile/compilertext.h"

#include <QStringDecoder>

namespace
{
// The length of the valid UTF-8 sequence at p (at most iLeft bytes), or 0 when none starts there.
// Overlong forms, surrogates and code points beyond U+10FFFF are not valid.
int Utf8SequenceLength(const unsigned char* p, qsizetype iLeft)
{
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    int iLength = 0;
    unsigned int uiMin = 0;
    unsigned int uiCode = 0;
    if ((c & 0xE0) == 0xC0)
    {
        iLength = 2;
        uiMin = 0x80;
        uiCode = c & 0x1F;
    }
    else if ((c & 0xF0) == 0xE0)
    {
        iLength = 3;
        uiMin = 0x800;
        uiCode = c & 0x0F;
    }
    else if ((c & 0xF8) == 0xF0)
    {
        iLength = 4;
        uiMin = 0x10000;
        uiCode = c & 0x07;
    }
    else
        return 0;
    // A sequence cut off by the end of the buffer counts as invalid; this also keeps the loop
    // below inside the buffer.
    if (iLeft < iLength)
        return 0;
    for (int i = 1; i < iLength; ++i)
    {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        uiCode = (uiCode << 6) | (p[i] & 0x3F);
    }
    // C0 80 has the right bit pattern but yields code 0, below the two-byte minimum of 0x80, so it
    // is refused.
    if (uiCode < uiMin || uiCode > 0x10FFFF || (uiCode >= 0xD800 && uiCode <= 0xDFFF))
        return 0;
    return iLength;
}
} // namespace

QString DecodeCompilerText(const char* pBytes, qsizetype iSize)
{
    if (iSize <= 0)
        return QString();
    // The common case, all of it valid UTF-8, goes through Qt's decoder in one piece.
    QStringDecoder Strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString Whole = Strict.decode(QByteArrayView(pBytes, iSize));
    if (!Strict.hasError())
        return Whole;

    QString Text;
    Text.reserve(iSize);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pBytes);
    qsizetype i = 0;
    qsizetype iRunStart = 0;
    auto FlushRun = [&](qsizetype iEnd) {
        if (iEnd > iRunStart)
            Text.append(QString::fromUtf8(pBytes + iRunStart, iEnd - iRunStart));
    };
    while (i < iSize)
    {
        const int iLength = Utf8SequenceLength(p + i, iSize - i);
        if (iLength > 0)
        {
            i += iLength;
            continue;
        }
        // The pending run goes out first to keep the order. For the bytes 61 E9 20, "a" is
        // flushed, E9 becomes U+00E9 and a new run starts at the space.
        FlushRun(i);
        Text.append(QChar(ushort(p[i])));
        ++i;
        iRunStart = i;
    }
    FlushRun(i);
    return Text;
}

QString DecodeCompilerText(const CORVTString& Text)
{
    return DecodeCompilerText(Text.c_str(), qsizetype(Text.size()));
}

QString DecodeCompilerText(const QByteArray& Bytes)
{
    return DecodeCompilerText(Bytes.constData(), Bytes.size());
}

QByteArray EncodeShaderText(const QString& Text, EShaderTextEncoding eEncoding)
{
    return eEncoding == eShaderTextLatin1 ? Text.toLatin1() : Text.toUtf8();
}
