#pragma once
// CORVTSkipGraphRoot / CORVTSkipGraphNode: a small dependency graph keyed by the hash of each node's
// data. The effect parser keeps one over its render passes: a pass depends on every pass whose
// texture its effect reads. The graph only records the edges; it neither sorts nor looks for cycles.

#include <QtGlobal>

#include <cstdint>

#include "core/orvtarray.h"
#include "core/orvthash.h"

template <typename T>
class CORVTSkipGraphNode
{
public:
    explicit CORVTSkipGraphNode(const T& Data) : m_Data(Data) {}
    CORVTSkipGraphNode(const CORVTSkipGraphNode&) = delete;
    CORVTSkipGraphNode& operator=(const CORVTSkipGraphNode&) = delete;

    const T& GetData() const { return m_Data; }

    // Records that this node depends on pOther (and that pOther has this node as a dependent).
    // False for a missing node or the node itself; true when the edge exists afterwards.
    bool AddDependency(CORVTSkipGraphNode* pOther)
    {
        if (!pOther || pOther == this)
            return false;
        if (m_Dependencies.Contains(pOther))
            return true;
        m_Dependencies.Append(pOther);
        if (!pOther->m_Dependents.Contains(this))
            pOther->m_Dependents.Append(this);
        return true;
    }

    // AddDependency for a caller that visits every pair of nodes once, so the edge cannot exist yet:
    // skips the two membership scans that make a dense graph cubic to build.
    void AddNewDependency(CORVTSkipGraphNode* pOther)
    {
        Q_ASSERT(pOther && pOther != this && !m_Dependencies.Contains(pOther) && !pOther->m_Dependents.Contains(this));
        m_Dependencies.Append(pOther);
        pOther->m_Dependents.Append(this);
    }

    uint32_t GetDependencyCount() const { return m_Dependencies.GetSize(); }
    CORVTSkipGraphNode* GetDependency(uint32_t uiIndex) const { return m_Dependencies[uiIndex]; }
    uint32_t GetDependentCount() const { return m_Dependents.GetSize(); }
    CORVTSkipGraphNode* GetDependent(uint32_t uiIndex) const { return m_Dependents[uiIndex]; }

private:
    T m_Data;
    CORVTArray<CORVTSkipGraphNode*> m_Dependencies;
    CORVTArray<CORVTSkipGraphNode*> m_Dependents;
};

template <typename T>
class CORVTSkipGraphRoot
{
public:
    using Node = CORVTSkipGraphNode<T>;

    struct SORVTHashElement
    {
        CORVTHash Hash;
        Node* pNode = nullptr;
    };

    CORVTSkipGraphRoot() = default;
    CORVTSkipGraphRoot(const CORVTSkipGraphRoot&) = delete;
    CORVTSkipGraphRoot& operator=(const CORVTSkipGraphRoot&) = delete;
    ~CORVTSkipGraphRoot() { Clear(); }

    // Adds a node for Data unless one exists already; true when a node for Data exists afterwards.
    bool AddNode(const T& Data)
    {
        const CORVTHash Hash = HashOf(Data);
        if (Hash.GetValue() != 0 && Find(Hash, Data))
            return true;
        SORVTHashElement Element;
        Element.Hash = Hash;
        Element.pNode = new Node(Data);
        m_Elements.Append(Element);
        return true;
    }

    Node* GetNode(const T& Data) const { return Find(HashOf(Data), Data); }

    uint32_t GetNodeCount() const { return m_Elements.GetSize(); }
    Node* GetNodeAt(uint32_t uiIndex) const { return m_Elements[uiIndex].pNode; }
    CORVTHash GetHashAt(uint32_t uiIndex) const { return m_Elements[uiIndex].Hash; }

    void Clear()
    {
        for (uint32_t i = 0; i < m_Elements.GetSize(); ++i)
            delete m_Elements[i].pNode;
        while (m_Elements.RemoveLast() == 0)
        {
        }
    }

private:
    static CORVTHash HashOf(const T& Data) { return CORVTHash::FromValue(Data); }

    // The hash narrows the search; the data itself decides, so two distinct values whose hashes
    // happen to collide still get nodes of their own.
    Node* Find(CORVTHash Hash, const T& Data) const
    {
        for (uint32_t i = 0; i < m_Elements.GetSize(); ++i)
            if (m_Elements[i].Hash == Hash && m_Elements[i].pNode->GetData() == Data)
                return m_Elements[i].pNode;
        return nullptr;
    }

    CORVTArray<SORVTHashElement> m_Elements;
};
