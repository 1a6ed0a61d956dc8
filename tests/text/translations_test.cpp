// The localisation table as a player reads it: every row translated into
// every language, the placeholders of each translation the same as the
// English text's, and one voice per language: the game's terms named as the
// glossary beside the table names them, and never by the words it rules out
// (the other form of address among them).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/text/guifiles.h"

namespace
{
using guifiles::Utf8;

// Both files are 8-bit text (ISO 8859-1): one byte is one character.
using TRow = std::vector<std::string>;

std::vector<TRow> ReadRows( const std::string& Name )
{
    std::ifstream In( std::filesystem::path( PALANDRY_DATA_DIR ) / "interface" / Name, std::ios::binary );
    EXPECT_TRUE( In ) << Name;
    std::vector<TRow> Rows;
    for ( std::string Line; std::getline( In, Line ); )
    {
        Line.erase( std::remove( Line.begin(), Line.end(), '\r' ), Line.end() );
        if ( Line.empty() )
            continue;
        TRow Row;
        std::stringstream Cells( Line );
        for ( std::string Cell; std::getline( Cells, Cell, ';' ); )
            Row.push_back( Cell );
        if ( !Line.empty() && Line.back() == ';' )
            Row.push_back( std::string() );
        Rows.push_back( Row );
    }
    return Rows;
}

bool IsLetter( unsigned char c )
{
    return ( c >= 'a' && c <= 'z' ) || ( c >= 'A' && c <= 'Z' ) || ( c >= 0xC0 && c != 0xD7 && c != 0xF7 );
}

unsigned char Lower( unsigned char c )
{
    if ( ( c >= 'A' && c <= 'Z' ) || ( c >= 0xC0 && c <= 0xDE && c != 0xD7 ) )
        return static_cast<unsigned char>( c + 0x20 );
    return c;
}

std::string LowerText( const std::string& Text )
{
    std::string Out = Text;
    for ( char& c : Out )
        c = char( Lower( static_cast<unsigned char>( c ) ) );
    return Out;
}

// The placeholders between "$" pairs, skipped; what is left, in words of
// letters (a hyphen between letters joins them), in lower case.
std::vector<std::string> Words( const std::string& Text )
{
    std::string Plain;
    bool bInside = false;
    for ( char c : Text )
    {
        if ( c == '$' )
        {
            bInside = !bInside;
            Plain += ' ';
        }
        else if ( !bInside )
            Plain += c;
    }
    std::vector<std::string> Out;
    std::string Word;
    for ( size_t i = 0; i <= Plain.size(); ++i )
    {
        const unsigned char c = i < Plain.size() ? static_cast<unsigned char>( Plain[i] ) : ' ';
        const bool bJoin = c == '-' && !Word.empty() && i + 1 < Plain.size() &&
                           IsLetter( static_cast<unsigned char>( Plain[i + 1] ) );
        if ( IsLetter( c ) || bJoin )
            Word += char( Lower( c ) );
        else if ( !Word.empty() )
        {
            Out.push_back( Word );
            Word.clear();
        }
    }
    return Out;
}

// "*" at either end of a pattern stands for any letters.
bool Matches( std::string Pattern, const std::string& Word )
{
    Pattern = LowerText( Pattern );
    const bool bAnyBefore = !Pattern.empty() && Pattern.front() == '*';
    const bool bAnyAfter = Pattern.size() > 1 && Pattern.back() == '*';
    const std::string Core = Pattern.substr( bAnyBefore ? 1 : 0, Pattern.size() - ( bAnyBefore ? 1 : 0 ) - ( bAnyAfter ? 1 : 0 ) );
    if ( bAnyBefore && bAnyAfter )
        return Word.find( Core ) != std::string::npos;
    if ( bAnyBefore )
        return Word.size() >= Core.size() && Word.compare( Word.size() - Core.size(), Core.size(), Core ) == 0;
    if ( bAnyAfter )
        return Word.compare( 0, Core.size(), Core ) == 0;
    return Word == Core;
}

// The first word of the text that one of the "|"-separated patterns
// matches, or empty.
std::string FindWord( const std::string& Patterns, const std::vector<std::string>& TextWords )
{
    std::stringstream In( Patterns );
    for ( std::string Pattern; std::getline( In, Pattern, '|' ); )
        if ( !Pattern.empty() )
            for ( const std::string& Word : TextWords )
                if ( Matches( Pattern, Word ) )
                    return Word;
    return std::string();
}

// The names of the placeholders ("$name$", "$name:%d$"), sorted; nested
// texts ("$^unit~units...$") are not placeholders of their own.
std::multiset<std::string> Placeholders( const std::string& Text )
{
    std::multiset<std::string> Names;
    for ( size_t nOpen = Text.find( '$' ); nOpen != std::string::npos; )
    {
        const size_t nClose = Text.find( '$', nOpen + 1 );
        if ( nClose == std::string::npos )
            break;
        const std::string Inside = Text.substr( nOpen + 1, nClose - nOpen - 1 );
        if ( !Inside.empty() && Inside[0] != '^' )
            Names.insert( Inside.substr( 0, Inside.find( ':' ) ) );
        nOpen = Text.find( '$', nClose + 1 );
    }
    return Names;
}

const char* const LANGUAGE_NAMES[] = { "English", "German", "French", "Swedish" };
// Columns of the table: context, key, then the languages in that order.
const size_t FIRST_LANGUAGE = 2;

std::vector<TRow> TextRows()
{
    std::vector<TRow> Rows;
    for ( const TRow& Row : ReadRows( "text.csv" ) )
        if ( !Row.empty() && !( !Row[0].empty() && Row[0][0] == '#' ) )
            Rows.push_back( Row );
    return Rows;
}

TEST( Translations, EveryRowHasEveryLanguageAndTheEnglishPlaceholders )
{
    const std::vector<TRow> Rows = TextRows();
    ASSERT_GT( Rows.size(), 400u );
    std::set<std::pair<std::string, std::string>> Seen;
    for ( const TRow& Row : Rows )
    {
        ASSERT_GE( Row.size(), FIRST_LANGUAGE + 4 ) << Utf8( Row[0] + ";" + Row[1] );
        EXPECT_TRUE( Seen.insert( { Row[0], Row[1] } ).second ) << "twice: " << Utf8( Row[0] + ";" + Row[1] );
        const std::multiset<std::string> English = Placeholders( Row[FIRST_LANGUAGE] );
        for ( size_t i = 0; i < 4; ++i )
        {
            const std::string& Cell = Row[FIRST_LANGUAGE + i];
            EXPECT_FALSE( Cell.empty() ) << LANGUAGE_NAMES[i] << " missing for " << Utf8( Row[1] );
            EXPECT_EQ( Placeholders( Cell ), English ) << LANGUAGE_NAMES[i] << ": " << Utf8( Cell );
        }
    }
}

TEST( Translations, EachLanguageNamesTheGameTermsAsTheGlossaryDoes )
{
    const std::vector<TRow> Glossary = ReadRows( "glossary.csv" );
    const std::vector<TRow> Rows = TextRows();
    // English phrases in which a term's word means something else.
    std::map<std::string, std::vector<std::string>> Elsewhere;
    int nTerms = 0, nRuledOut = 0;
    for ( const TRow& Term : Glossary )
        if ( !Term.empty() && !Term[0].empty() && Term[0][0] == '~' )
            for ( size_t i = 1; i < Term.size(); ++i )
                Elsewhere[Term[0].substr( 1 )].push_back( LowerText( Term[i] ) );
    for ( const TRow& Term : Glossary )
    {
        if ( Term.empty() || Term[0].empty() || Term[0][0] == '#' || Term[0][0] == '~' )
            continue;
        ASSERT_GE( Term.size(), 5u ) << Utf8( Term[0] );
        const bool bRuledOut = Term[0][0] == '!';
        ( bRuledOut ? nRuledOut : nTerms )++;
        for ( const TRow& Row : Rows )
        {
            // Names of places and powers are names, not terms.
            if ( Row.size() < FIRST_LANGUAGE + 4 || Row[0] == "gamemodel\\map.cpp" )
                continue;
            if ( !bRuledOut )
            {
                std::string English = LowerText( Row[FIRST_LANGUAGE] );
                for ( const std::string& Phrase : Elsewhere[Term[0]] )
                    for ( size_t n = English.find( Phrase ); !Phrase.empty() && n != std::string::npos; n = English.find( Phrase ) )
                        English.replace( n, Phrase.size(), " " );
                if ( FindWord( Term[1], Words( English ) ).empty() )
                    continue;
            }
            // A word ruled out is looked for in English too (the fleet is
            // never a navy), a term only in the languages that translate it.
            for ( size_t i = bRuledOut ? 0 : 1; i < 4; ++i )
            {
                const std::string& Cell = Row[FIRST_LANGUAGE + i];
                const std::string Found = FindWord( Term[1 + i], Words( Cell ) );
                if ( bRuledOut )
                {
                    EXPECT_TRUE( Found.empty() ) << LANGUAGE_NAMES[i] << " says \"" << Utf8( Found ) << "\" ("
                                                 << Utf8( Term[0] ) << "): " << Utf8( Cell );
                }
                else
                {
                    EXPECT_FALSE( Found.empty() ) << LANGUAGE_NAMES[i] << " names \"" << Utf8( Term[0] )
                                                  << "\" otherwise: " << Utf8( Cell );
                }
            }
        }
    }
    EXPECT_GE( nTerms, 20 );
    EXPECT_GE( nRuledOut, 3 );
}

} // namespace
