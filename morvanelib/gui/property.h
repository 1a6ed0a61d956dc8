#ifndef MORVANE_GUI_PROPERTY_H
#define MORVANE_GUI_PROPERTY_H

// CProperty: a tagged value (bool, integer, float or text), and
// CPropertyArray: named properties in the order they were added. Code hands
// an array to a widget or graphical object to set options by name.

#include <utility>
#include <vector>

#include "foundation/string.h"

class CProperty
{
public:
    enum EType
    {
        TYPE_NONE = 0,
        TYPE_BOOL = 1,
        TYPE_STRING = 2,
        TYPE_INT = 3,
        TYPE_FLOAT = 4
    };

    CProperty() = default;
    CProperty( bool bValue ) { SetBool( bValue ); }
    CProperty( int nValue ) { SetInt( nValue ); }
    CProperty( float fValue ) { SetFloat( fValue ); }
    CProperty( const CString& Value ) { SetString( Value ); }
    CProperty( const char* pValue ) { SetString( pValue ); }

    // Each writes its own field and the tag; the other fields stay.
    void SetBool( bool bValue ) { _bValue = bValue; _Type = TYPE_BOOL; }
    void SetInt( int nValue ) { _nValue = nValue; _Type = TYPE_INT; }
    void SetFloat( float fValue ) { _fValue = fValue; _Type = TYPE_FLOAT; }
    void SetString( const CString& Value ) { _Value = Value; _Type = TYPE_STRING; }
    void SetString( const char* pValue ) { SetString( CString( pValue ) ); }

    bool IsNone() const { return _Type == TYPE_NONE; }
    bool IsBool() const { return _Type == TYPE_BOOL; }
    bool IsInt() const { return _Type == TYPE_INT; }
    bool IsFloat() const { return _Type == TYPE_FLOAT; }
    bool IsString() const { return _Type == TYPE_STRING; }
    EType GetType() const { return _Type; }

    // Reading another kind is reported and answers false, 0 or an empty text.
    bool GetBool() const;
    int GetInt() const;
    float GetFloat() const;
    CString GetString() const;

private:
    bool _bValue = false;
    int _nValue = 0;
    float _fValue = 0.0f;
    CString _Value;
    EType _Type = TYPE_NONE;
};

class CPropertyArray
{
public:
    typedef std::pair<CString, CProperty> TEntry;

    void Add( const CString& Name, const CProperty& Property ) { _Entries.emplace_back( Name, Property ); }
    // The first entry of the name; a missing name is added (with no value)
    // and its property returned, so setting an option is Get then Set.
    CProperty& Get( const CString& Name );
    // The last entry; reported when there is none.
    TEntry& GetLast();
    int GetSize() const { return int( _Entries.size() ); }
    std::vector<TEntry>::const_iterator begin() const { return _Entries.begin(); }
    std::vector<TEntry>::const_iterator end() const { return _Entries.end(); }

private:
    std::vector<TEntry> _Entries;
};

#endif
