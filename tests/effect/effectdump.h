#pragma once
// Readable dump of everything a parse leaves behind, one record per line, so that tests can state
// the expected records as text. Line feeds, carriage returns and tabs inside values are written as
// \n, \r and \t.

#include <QStringList>

class CORVTOEFParser;

QStringList DumpEffectRecords(const CORVTOEFParser& Parser);
