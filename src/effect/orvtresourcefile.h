#pragma once
// CORVTResourceFile reads a whole file for the effect parser (FILE and BINARYFILE lines). Loading
// goes through two replaceable global functions so that a host (or a test, or the fuzzer) can serve
// files from elsewhere. The default loader reads regular files only: a directory, a FIFO or a device
// is refused at once instead of blocking the compile thread.
//
// The loader functions and the read-path prefix are set before any thread starts and never changed.

#include <cstdint>

#include "core/orvtstring.h"

// Returns a block holding the whole file and sets uiSize, or returns null with uiSize 0.
// pHandle is the loader's own cookie, handed back to the release function.
using ORVTLoadFileFunction = uint8_t* (*)(const char* pFileName, uint32_t& uiSize, void*& pHandle);
using ORVTReleaseFileFunction = void (*)(uint8_t* pData, void* pHandle);

extern ORVTLoadFileFunction LoadFileCallback;
extern ORVTReleaseFileFunction ReleaseFileCallback;

uint8_t* ORVTDefaultLoadFile(const char* pFileName, uint32_t& uiSize, void*& pHandle);
void ORVTDefaultReleaseFile(uint8_t* pData, void* pHandle);

class CORVTResourceFile
{
public:
    explicit CORVTResourceFile(const char* pFileName);
    CORVTResourceFile(const CORVTResourceFile&) = delete;
    CORVTResourceFile& operator=(const CORVTResourceFile&) = delete;
    virtual ~CORVTResourceFile();

    // Open only when data and a non-zero size were obtained; an empty file is not loaded.
    bool IsOpen() const { return m_bOpen; }
    const uint8_t* GetData() const { return m_pData; }
    uint32_t GetSize() const { return m_uiSize; }

    // Prefix put in front of every name before loading (empty: names are used as given).
    static void SetReadPath(const char* pPrefix);
    static const CORVTString& GetReadPath();

private:
    bool m_bOpen;
    bool m_bFromMemory;
    uint8_t* m_pData;
    uint32_t m_uiSize;
    void* m_pHandle;
};
