/*
 * Linear searches over one ordered vector: Find, and through it Get and Set, scan from the front,
 * while Remove scans from the back.
 */
#include "foundation/symboltable.h"

#include "foundation/exception.h"

CSymbolEntry* CSymbolTable::Find(const CString& Name)
{
    for (CSymbolEntry& Entry : _Entries)
        if (Entry._Name == Name)
            return &Entry;
    return nullptr;
}

const CSymbolEntry* CSymbolTable::Find(const CString& Name) const
{
    for (const CSymbolEntry& Entry : _Entries)
        if (Entry._Name == Name)
            return &Entry;
    return nullptr;
}

void* CSymbolTable::Get(const CString& Name) const
{
    const CSymbolEntry* pEntry = Find(Name);
    // Null also results when the entry itself holds null; Contains tells the two apart.
    return pEntry ? pEntry->_pValue : nullptr;
}

void CSymbolTable::Add(const CString& Name, void* pValue)
{
    const CString& Key = Name;
    MORVANE_ASSERT(!Contains( Key ));
    // Growth may move the entries, so pointers got from Find earlier must not be kept across this
    // call.
    _Entries.push_back(CSymbolEntry{Name, pValue});
}

void CSymbolTable::Set(const CString& Name, void* pValue)
{
    if (CSymbolEntry* pEntry = Find(Name))
        pEntry->_pValue = pValue;
    else
        _Entries.push_back(CSymbolEntry{Name, pValue});
}

bool CSymbolTable::Remove(const CString& Name)
{
    // With A=1, B=2, A=3, removing A drops the 3 and lookups still give 1. Testing before the
    // decrement ends the unsigned count at zero, also for an empty table.
    for (size_t i = _Entries.size(); i-- > 0;)
        if (_Entries[i]._Name == Name) {
            _Entries.erase(_Entries.begin() + i);
            return true;
        }
    return false;
}
