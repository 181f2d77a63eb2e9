#pragma once
// Whole-file reads and atomic writes: the one place where the editor reads a file in full and
// replaces a file's content. Every writer of user files (documents, compile files, the preference
// file) goes through it.
//
// Reads take regular files only: a FIFO, a device or a folder is refused with a message instead
// of blocking the caller or reading something endless.
//
// A write never touches the old content until the new one is safely on disk:
//  - the bytes go to a temporary sibling ".NAME.save-<pid>-XXXXXX" in the target's folder, are
//    flushed and fsync'ed, and the sibling is renamed over the target; then the folder is fsync'ed
//    so the rename itself survives a power loss;
//  - an existing file keeps its permission bits (and, where allowed, its owner and group); a new
//    file gets 0666 less the umask;
//  - a symbolic link is written through: its (final) target gets the new content, the link stays a
//    link; a dangling link creates its target;
//  - on any failure the old file is left byte for byte as it was, the temporary sibling is removed
//    and false is returned with a message.
// A process killed in the middle of a write leaves its sibling behind; RemoveStaleSaveCopies cleans
// such copies up once their writer is gone.

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "core/orvtstring.h"

// Reads the whole file. On success pBuffer holds uiSize bytes followed by one zero byte and belongs
// to the caller, who releases it with delete[]. On failure false is returned, pBuffer is null,
// uiSize 0 and a message ("Failed to open file: PATH\nReason: ...", "Error while reading file:PATH")
// is appended to Error. Path is in the local 8-bit file-name encoding.
bool ReadWholeFile(const CORVTString& Path, uint8_t*& pBuffer, uint32_t& uiSize, CORVTString& Error);

// Writes the buffer as the whole content of the file (see above). On failure false is returned and
// "Failed to save file: PATH\nReason: ..." (the temporary file could not be made) or "Error while
// writing file:PATH" (writing, syncing or renaming failed) is appended to Error.
bool WriteWholeFile(const CORVTString& Path, const void* pBuffer, uint32_t uiSize, CORVTString& Error);

// The same for Qt callers. On failure Error is set (not appended to) to a sentence naming the file
// and the reason, fit to be shown to the user; Bytes is left empty by a failed read.
bool ReadFileBytes(const QString& Path, QByteArray& Bytes, QString& Error);
bool WriteFileAtomically(const QString& Path, const QByteArray& Bytes, QString& Error);

// Removes the temporary copies that interrupted writes (SIGKILL, power loss) left beside the
// document: regular files in its folder (and, for a link, in its target's folder) named
// ".NAME.save-<pid>-XXXXXX", owned by this user, whose writing process no longer exists. A copy
// whose process is alive (another editor saving right now, or this process) is never touched.
// Returns the number of copies removed.
int RemoveStaleSaveCopies(const QString& DocumentPath);

// True while a process with this id exists (also one of another user).
bool IsProcessAlive(qint64 iPid);
