#pragma once
// The application text table: the fixed user-interface texts of the shell, the compile dialog and
// the preferences dialog, looked up by index (0 to 43). Only an English row exists and it is always
// the current one. The table is built on the first lookup and never changes afterwards.

#include <QByteArray>
#include <QString>

constexpr unsigned int UIStringCount = 44;

// The entry as a Qt string; an index outside the table gives an empty string.
const QString& GetUIString(unsigned int uiIndex);
// The same entry as UTF-8 bytes (for callers that hand it to 8-bit code).
const QByteArray& GetUIStringUTF8(unsigned int uiIndex);
// Name of the language whose row is in use.
const QString& GetUILanguageName();
