#pragma once

// Ternary search tree keyed by wide texts compared without regard to the case
// of the letters A to Z. The data type is a pointer; null (INVALID) stands for
// no data. Keys inserted between Lock and Unlock are collected and inserted in
// a balancing order at Unlock.

#include "foundation/string.h"
#include "foundation/exception.h"

#include <vector>

template <class T>
class CTernaryTree
{
public:
    static constexpr T INVALID = nullptr;

    struct CNode
    {
        T _Data;
        TCHAR _Unit;
        CNode* _pLower;
        CNode* _pHigher;
        CNode* _pEqual;
    };

    constexpr CTernaryTree() : _pRoot(nullptr), _isLocked(false), _nCount(0) {}
    CTernaryTree(const CTernaryTree&) = delete;
    CTernaryTree& operator=(const CTernaryTree&) = delete;

    // Frees the nodes (not the data) and the batch.
    virtual ~CTernaryTree()
    {
        FreeTree(_pRoot);
        _pRoot = nullptr;
        _Batch.clear();
    }

    // The data stored under the key, or INVALID when the key is not present
    // (also for a key that is only a prefix of stored keys, and the empty key).
    virtual T Find(const CString& Key) const { return Find(Key.GetTCharPtr(), Key.GetLength()); }

    // Batch mode: later insertions are collected until Unlock.
    virtual void Lock()
    {
        if (_isLocked)
            OnAssertionFailed("!_isLocked", __FILE__, __LINE__);
        _isLocked = true;
    }

    // Ends batch mode and inserts the collected keys, medians first.
    virtual void Unlock();

    // Frees all nodes (not the data); empties the batch.
    virtual void Clear()
    {
        FreeNode(_pRoot);
        _pRoot = nullptr;
        _Batch.clear();
        _nCount = 0;
    }

    // Inserts a key; a key present already asserts and gets the new data.
    // The empty key is never stored.
    virtual void Insert(const CString& Key, T Data);

    // Same as Find (the name some callers use).
    T Get(const CString& Key) const { return Find(Key); }

    // Lookup of a key given as units and a length; allocates nothing.
    T Find(const TCHAR* pKey, int nLength) const;

    // Visits every stored data once, in the tree's own order.
    template <class F>
    void ForEach(F&& Visit) const { Walk(_pRoot, Visit); }

    int GetCount() const { return _nCount; }
    bool IsLocked() const { return _isLocked; }
    bool IsEmpty() const { return _pRoot == nullptr; }

protected:
    // Frees the node's subtrees and then the node; data are not freed here.
    virtual void FreeNode(CNode* pNode)
    {
        if (pNode == nullptr)
            return;
        FreeNode(pNode->_pEqual);
        FreeNode(pNode->_pLower);
        FreeNode(pNode->_pHigher);
        delete pNode;
    }

    static TCHAR Fold(TCHAR Unit) { return (Unit >= u'A' && Unit <= u'Z') ? TCHAR(Unit + (u'a' - u'A')) : Unit; }

private:
    struct CBatchEntry
    {
        T _Data;
        CString _Key;
        bool _bInserted;
    };

    void InsertDirect(const TCHAR* pKey, int nLength, T Data);

    // Iterative so that no tree shape can exhaust the stack.
    static void FreeTree(CNode* pRoot)
    {
        std::vector<CNode*> Pending;
        if (pRoot)
            Pending.push_back(pRoot);
        while (!Pending.empty()) {
            CNode* pNode = Pending.back();
            Pending.pop_back();
            if (pNode->_pEqual)
                Pending.push_back(pNode->_pEqual);
            if (pNode->_pLower)
                Pending.push_back(pNode->_pLower);
            if (pNode->_pHigher)
                Pending.push_back(pNode->_pHigher);
            delete pNode;
        }
    }

    template <class F>
    static void Walk(CNode* pRoot, F& Visit)
    {
        std::vector<CNode*> Pending;
        if (pRoot)
            Pending.push_back(pRoot);
        while (!Pending.empty()) {
            CNode* pNode = Pending.back();
            Pending.pop_back();
            if (pNode->_Data != INVALID)
                Visit(pNode->_Data);
            if (pNode->_pHigher)
                Pending.push_back(pNode->_pHigher);
            if (pNode->_pEqual)
                Pending.push_back(pNode->_pEqual);
            if (pNode->_pLower)
                Pending.push_back(pNode->_pLower);
        }
    }

