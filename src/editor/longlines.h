#pragma once
// Lines too long for the text edit. Qt lays out a text block in one piece, so one line of a few
// hundred thousand characters freezes the window for as long as it takes, whatever the
// highlighting does. A file with such a line is shown as a display copy: the same bytes with the
// long lines broken into pieces, read-only, never written back. Works on the file's bytes, without
// a widget.

#include <QByteArray>

namespace LongLines
{
// Lines longer than this many characters make a file open as a display copy.
constexpr qsizetype DefaultLimit = 20000;
// The longest piece a broken line is shown in.
constexpr qsizetype DisplayWidth = 1000;

// The number of characters of the longest line. Lines end at LF, CR or CR LF, as the editor reads
// them; characters are counted the UTF-8 way (a byte that continues a character does not count).
qsizetype LongestLine(const QByteArray& Bytes);

struct SDisplayCopy
{
    QByteArray Bytes;       // the text with the long lines broken
    int iBrokenLines = 0;   // how many lines of the file were broken
    qsizetype iLongest = 0; // the longest line of the file, in characters
};

// When a line of Bytes is longer than iLimit characters, fills Copy with Bytes in which every such
// line is broken by line feeds into pieces of at most iWidth characters (preferably after a blank,
// ';', ',', '{' or '}' near a piece's end, never inside a character) and returns true. Lines up to
// the limit stay as they are. Returns false, leaving Copy alone, when no line is too long.
bool MakeDisplayCopy(const QByteArray& Bytes, SDisplayCopy& Copy, qsizetype iLimit = DefaultLimit,
                     qsizetype iWidth = DisplayWidth);
} // namespace LongLines
