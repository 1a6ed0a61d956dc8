// The draw rule: the people still in a game agree it, and share it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adjudication/drawagreement.h"
#include "matchtestsupport.h"

using namespace matchtest;

namespace
{
std::vector<std::string> Names( const std::vector<TNation*>& Nations )
{
    std::vector<std::string> Result;
    for ( const TNation* pNation : Nations )
        Result.push_back( pNation->GetName().GetCharPtr() );
    return Result;
}
} // namespace

TEST( DrawAgreement, ThePeopleStillInTheGameAgreeItAndShareIt )
{
    auto pMatch = LoadStandard();
    ASSERT_TRUE( pMatch );
    // Austria, England and France are people's; the rest computers'.
    std::vector<TParticipantRecord> Records = ComputerRecords();
    const char* const People[] = { "Draw Anna", "Draw Bert", "Draw Carl" };
    for ( int i = 0; i < 3; ++i )
    {
        TStandardPlayer* pPerson = new TStandardPlayer( CString( People[ i ] ), CString( "Owl3D" ), TNumericId( 1 ), CString(),
                                                        nullptr, i == 0 ? PLAYERTYPE_LOCAL_HUMAN : PLAYERTYPE_REMOTE_HUMAN, false );
        Env().Players.AddPlayer( pPerson );
        Records[ size_t( i ) ] = TParticipantRecord( pPerson, Records[ size_t( i ) ].GetNation(), nullptr, DefaultMap(), &Env().Players );
    }
    pMatch->BuildParticipants( Records );
    std::vector<TParticipant*>& All = pMatch->GetParticipants();
    ASSERT_EQ( Names( { All[ 0 ]->GetNation(), All[ 1 ]->GetNation(), All[ 2 ]->GetNation() } ),
               ( std::vector<std::string>{ "Austria", "England", "France" } ) );

    // A computer player's word neither makes nor blocks a draw.
    pMatch->SetAcceptDraw( All[ 5 ]->GetPlayer()->GetName(), true );
    EXPECT_FALSE( IsDrawAgreed( *pMatch ) );
    pMatch->SetAcceptDraw( CString( "Draw Anna" ), true );
    pMatch->SetAcceptDraw( CString( "Draw Bert" ), true );
    EXPECT_FALSE( IsDrawAgreed( *pMatch ) ) << "Carl has not accepted";
    EXPECT_TRUE( GetDrawNations( *pMatch ).empty() );
    pMatch->SetAcceptDraw( CString( "Draw Carl" ), true );
    EXPECT_TRUE( IsDrawAgreed( *pMatch ) );
    EXPECT_EQ( Names( GetDrawNations( *pMatch ) ), ( std::vector<std::string>{ "Austria", "England", "France" } ) );

    // Carl takes his word back, then loses his last centre: he is out of
    // the game, and the others' draw is theirs alone.
    pMatch->SetAcceptDraw( CString( "Draw Carl" ), false );
    EXPECT_FALSE( IsDrawAgreed( *pMatch ) );
    CExpressionSet& Truth = pMatch->GetTruth();
    std::vector<CSupplyCenterOwnershipExpression> French;
    for ( int i = 0; i < Truth.GetSupplyCenterOwnerships().GetSize(); ++i )
        if ( Truth.GetSupplyCenterOwnerships()[ i ].GetNation() == Nation( "France" ) )
            French.push_back( Truth.GetSupplyCenterOwnerships()[ i ] );
    ASSERT_FALSE( French.empty() );
    for ( const CSupplyCenterOwnershipExpression& Centre : French )
        Truth.RemoveSupplyCenterOwnership( Centre );
    EXPECT_TRUE( IsDrawAgreed( *pMatch ) );
    EXPECT_EQ( Names( GetDrawNations( *pMatch ) ), ( std::vector<std::string>{ "Austria", "England" } ) );

    // Bert's nation goes to a computer player (he left): it is no longer a
    // person's, and Anna alone is still in the game.
    All[ 1 ]->GetPlayer()->SetType( PLAYERTYPE_COMPUTER );
    EXPECT_EQ( Names( GetDrawNations( *pMatch ) ), std::vector<std::string>{ "Austria" } );
    All[ 1 ]->GetPlayer()->SetType( PLAYERTYPE_REMOTE_HUMAN );

    // Nobody left among the people: no draw at all.
    std::vector<int> Types;
    for ( TParticipant* pParticipant : All )
    {
        Types.push_back( pParticipant->GetPlayer()->GetType() );
        pParticipant->GetPlayer()->SetType( PLAYERTYPE_COMPUTER );
    }
    EXPECT_FALSE( IsDrawAgreed( *pMatch ) );
    for ( size_t i = 0; i < All.size(); ++i )
    {
        All[ i ]->GetPlayer()->SetType( Types[ i ] );
        All[ i ]->SetAcceptDraw( false );
    }
}
