#pragma once
// CORVTHash: a 32-bit FNV-1 hash (multiply, then XOR) that identifies editor panels and lets the
// effect-file parser match keywords with one 32-bit comparison.

#include <QMetaType>
#include <QString>
#include <cstdint>
#include <type_traits>

#include "core/orvtstring.h"

class CORVTHash
{
public:
    CORVTHash() : m_uiHash(0) {}
    CORVTHash(uint32_t uiHash) : m_uiHash(uiHash) {}
    CORVTHash(const char* pText);
    CORVTHash(const CORVTString& Text);

    // Hashes the bytes of any fixed-size value as they lie in memory (used for pointers).
    template <typename T>
    requires(!std::is_convertible_v<T, const char*> && !std::is_same_v<T, CORVTString> && !std::is_integral_v<T> &&
             std::is_trivially_copyable_v<T>) static CORVTHash FromValue(const T& Value)
    {
        return MakeHash(&Value, sizeof(T), 1);
    }

    static uint32_t MakeHash(const void* pData, uint32_t uiElementSize, uint32_t uiCount);

    bool operator==(const CORVTHash& Other) const { return m_uiHash == Other.m_uiHash; }
    bool operator!=(const CORVTHash& Other) const { return m_uiHash != Other.m_uiHash; }
    bool operator<(const CORVTHash& Other) const { return m_uiHash < Other.m_uiHash; }
    operator uint32_t() const { return m_uiHash; }
    uint32_t GetValue() const { return m_uiHash; }

private:
    uint32_t m_uiHash;
};

inline uint32_t MakeHash(const void* pData, uint32_t uiElementSize, uint32_t uiCount)
{
    return CORVTHash::MakeHash(pData, uiElementSize, uiCount);
}

// The identifier a panel takes when it is created: the text followed by the local time
// "hh:mm:ss.zzz", hashed as UTF-8.
CORVTHash MakePanelID(const QString& Text);

Q_DECLARE_METATYPE(CORVTHash)
