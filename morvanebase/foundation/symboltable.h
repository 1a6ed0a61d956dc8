#pragma once

// The named values that the readers of one document share (for example the
// map registered as "Map", through which references written as names are
// resolved). Entries keep their order; lookups find the first entry with
// exactly the name asked for.

#include "foundation/string.h"

#include <vector>

struct CSymbolEntry
{
    CString _Name;
    void* _pValue; // usually an object pointer
};

class CSymbolTable
{
public:
    int GetSize() const { return int(_Entries.size()); }
    bool IsEmpty() const { return _Entries.empty(); }
    CSymbolEntry& operator[](int nIndex) { return _Entries[nIndex]; }
    const CSymbolEntry& operator[](int nIndex) const { return _Entries[nIndex]; }

    // The first entry of that name, or null.
    CSymbolEntry* Find(const CString& Name);
    const CSymbolEntry* Find(const CString& Name) const;
    bool Contains(const CString& Name) const { return Find(Name) != nullptr; }
    // The value of the first entry of that name, or null.
    void* Get(const CString& Name) const;
    template <class T>
    T* GetObject(const CString& Name) const { return static_cast<T*>(Get(Name)); }

    // Appends an entry; asserts "!Contains( Key )" when the name is present
    // (the entry is appended all the same; lookups find the first).
    void Add(const CString& Name, void* pValue);
    // Gives the first entry of that name the value, or appends one.
    void Set(const CString& Name, void* pValue);
    // Removes the last entry of that name; false when there is none.
    bool Remove(const CString& Name);
    void Clear() { _Entries.clear(); }

private:
    std::vector<CSymbolEntry> _Entries;
};
