/*
 * Reads a tagged value only as the kind it holds, and finds properties by name in an ordered list.
 * The getters test the tag again after the assertion, so a wrong read still gives a neutral value
 * if execution goes on.
 */
#include "gui/property.h"

#include "foundation/exception.h"

bool CProperty::GetBool() const
{
    MORVANE_ASSERT( _Type == TYPE_BOOL );
    return _Type == TYPE_BOOL && _bValue;
}

int CProperty::GetInt() const
{
    MORVANE_ASSERT( _Type == TYPE_INT );
    return _Type == TYPE_INT ? _nValue : 0;
}

float CProperty::GetFloat() const
{
    MORVANE_ASSERT( _Type == TYPE_FLOAT );
    return _Type == TYPE_FLOAT ? _fValue : 0.0f;
}

CString CProperty::GetString() const
{
    MORVANE_ASSERT( _Type == TYPE_STRING );
    return _Type == TYPE_STRING ? _Value : CString();
}

CProperty& CPropertyArray::Get( const CString& Name )
{
    for ( TEntry& Entry : _Entries )
        if ( Entry.first == Name )
            return Entry.second;
    // The returned reference points into the vector, so adding another entry may invalidate it.
    _Entries.emplace_back( Name, CProperty() );
    return _Entries.back().second;
}

CPropertyArray::TEntry& CPropertyArray::GetLast()
{
    MORVANE_ASSERT( _Entries.size() != 0 );
    if ( _Entries.empty() )
        _Entries.emplace_back( CString(), CProperty() );
    return _Entries.back();
}
