#ifndef PALANDRY_NEGOTIATION_MAPREF_H
#define PALANDRY_NEGOTIATION_MAPREF_H

// References to the objects of a loaded map (locations, provinces, nations).
// In memory a reference is a plain pointer into the map, which owns the
// object; in every file, command and copy it is written as the object's name
// and resolved again by name when read.
//
// The map that resolves a name is the one registered as "Map" in the reading
// parser's symbol table; without one, the map of the game world of the
// parser's session (see SetSessionMapLookup). A read with neither, and a name
// that the map does not hold, throw a CException that leaves the read.

#include "foundation/persistent.h"
#include "foundation/string.h"

class CParser;
class CWriter;
class TLocation;
class TMap;
class TNation;
class TProvince;

// The lookup through which a read finds the map of a session's game world
// when the parser carries no "Map" symbol. The game world installs it; none
// is installed by default. Returns null when the session has no game world.
typedef TMap* ( *TSessionMapLookup )( const CString& SessionName );
void SetSessionMapLookup( TSessionMapLookup pLookup );
TSessionMapLookup GetSessionMapLookup();

// The map that resolves the names read by this parser: the "Map" symbol,
// else the session's game world map; throws CException when there is none.
TMap* FindReadingMap( CParser& Parser );

// The name under which a map object is written. A null pointer is written as
// the name of the map's null object of that kind ("Unread location",
// "Unread province", "Null").
const CString& GetWrittenName( const TLocation* pLocation );
const CString& GetWrittenName( const TProvince* pProvince );
const CString& GetWrittenName( const TNation* pNation );

// Name lookups used by the readers. The last object whose name equals the
// text wins. When none matches exactly, a name read back from the text
// encoding (where a double quote is written as an apostrophe) still finds its
// object, and the null object's own name finds the null object. Anything
// else throws CException "Unknown location: " (province, nation) + name.
TLocation* LookupLocation( const TMap& Map, const CString& Name );
TProvince* LookupProvince( const TMap& Map, const CString& Name );
TNation* LookupNation( const TMap& Map, const CString& Name );

// Reads the value of the entry just read as a name (line breaks allowed, so
// that every name the writer can write reads back). A block in place of a
// name is skipped and recorded as malformed; the result is then false.
bool ReadNameValue( CParser& Parser, CString& Name );

// Reads the value of the entry just read as a bare keyword (a stage, a
// phase); a block is recorded as malformed and skipped.
bool ReadKeywordValue( CParser& Parser, int& nKeyword );
// Reads the value of the entry just read into the object when it is a block;
// any other value is recorded as malformed. Returns whether it was read.
bool ReadBlockValue( CParser& Parser, CPersistent& Object );
// Passes over the value of the entry just read without recording anything:
// a block is skipped whole, a plain value has been consumed already.
void IgnoreValue( CParser& Parser );

template <class T>
class CMapRef : public CPersistent
{
public:
    CMapRef() : _pObject( nullptr ) {}
    CMapRef( T* pObject ) : _pObject( pObject ) {}
    CMapRef( const CMapRef& Other ) : CPersistent(), _pObject( Other._pObject ) {}
    CMapRef& operator=( const CMapRef& Other )
    {
        _pObject = Other._pObject;
        return *this;
    }
    ~CMapRef() override {}

    T* Get() const { return _pObject; }
    operator T*() const { return _pObject; }
    T* operator->() const { return _pObject; }
    void Set( T* pObject ) { _pObject = pObject; }

    // The same object; names are not compared.
    bool operator==( const CMapRef& Other ) const { return _pObject == Other._pObject; }
    bool operator!=( const CMapRef& Other ) const { return _pObject != Other._pObject; }

    // The name as one string value, in place of a block.
    void WriteBlock( CWriter& Writer ) const override;
    // Reads the current value as a name and resolves it. On failure the
    // reference keeps its object and the CException leaves the read.
    void Read( CParser& Parser ) override;

    const CString& GetName() const { return GetWrittenName( _pObject ); }

protected:
    T* _pObject;
};

class CLocationRef final : public CMapRef<TLocation>
{
public:
    using CMapRef<TLocation>::CMapRef;
    CLocationRef() : CMapRef<TLocation>() {}
};

class CProvinceRef final : public CMapRef<TProvince>
{
public:
    using CMapRef<TProvince>::CMapRef;
    CProvinceRef() : CMapRef<TProvince>() {}
};

class CNationRef final : public CMapRef<TNation>
{
public:
    using CMapRef<TNation>::CMapRef;
    CNationRef() : CMapRef<TNation>() {}
};

extern template class CMapRef<TLocation>;
extern template class CMapRef<TProvince>;
extern template class CMapRef<TNation>;

#endif
