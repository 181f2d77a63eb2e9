#pragma once

// The two compile dialogs keep their texts as UTF-8 in CORVTString and show them as QString.

#include <QString>

#include "core/orvtstring.h"

inline QString FromUTF8(const CORVTString& Text)
{
    return QString::fromUtf8(Text.c_str(), qsizetype(Text.size()));
}

inline CORVTString ToUTF8(const QString& Text)
{
    const QByteArray Bytes = Text.toUtf8();
    return CORVTString(Bytes.constData(), uint32_t(Bytes.size()));
}