    CNode* _pRoot;
    bool _isLocked;
    int _nCount;
    std::vector<CBatchEntry> _Batch; // kept sorted by exact key order
};

template <class T>
T CTernaryTree<T>::Find(const TCHAR* pKey, int nLength) const
{
    if (nLength <= 0)
        return INVALID;
    const CNode* pNode = _pRoot;
    int i = 0;
    TCHAR Unit = Fold(pKey[0]);
    while (pNode) {
        TCHAR NodeUnit = Fold(pNode->_Unit);
        if (Unit < NodeUnit)
            pNode = pNode->_pLower;
        else if (Unit > NodeUnit)
            pNode = pNode->_pHigher;
        else {
            if (++i == nLength)
                return pNode->_Data;
            Unit = Fold(pKey[i]);
            pNode = pNode->_pEqual;
        }
    }
    return INVALID;
}

template <class T>
void CTernaryTree<T>::InsertDirect(const TCHAR* pKey, int nLength, T Data)
{
    if (nLength <= 0)
        return;
    CNode** ppNode = &_pRoot;
    int i = 0;
    for (;;) {
        TCHAR Unit = Fold(pKey[i]);
        if (*ppNode == nullptr) {
            CNode* pNew = new CNode;
            pNew->_Data = INVALID;
            pNew->_Unit = pKey[i];
            pNew->_pLower = pNew->_pHigher = pNew->_pEqual = nullptr;
            *ppNode = pNew;
        }
        TCHAR NodeUnit = Fold((*ppNode)->_Unit);
        if (Unit < NodeUnit)
            ppNode = &(*ppNode)->_pLower;
        else if (Unit > NodeUnit)
            ppNode = &(*ppNode)->_pHigher;
        else if (i + 1 < nLength) {
            ++i;
            ppNode = &(*ppNode)->_pEqual;
        } else
            break;
    }
    if ((*ppNode)->_Data != INVALID)
        OnAssertionFailed("( *ppNode )->_Data == INVALID", __FILE__, __LINE__);
    (*ppNode)->_Data = Data;
    ++_nCount;
}

template <class T>
void CTernaryTree<T>::Insert(const CString& Key, T Data)
{
    if (!_isLocked) {
        InsertDirect(Key.GetTCharPtr(), Key.GetLength(), Data);
        return;
    }
    // Before the first entry whose key is greater (exact order); equal keys
    // keep their order of arrival.
    auto Position = _Batch.end();
    for (auto It = _Batch.begin(); It != _Batch.end(); ++It)
        if (Key < It->_Key) {
            Position = It;
            break;
        }
    _Batch.insert(Position, CBatchEntry{Data, Key, false});
}

template <class T>
void CTernaryTree<T>::Unlock()
{
    if (!_isLocked)
        OnAssertionFailed("_isLocked", __FILE__, __LINE__);
    _isLocked = false;
    std::vector<CBatchEntry> Sorted;
    Sorted.swap(_Batch);
    const int n = int(Sorted.size());
    int nStart = n / 2;
    int nStep = (n + 1) / 2;
    while (nStep > 0) {
        for (int nIndex = nStart; nIndex < n; nIndex += nStep) {
            CBatchEntry& Entry = Sorted[nIndex];
            if (!Entry._bInserted) {
                InsertDirect(Entry._Key.GetTCharPtr(), Entry._Key.GetLength(), Entry._Data);
                Entry._bInserted = true;
            }
        }
        nStart = nStart / 2;
        nStep = nStep > 2 ? (nStep + 1) / 2 : nStep / 2;
    }
    for (CBatchEntry& Entry : Sorted)
        if (!Entry._bInserted) {
            InsertDirect(Entry._Key.GetTCharPtr(), Entry._Key.GetLength(), Entry._Data);
            Entry._bInserted = true;
        }
}
