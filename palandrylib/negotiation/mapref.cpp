/*
 * Connects saved names with the locations, provinces and nations of a map. Writing turns a pointer
 * into a name, with the null object standing in for a null pointer. Reading takes a name from the
 * parser, finds the map in use and looks the name up there, throwing when nothing matches. The
 * value readers used by the negotiation classes are here too; they return false when the expected
 * value isn't there.
 */
#include "negotiation/mapref.h"

#include "foundation/exception.h"
#include "foundation/parser.h"
#include "foundation/writer.h"
#include "gamemodel/map.h"

namespace
{
// Shared by all parsers and null until SetSessionMapLookup is called; FindReadingMap uses it only
// as a fallback.
TSessionMapLookup g_pSessionMapLookup = nullptr;

// The text encoding writes a double quote inside a string as an apostrophe;
// a name read back from text is compared in that form.
CString AsWrittenInText( const CString& Name )
{
    CString Result( Name );
    Result.Replace( TCHAR( '"' ), TCHAR( '\'' ) );
    return Result;
}

bool HasQuote( const CString& Name )
{
    return Name.Find( TCHAR( '"' ) ) >= 0;
}

// The last object whose name is the text (through the map's name index);
// else the last whose name as written in text is the text; else null.
template <class T>
T* FindByName( T* pExact, const std::vector<T*>& Objects, const CString& Name )
{
    // An exact match wins, so a name that really contains apostrophes is preferred to one whose
    // quotes were rewritten.
    if ( pExact )
        return pExact;
    // Only names with a quote can differ from their written form: an object named The "Old" Port
    // is found by The 'Old' Port. Searching backwards makes the last of several matches win.
    for ( auto i = Objects.rbegin(); i != Objects.rend(); ++i )
        if ( *i && HasQuote( ( *i )->GetName() ) && AsWrittenInText( ( *i )->GetName() ) == Name )
            return *i;
    return nullptr;
}

// Being noreturn lets the lookup functions end with this call and no return statement.
[[noreturn]] void ThrowUnknown( const char* pWhat, const CString& Name )
{
    throw CException( __LINE__, CString( __FILE__ ), CString( pWhat ) + Name );
}
} // namespace

void SetSessionMapLookup( TSessionMapLookup pLookup )
{
    g_pSessionMapLookup = pLookup;
}

TSessionMapLookup GetSessionMapLookup()
{
    return g_pSessionMapLookup;
}

// A "Map" symbol in the parser comes before the session's map. Failure throws, so callers can
// dereference the result without a check.
TMap* FindReadingMap( CParser& Parser )
{
    static const CString s_MapSymbol( "Map" );
    TMap* pMap = Parser.GetSymbols().GetObject<TMap>( s_MapSymbol );
    if ( !pMap && g_pSessionMapLookup )
        pMap = g_pSessionMapLookup( Parser.GetSessionName() );
    if ( !pMap )
        throw CException( __LINE__, CString( __FILE__ ),
                          CString( "No map to resolve names in session: " ) + Parser.GetSessionName() );
    return pMap;
}

const CString& GetWrittenName( const TLocation* pLocation )
{
    return ( pLocation ? pLocation : TMap::GetNullLocation() )->GetName();
}

const CString& GetWrittenName( const TProvince* pProvince )
{
    return ( pProvince ? pProvince : TMap::GetNullProvince() )->GetName();
}

const CString& GetWrittenName( const TNation* pNation )
{
    return ( pNation ? pNation : TNation::Null() )->GetName();
}

TLocation* LookupLocation( const TMap& Map, const CString& Name )
{
    if ( TLocation* pFound = FindByName( Map.FindLocationByName( Name ), Map.GetLocations(), Name ) )
        return pFound;
    // The null object's name is tried only after the map's own locations. A null pointer that was
    // written out therefore comes back as the null object, not as a null pointer.
    if ( Name == TMap::GetNullLocation()->GetName() )
        return TMap::GetNullLocation();
    ThrowUnknown( "Unknown location: ", Name );
}

TProvince* LookupProvince( const TMap& Map, const CString& Name )
{
    if ( TProvince* pFound = FindByName( Map.FindProvinceByName( Name ), Map.GetProvinces(), Name ) )
        return pFound;
    if ( Name == TMap::GetNullProvince()->GetName() )
        return TMap::GetNullProvince();
    ThrowUnknown( "Unknown province: ", Name );
}

TNation* LookupNation( const TMap& Map, const CString& Name )
{
    if ( TNation* pFound = FindByName( Map.FindNationByName( Name ), Map.GetNationsWithNull(), Name ) )
        return pFound;
    if ( Name == TNation::Null()->GetName() )
        return TNation::Null();
    ThrowUnknown( "Unknown nation: ", Name );
}

bool ReadNameValue( CParser& Parser, CString& Name )
{
    // Line breaks are allowed: a name is looked up exactly as it was read.
    // A block in place of the name is recorded and skipped.
    return Parser.HasEntry() && Parser.ReadString( Name, true );
}

bool ReadKeywordValue( CParser& Parser, int& nKeyword )
{
    if ( !Parser.HasEntry() )
        return false;
    // The block has been entered by this test, so it is skipped to its end before returning;
    // nKeyword stays unchanged.
    if ( Parser.TakeValueBlock() )
    {
        Parser.Malformed();
        Parser.SkipBlock();
        return false;
    }
    nKeyword = Parser.GetValueKind();
    return true;
}

bool ReadBlockValue( CParser& Parser, CPersistent& Object )
{
    if ( !Parser.HasEntry() )
        return false;
    if ( Parser.GetValueKind() != TOKEN_OPEN_BRACE )
    {
        Parser.Malformed();
        return false;
    }
    Parser.ReadObject( Object );
    return true;
}

void IgnoreValue( CParser& Parser )
{
    Parser.SkipValue();
}

namespace
{
// The unnamed pointer only selects the overload by type, so that CMapRef can call one name for all
// three kinds.
TLocation* Lookup( const TMap& Map, const CString& Name, TLocation* )
{
    return LookupLocation( Map, Name );
}
TProvince* Lookup( const TMap& Map, const CString& Name, TProvince* )
{
    return LookupProvince( Map, Name );
}
TNation* Lookup( const TMap& Map, const CString& Name, TNation* )
{
    return LookupNation( Map, Name );
}
} // namespace

template <class T>
void CMapRef<T>::WriteBlock( CWriter& Writer ) const
{
    Writer.WriteStringValue( GetWrittenName( _pObject ) );
}

template <class T>
void CMapRef<T>::Read( CParser& Parser )
{
    CString Name;
    // Without a readable name the reference keeps its earlier object, and no map is needed.
    if ( !ReadNameValue( Parser, Name ) )
        return;
    TMap* pMap = FindReadingMap( Parser );
    _pObject = Lookup( *pMap, Name, static_cast<T*>( nullptr ) );
}

// The template members are defined in this source file, so each type needs an instantiation here.
// A further type also needs its own GetWrittenName and Lookup overloads.
template class CMapRef<TLocation>;
template class CMapRef<TProvince>;
template class CMapRef<TNation>;
