/*
 * Computes the 32-bit hashes behind CORVTHash, from raw bytes, text or a panel's text plus the
 * time.
 */
#include "core/orvthash.h"

#include <QTime>
#include <cstring>

uint32_t CORVTHash::MakeHash(const void* pData, uint32_t uiElementSize, uint32_t uiCount)
{
    // No input gives 0, the value of a default-constructed CORVTHash.
    if (uiCount == 0)
        return 0;
    uint32_t uiHash = 0x811C9DC5u;
    const auto* pBytes = static_cast<const unsigned char*>(pData);
    // Widened before multiplying, so a large size times count cannot wrap.
    const uint64_t uiTotal = static_cast<uint64_t>(uiElementSize) * uiCount;
    for (uint64_t i = 0; i < uiTotal; ++i)
    {
        uiHash *= 0x01000193u;
        uiHash ^= pBytes[i];
    }
    return uiHash;
}

// Null and empty text both hash to 0.
CORVTHash::CORVTHash(const char* pText)
    : m_uiHash(pText && *pText ? MakeHash(pText, 1, static_cast<uint32_t>(std::strlen(pText))) : 0)
{
}

CORVTHash::CORVTHash(const CORVTString& Text) : m_uiHash(MakeHash(Text.c_str(), 1, Text.size())) {}

CORVTHash MakePanelID(const QString& Text)
{
    const QByteArray Bytes = (Text + QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz"))).toUtf8();
    return CORVTHash(CORVTHash::MakeHash(Bytes.constData(), 1, static_cast<uint32_t>(Bytes.size())));
}
