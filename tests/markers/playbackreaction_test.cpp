// Which power reacts, and how, to an order shown in a turn's playback.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../adjudication/matchtestsupport.h"
#include "adjudication/match.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "markers/playbackreaction.h"
#include "negotiation/conversation.h"
#include "negotiation/expressions.h"
#include "negotiation/expressionset.h"

using namespace matchtest;

namespace
{
// Nation name to reaction key and whether it is the nation's own (done).
std::map<std::string, std::string> Keys( const TReactionTable& Table )
{
    std::map<std::string, std::string> Found;
    for ( const auto& Entry : Table )
        Found[Entry.first->GetName().GetCharPtr()] =
            std::string( Entry.second.GetKey().GetCharPtr() ) + ( Entry.second.IsSet() ? " own" : "" );
    return Found;
}
}

TEST( PlaybackReaction, EachPowerReactsToWhatTheOrderDoesToIt )
{
    std::unique_ptr<Match> pGame = LoadStandard();
    ASSERT_NE( pGame, nullptr );
    const TPalandryTime Turn = pGame->GetTurn();
    CExpressionSet Standing = pGame->GetConversations().GetExpressionSet( Turn, CStage( TRUTH, nullptr ), CNationSet( *pGame->GetMap() ) );
    // An Austrian army stands in Galicia.
    Standing.AddUnit( Unit( "Austria", "gal" ) );
    const CMoveExpression IntoGalicia = Move( "Russia", "war", "gal" );
    const COffensiveSupportExpression ItalyHelps( Unit( "Italy", "ven" ), IntoGalicia );
    // Italy and Austria agreed that Venice holds.
    pGame->GetConversations().Get( CNationSet( Nation( "Italy" ), Nation( "Austria" ) ) )
        .AddExpression( CHoldExpression( Unit( "Italy", "ven" ) ), Turn, CStage( CONFIRMED, nullptr ) );

    const struct
    {
        const char* pCase;
        const char* pNation;
        const CExpression& Order;
        bool bAgreedWithRussia;
        std::map<std::string, std::string> Expected;
    } Cases[] = {
        { "an attack on a unit", "Russia", IntoGalicia, false, { { "Russia", "4 own" }, { "Austria", "45" } } },
        { "a move into nobody's land", "France", Move( "France", "par", "bur" ), false, { { "France", "4 own" } } },
        { "an agreed hold broken", "Italy", Move( "Italy", "ven", "tri" ), false, { { "Italy", "4 own" }, { "Austria", "46" } } },
        // Only the order shown is held against the agreement: Venice's hold
        // is not missing from it.
        { "another unit's move", "Italy", Move( "Italy", "rom", "apu" ), false, { { "Italy", "4 own" } } },
        { "a support given and help to an attack", "Italy", ItalyHelps, false,
          { { "Italy", "4 own" }, { "Austria", "46" }, { "Russia", "49" } } },
        { "a support that was agreed", "Italy", ItalyHelps, true,
          { { "Italy", "4 own" }, { "Austria", "46" }, { "Russia", "48" } } },
    };
    for ( const auto& Case : Cases )
    {
        SCOPED_TRACE( Case.pCase );
        if ( Case.bAgreedWithRussia )
            pGame->GetConversations().Get( CNationSet( Nation( "Italy" ), Nation( "Russia" ) ) )
                .AddExpression( ItalyHelps, Turn, CStage( CONFIRMED, nullptr ) );
        EXPECT_EQ( Keys( FindReactions( Case.Order, Nation( Case.pNation ), *pGame, Standing, Turn ) ), Case.Expected );
    }
    // Without the agreement on Venice, helping the attack on Austria's army
    // is hostile.
    std::unique_ptr<Match> pFresh = LoadStandard();
    const std::map<std::string, std::string> Hostile = Keys( FindReactions( ItalyHelps, Nation( "Italy" ), *pFresh, Standing, Turn ) );
    EXPECT_EQ( Hostile.at( "Austria" ), "47" );
    EXPECT_EQ( Hostile.at( "Russia" ), "49" );
    // The null nation shows nothing.
    EXPECT_TRUE( FindReactions( IntoGalicia, nullptr, *pGame, Standing, Turn ).empty() );
    EXPECT_TRUE( FindReactions( IntoGalicia, TNation::Null(), *pGame, Standing, Turn ).empty() );
}
