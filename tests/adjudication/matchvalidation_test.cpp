// Scenarios and saved games handed to us from outside: whatever cannot be a
// game is refused with an error, read from a disc file as the game reads it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "matchtestsupport.h"

using namespace matchtest;

namespace
{
// Writes the text to a file and loads it as the game loads a scenario.
std::unique_ptr<Match> LoadText( const std::string& Text, std::string& Errors )
{
    // The process id keeps test processes that run at once apart. Calls within one process share
    // the path, so they have to follow one another.
    const std::filesystem::path Path =
        std::filesystem::temp_directory_path() / ( "matchvalidation_" + std::to_string( ::getpid() ) + ".txt" );
    {
        // The inner block closes the stream, which flushes the text to disc before LoadFile opens
        // the path. Opening truncates, so nothing of a longer earlier document is left at the end,
        // and binary mode keeps the line ends as given.
        std::ofstream Out( Path, std::ios::binary );
        Out << Text;
    }
    CString ErrorText;
    // Takes ownership of the raw pointer at once, so a match that was loaded against expectation
    // is freed as well. Null means that the document was refused.
    std::unique_ptr<Match> pMatch(
        CMatchDocument::LoadFile( CString( Path.string().c_str() ), &Env().Maps, &Env().Players, &ErrorText ) );
    std::filesystem::remove( Path );
    Errors = ErrorText.GetCharPtr();
    return pMatch;
}

// The closing space lets several blocks be joined directly. Names go in without escaping, so they
// must not contain a quote.
std::string UnitAt( const std::string& Location, const std::string& Nation )
{
    return "unit = { location = \"" + Location + "\" nation = \"" + Nation + "\" } ";
}

// The id is written unchecked, because the refusal cases need 0 and 257 in the text.
std::string Participant( int nNationId )
{
    return "participant = { player = \"Someone\" nationid = { numericid = " + std::to_string( nNationId ) + " } } ";
}

// One unit on the first location of each of the first nCount provinces.
std::string UnitsInProvinces( int nCount )
{
    std::string Text;
    for ( TProvince* pProvince : DefaultMap()->GetProvinces() )
    {
        // The count is tested before it is lowered: with 34 the loop adds 34 units and stops at
        // the 35th province. One unit per province keeps the rule of one unit per province out of
        // the way, so that the total alone matters.
        if ( nCount-- == 0 )
            break;
        Text += UnitAt( pProvince->GetLocations().front()->GetName().GetCharPtr(), "France" );
    }
    return Text;
}

const std::string MAP = "map = \"default\"\n";
// Leaves both the expression and its dimension open. The caller adds the stage and closes the
// dimension, and HOLD, which has one closing brace more than it opens, closes the expression.
const std::string STATEMENT_HEAD = "expression = { dimension = { recipient = { nations = { \"France\" } } "
                                   "turn = { year = 0 season = spring } ";
const std::string HOLD = "expression = { hold = { unit = { location = \"par\" nation = \"France\" } } } }\n";
} // namespace

TEST( MatchValidation, AGameThatCanBeLoads )
{
    std::string Errors;
    auto pMatch = LoadText( MAP + "turn = { year = 2 season = fall_retreat }\n" + "truth = { " + UnitAt( "par", "France" ) +
                                UnitAt( "stp_nc", "Russia" ) +
                                "supply_center_ownership = { province = \"par\" nation = \"France\" } }\n" +
                                "participant_set = { " + Participant( 1 ) + Participant( 2 ) + "}\n" + STATEMENT_HEAD +
                                "stage = { stage = suggestion } } " + HOLD,
                            Errors );
    // Fatal, because the checks below dereference the match.
    ASSERT_TRUE( pMatch ) << Errors;
    // Year and season both have to survive the reading: fall_retreat of year 2 is phase 6 of that
    // year.
    EXPECT_EQ( pMatch->GetTurn(), TPalandryTime( 2, 6 ) );
    EXPECT_EQ( pMatch->GetTruth().GetUnits().GetSize(), 2 );
    EXPECT_EQ( pMatch->GetParticipants().size(), 2u );
}

TEST( MatchValidation, DocumentsThatCannotBeAGameAreRefused )
{
    struct SCase
    {
        const char* _pWhat;
        std::string _Text;
    };
    // Several numbers are chosen to look valid after an unchecked narrowing: 4294967297 is 2^32 +
    // 1 and would become year 1, and nation 257 would become nation 1. Year 2147483647 fits 32
    // signed bits but has no year after it.
    const SCase Cases[] = {
        { "an empty file", "" },
        { "only a comment", "# nothing\n" },
        { "no map", "scenario = { name = \"Standard game\" turn = { year = 0 season = spring } }" },
        { "the last year there is", MAP + "turn = { year = 2147483647 season = spring }" },
        { "a year beyond 32 bits", MAP + "turn = { year = 4294967297 season = spring }" },
        { "a year before the start", MAP + "turn = { year = -1 season = spring }" },
        { "a season the calendar lacks", MAP + "turn = { year = 0 season = winter }" },
        { "a season in quotes", MAP + "turn = { year = 0 season = \"spring\" }" },
        { "a stage that is none of the six", MAP + STATEMENT_HEAD + "stage = { stage = truht } } " + HOLD },
        { "a misspelt expression kind", MAP + "truth = { unti = { location = \"par\" nation = \"France\" } }" },
        { "a unit without a location", MAP + "truth = { unit = { nation = \"France\" } }" },
        { "a unit without a nation", MAP + "truth = { unit = { location = \"par\" } }" },
        { "two units in one province", MAP + "truth = { " + UnitAt( "par", "France" ) + UnitAt( "par", "Germany" ) + "}" },
        { "two units on two coasts of one province",
          MAP + "truth = { " + UnitAt( "stp_nc", "Russia" ) + UnitAt( "stp_sc", "Russia" ) + "}" },
        { "a province owned that is no centre",
          MAP + "truth = { supply_center_ownership = { province = \"bur\" nation = \"France\" } }" },
        { "a centre owned twice", MAP + "truth = { supply_center_ownership = { province = \"par\" nation = \"France\" } "
                                        "supply_center_ownership = { province = \"par\" nation = \"Germany\" } }" },
        { "more units than the map has centres", MAP + "truth = { " + UnitsInProvinces( 35 ) + "}" },
        { "two participants for one nation", MAP + "participant_set = { " + Participant( 3 ) + Participant( 3 ) + "}" },
        { "a participant of the null nation", MAP + "participant_set = { " + Participant( 0 ) + "}" },
        { "a nation id beyond 8 bits", MAP + "participant_set = { " + Participant( 257 ) + "}" },
        { "cut off inside a block", MAP + "truth = { " + UnitAt( "par", "France" ) },
        { "a stray closing brace", MAP + "} truth = { " + UnitAt( "par", "France" ) + "}" },
    };
    for ( const SCase& Case : Cases )
    {
        std::string Errors;
        EXPECT_FALSE( LoadText( Case._Text, Errors ) ) << Case._pWhat;
        // A refusal without a message fails too. Both checks are non-fatal, so one bad case does
        // not hide those after it, and _pWhat tells which it was.
        EXPECT_FALSE( Errors.empty() ) << Case._pWhat;
    }
    // As many units as centres is a full board, not an error.
    std::string Errors;
    // Pairs with the case of 35 units: the same text with one unit fewer loads, so it is the total
    // that gets the other refused and not the way the units are written.
    EXPECT_TRUE( LoadText( MAP + "truth = { " + UnitsInProvinces( 34 ) + "}", Errors ) ) << Errors;
}
