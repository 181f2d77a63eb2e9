#pragma once
// The shared message table: user-visible texts that several subsystems use, looked up by number
// (0 to 78). The first lookup in any form builds all three forms; afterwards the table is read-only,
// so the compile worker may read it concurrently.

#include <QString>

#include "core/orvtstring.h"

constexpr unsigned int MessageCount = 79;

const QString& MessageText(unsigned int uiMessage);
const char* MessageTextC(unsigned int uiMessage);
const CORVTString& MessageTextS(unsigned int uiMessage);
const QString& MessageLanguageName();
