#pragma once
// CORVTArray: a growable array with a fixed capacity policy (default 16, doubling). Slots between
// the size and the capacity stay alive: they hold a default value or the stale value of a removed
// element until the storage is released. CORVTArrayManagedPointers owns the pointees of its slots.

#include <cstdint>
#include <new>

template <typename T>
class CORVTArray
{
public:
    static constexpr uint32_t DefaultCapacity = 16;

    CORVTArray() : CORVTArray(DefaultCapacity) {}
    explicit CORVTArray(uint32_t uiCapacity)
        : m_uiSize(0), m_uiCapacity(uiCapacity), m_pData(new T[uiCapacity ? uiCapacity : 1]())
    {
    }
    CORVTArray(const CORVTArray& Other)
        : m_uiSize(Other.m_uiSize), m_uiCapacity(Other.m_uiCapacity),
          m_pData(new T[Other.m_uiCapacity ? Other.m_uiCapacity : 1]())
    {
        for (uint32_t i = 0; i < m_uiSize; ++i)
            m_pData[i] = Other.m_pData[i];
    }
    CORVTArray& operator=(const CORVTArray& Other)
    {
        if (&Other == this)
            return *this;
        T* pNew = new T[Other.m_uiCapacity ? Other.m_uiCapacity : 1]();
        for (uint32_t i = 0; i < Other.m_uiSize; ++i)
            pNew[i] = Other.m_pData[i];
        delete[] m_pData;
        m_pData = pNew;
        m_uiSize = Other.m_uiSize;
        m_uiCapacity = Other.m_uiCapacity;
        return *this;
    }
    virtual ~CORVTArray() { delete[] m_pData; }

    // 0 on success, 1 when the storage could not be allocated (the array is then unchanged).
    int SetCapacity(uint32_t uiCapacity)
    {
        if (uiCapacity <= m_uiCapacity)
            return 0;
        const uint32_t uiDoubled = m_uiCapacity * 2;
        const uint32_t uiNew = uiCapacity < uiDoubled ? uiDoubled : uiCapacity;
        T* pNew = new (std::nothrow) T[uiNew]();
        if (!pNew)
            return 1;
        for (uint32_t i = 0; i < m_uiSize; ++i)
            pNew[i] = m_pData[i];
        delete[] m_pData;
        m_pData = pNew;
        m_uiCapacity = uiNew;
        return 0;
    }

    uint32_t Append(const T& Value)
    {
        const uint32_t uiIndex = m_uiSize;
        SetCapacity(m_uiSize + 1);
        ++m_uiSize;
        m_pData[uiIndex] = Value;
        return uiIndex;
    }

    // A new slot that keeps whatever value it held.
    uint32_t Append()
    {
        const uint32_t uiIndex = m_uiSize;
        SetCapacity(m_uiSize + 1);
        ++m_uiSize;
        return uiIndex;
    }

    virtual int Remove(uint32_t uiIndex)
    {
        if (m_uiSize == 0)
            return 1;
        if (uiIndex == m_uiSize - 1)
            return RemoveLast();
        --m_uiSize;
        for (uint32_t j = uiIndex; j < m_uiSize; ++j)
            m_pData[j] = m_pData[j + 1];
        return 0;
    }

    virtual int RemoveLast()
    {
        if (m_uiSize == 0)
            return 1;
        --m_uiSize;
        return 0;
    }

    bool Contains(const T& Value) const
    {
        for (uint32_t i = 0; i < m_uiSize; ++i)
            if (m_pData[i] == Value)
                return true;
        return false;
    }

    T& operator[](uint32_t uiIndex) { return m_pData[uiIndex]; }
    const T& operator[](uint32_t uiIndex) const { return m_pData[uiIndex]; }
    uint32_t GetSize() const { return m_uiSize; }
    uint32_t size() const { return m_uiSize; }
    uint32_t GetCapacity() const { return m_uiCapacity; }

protected:
    uint32_t m_uiSize;
    uint32_t m_uiCapacity;
    T* m_pData;
};

template <typename T>
class CORVTArrayManagedPointers : public CORVTArray<T*>
{
public:
    CORVTArrayManagedPointers() = default;
    explicit CORVTArrayManagedPointers(uint32_t uiCapacity) : CORVTArray<T*>(uiCapacity) {}
    CORVTArrayManagedPointers(const CORVTArrayManagedPointers&) = delete;
    CORVTArrayManagedPointers& operator=(const CORVTArrayManagedPointers&) = delete;

    ~CORVTArrayManagedPointers() override
    {
        for (uint32_t i = 0; i < this->m_uiSize; ++i)
            delete this->m_pData[i];
    }

    int Remove(uint32_t uiIndex) override
    {
        if (this->m_uiSize == 0)
            return 1;
        if (uiIndex == this->m_uiSize - 1)
            return RemoveLast();
        delete this->m_pData[uiIndex];
        --this->m_uiSize;
        for (uint32_t j = uiIndex; j < this->m_uiSize; ++j)
            this->m_pData[j] = this->m_pData[j + 1];
        // The vacated slot must not keep a second reference to a pointee that is still owned.
        this->m_pData[this->m_uiSize] = nullptr;
        return 0;
    }

    int RemoveLast() override
    {
        if (this->m_uiSize == 0)
            return 1;
        --this->m_uiSize;
        delete this->m_pData[this->m_uiSize];
        this->m_pData[this->m_uiSize] = nullptr;
        return 0;
    }
};
