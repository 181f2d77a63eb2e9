#pragma once
// The one way compiler text becomes display text, and document text becomes compiler input.
//
// Compilers write bytes: mostly UTF-8 today, Latin-1 or another 8-bit code page in older tools,
// and sometimes a stray byte of a shader's own comment. Every view (the log, the tool-tips, the
// disassembly, the banner, the profile's names) decodes through DecodeCompilerText, so one
// diagnostic reads the same everywhere: valid UTF-8 sequences are decoded as UTF-8 and every byte
// that is not part of one stands for its Latin-1 character, so nothing is ever dropped.

#include <QByteArray>
#include <QString>

#include "core/orvtstring.h"

QString DecodeCompilerText(const char* pBytes, qsizetype iSize);
QString DecodeCompilerText(const CORVTString& Text);
QString DecodeCompilerText(const QByteArray& Bytes);

// The bytes a document's text is compiled from: UTF-8 for a document read as UTF-8 (or new), the
// bytes as they were read for one that was read as Latin-1 because it was no valid UTF-8.
enum EShaderTextEncoding : int
{
    eShaderTextUtf8 = 0,
    eShaderTextLatin1 = 1,
};
QByteArray EncodeShaderText(const QString& Text, EShaderTextEncoding eEncoding);
