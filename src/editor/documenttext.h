#pragma once
// The text an edit panel holds for the bytes of a file, without a widget.

#include <QByteArray>
#include <QString>

// The bytes read as UTF-8, the local 8-bit encoding, or as Latin-1 when they are no valid UTF-8
// (bLatin1), with CR LF and lone CR line breaks turned into line feeds, the one kind of line break
// the text edit keeps. bCrLf tells whether the first line break was CR LF, so that the text can
// be written back the way it came.
QString DocumentTextFromBytes(const QByteArray& Contents, bool& bLatin1, bool& bCrLf);
