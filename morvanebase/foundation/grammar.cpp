/*
 * Turns grammar marks into the numeric fields of a CGrammar and back, and scores how well a
 * requested grammar fits a variant's. Parsing and writing share the same name tables, where a
 * name's index is the field value, so marks written by ToText read back to the same number, case
 * and gender. Language takes part in scoring and equality but is neither parsed nor written.
 */
#include "foundation/grammar.h"

namespace
{
    // The order must match the enums in grammar.h, because an index found here is stored directly
    // as the field value.
    const char* const NUMBER_NAMES[] = { "SINGULAR", "PLURAL" };
    const char* const CASE_NAMES[] = { "SUBJECT", "DIRECT_OBJECT", "INDIRECT_OBJECT" };
    const char* const GENDER_NAMES[] = { "MASCULINE", "FEMININE", "NEUTER" };
    const char* const LANGUAGE_NAMES[] = { "CODE", "ENGLISH", "GERMAN", "FRENCH", "SWEDISH" };

    template <std::size_t N>
    int FindName( const char* const ( &Names )[N], const CString& Keyword )
    {
        for ( std::size_t i = 0; i < N; ++i )
        {
            if ( Keyword == CString( Names[i] ) )
                return static_cast<int>( i );
        }
        return -1;
    }

    template <std::size_t N>
    const char* NameOf( const char* const ( &Names )[N], int nValue )
    {
        // Fields hold any int, so a value outside the table gives an empty name instead of a read
        // past its end.
        if ( nValue < 0 || static_cast<std::size_t>( nValue ) >= N )
            return "";
        return Names[nValue];
    }
}

CGrammar::CGrammar()
    : _nLanguage( 0 ), _nNumber( 0 ), _nCase( 0 ), _nGender( 0 )
{
}

CGrammar::CGrammar( int nNumber, int nCase, int nGender, int nLanguage )
    : _nLanguage( nLanguage ), _nNumber( nNumber ), _nCase( nCase ), _nGender( nGender )
{
}

CGrammar::CGrammar( const CString& Marks )
    : CGrammar()
{
    // A later mark for the same field replaces an earlier one: "PLURAL|SINGULAR" ends as singular.
    for ( const CString& Keyword : Marks.Split( u'|' ) )
        ApplyKeyword( Keyword );
}

void CGrammar::ApplyKeyword( const CString& Keyword )
{
    int nValue = FindName( NUMBER_NAMES, Keyword );
    if ( nValue >= 0 )
    {
        _nNumber = nValue;
        return;
    }
    nValue = FindName( CASE_NAMES, Keyword );
    if ( nValue >= 0 )
    {
        _nCase = nValue;
        return;
    }
    nValue = FindName( GENDER_NAMES, Keyword );
    if ( nValue >= 0 )
        _nGender = nValue;
}

CString CGrammar::ToText() const
{
    CString Text;
    const auto Append = [&Text]( const char* pName ) {
        // An out-of-range field has an empty name; leaving it out here avoids a stray "|".
        if ( *pName == 0 )
            return;
        if ( !Text.IsEmpty() )
            Text += CString( "|" );
        Text += CString( pName );
    };
    if ( _nNumber != 0 )
        Append( NameOf( NUMBER_NAMES, _nNumber ) );
    if ( _nGender != 0 )
        Append( NameOf( GENDER_NAMES, _nGender ) );
    if ( _nCase != 0 )
        Append( NameOf( CASE_NAMES, _nCase ) );
    return Text;
}

int CGrammar::GetScore( const CGrammar& Variant ) const
{
    // The weights rank the fields: number (100) outweighs case and gender together (12). German
    // plural asked of a German singular variant, the rest equal, gives 1000 + 10 + 2 = 1012; an
    // English plural variant gives only 112.
    int nScore = ( _nLanguage == 0 || Variant._nLanguage == 0 ) ? 999 : 0;
    if ( _nLanguage == Variant._nLanguage )
        nScore += 1000;
    if ( _nNumber == Variant._nNumber )
        nScore += 100;
    if ( _nCase == Variant._nCase )
        nScore += 10;
    if ( _nGender == Variant._nGender )
        nScore += 2;
    return nScore;
}

bool CGrammar::operator==( const CGrammar& Other ) const
{
    return _nLanguage == Other._nLanguage && _nNumber == Other._nNumber && _nCase == Other._nCase &&
           _nGender == Other._nGender;
}

CString GetLanguageName( int nLanguage )
{
    return CString( NameOf( LANGUAGE_NAMES, nLanguage ) );
}
