#ifndef PALANDRY_TESTS_ADJUDICATION_MATCHTESTSUPPORT_H
#define PALANDRY_TESTS_ADJUDICATION_MATCHTESTSUPPORT_H

// Test support of the match tests: the repositories (maps from the data
// folder, players made here), reading and writing a match as text, and
// orders written by place names.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "adjudication/match.h"
#include "foundation/blob.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "foundation/writer.h"
#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/maprepository.h"
#include "gamemodel/nation.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gamemodel/playerrepository.h"
#include "gamemodel/province.h"
#include "negotiation/expressions.h"
#include "tests/support/playenvironment.h"

namespace matchtest
{
// Loaded once for the whole run.
inline CPlayEnvironment& Env()
{
    static CPlayEnvironment s_Environment( "UNNAMED_SESSION" );
    return s_Environment;
}

inline TMap* DefaultMap()
{
    return Env().Maps.GetMap( CString( "default" ) );
}

inline std::string PathOf( const char* pRelative )
{
    return std::string( PALANDRY_DATA_DIR ) + "/" + pRelative;
}

inline std::unique_ptr<Match> NewMatch()
{
    return std::make_unique<Match>( &Env().Maps, &Env().Players );
}

// The standard scenario, read from the data folder.
inline std::unique_ptr<Match> LoadStandard()
{
    CString Errors;
    Match* pMatch = CMatchDocument::LoadFile( CString( PathOf( "Scenario/standard.txt" ).c_str() ), &Env().Maps,
                                         &Env().Players, &Errors );
    EXPECT_NE( pMatch, nullptr ) << Errors.GetCharPtr();
    return std::unique_ptr<Match>( pMatch );
}

// The match as a document in the 8-bit text encoding.
inline std::string WriteText( const Match& Game )
{
    CBlob Buffer;
    {
        CWriter Writer( new CMemoryFile( &Buffer, true, FILE_MODE_TEXT ) );
        Game.GetDocument().Save( Writer );
    }
    return Buffer.ToText( false ).GetCharPtr();
}

// Reads a document into a new match; null (and the errors) when it has
// reading errors.
inline std::unique_ptr<Match> ReadText( const std::string& Text, std::string* pErrors = nullptr )
{
    CBlob Buffer;
    Buffer.Append( Text.data(), static_cast<int>( Text.size() ) );
    CParser Parser( new CTextLexer( new CMemoryFile( &Buffer, false, FILE_MODE_TEXT ) ), CString( "UNNAMED_SESSION" ) );
    auto pMatch = NewMatch();
    CString Errors;
    if ( !pMatch->GetDocument().Load( Parser, &Errors ) )
    {
        if ( pErrors )
            *pErrors = Errors.GetCharPtr();
        return nullptr;
    }
    return pMatch;
}

inline TNation* Nation( const char* pName )
{
    for ( TNation* pNation : DefaultMap()->GetNations() )
        if ( pNation->GetName() == CString( pName ) )
            return pNation;
    return nullptr;
}

inline TLocation* Location( const char* pName )
{
    return DefaultMap()->GetLocation( CString( pName ) );
}

inline TProvince* Province( const char* pName )
{
    return DefaultMap()->GetProvince( CString( pName ) );
}

inline CUnitExpression Unit( const char* pNation, const char* pLocation )
{
    return CUnitExpression( Location( pLocation ), Nation( pNation ) );
}

inline CMoveExpression Move( const char* pNation, const char* pFrom, const char* pTo, bool bConvoy = false )
{
    return CMoveExpression( Unit( pNation, pFrom ), Location( pTo ), bConvoy );
}

// A participant record per nation of the map, each played by a computer
// player of the test's own repository.
inline std::vector<TParticipantRecord> ComputerRecords()
{
    std::vector<TParticipantRecord> Records;
    for ( TNation* pNation : DefaultMap()->GetNations() )
    {
        TPlayer* pPlayer = FindOrAddPlayer( Env().Players, CString( "Computer " ) + pNation->GetName() );
        Records.emplace_back( pPlayer, pNation, nullptr, DefaultMap(), &Env().Players );
    }
    return Records;
}
}

#endif
