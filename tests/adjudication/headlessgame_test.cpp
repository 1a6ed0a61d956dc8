// A game without a screen: the standard scenario played by scripted orders
// through every kind of phase of three years (movement, a skipped and a
// real retreat phase in spring and fall, real and skipped build phases,
// automatic disbands), driven the way the game world drives it. After every
// step the game is saved and read back to the same text, and the play goes
// on from the copy that was read back.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gameworld/gameworld.h"
#include "matchtestsupport.h"
#include "adjudication/endofturnwarning.h"

using namespace matchtest;

namespace
{
const CStage TRUTH_STAGE( CStage::TRUTH, nullptr );

class CHeadlessGame
{
public:
    CHeadlessGame()
    {
        std::unique_ptr<Match> pMatch = LoadStandard();
        pMatch->BuildParticipants( ComputerRecords() );
        _pWorld = std::make_unique<CGameWorld>( CString( "headless" ), pMatch.release() );
    }

    Match& Game() { return *_pWorld->GetMatch(); }
    TPalandryTime Turn() { return Game().GetTurn(); }

    void Order( const char* pNation, const CExpression& Order )
    {
        _pWorld->AddExpression( Game().GetTurn(), TRUTH_STAGE, CNationSet( Nation( pNation ) ), Order );
    }

    // Everybody ends the turn; the phase is resolved; everybody watches
    // the playback; the resolution is applied.
    void EndPhase()
    {
        for ( TParticipant* pParticipant : Game().GetParticipants() )
            _pWorld->SetResolveReadiness( pParticipant->GetPlayer(), true );
        ASSERT_TRUE( _pWorld->IsResolutionPending() );
        // Saved while the resolution is watched: the game read back applies
        // the same resolution.
        CheckSaveAndReload( true );
        ASSERT_TRUE( _pWorld->IsResolutionPending() );
        for ( TParticipant* pParticipant : Game().GetParticipants() )
            _pWorld->SetResolveDone( pParticipant->GetPlayer(), true );
        ASSERT_FALSE( _pWorld->IsResolutionPending() );
        CheckSaveAndReload( true );
    }

    // The saved game reads back to the same text. With bContinue the game
    // goes on from the copy.
    void CheckSaveAndReload( bool bContinue )
    {
        const std::string Saved = WriteText( Game() );
        std::string Errors;
        std::unique_ptr<Match> pCopy = ReadText( Saved, &Errors );
        ASSERT_TRUE( pCopy ) << Errors;
        ASSERT_EQ( WriteText( *pCopy ), Saved ) << "at " << Turn().GetDebugText().GetCharPtr();
        EXPECT_EQ( pCopy->GetParticipants().size(), 7u );
        if ( !bContinue )
            return;
        _pWorld.reset();
        _pWorld = std::make_unique<CGameWorld>( CString( "headless" ), pCopy.release() );
    }

    int Centres( const char* pNation ) { return Game().GetTruth().GetNoOfSupplyCenters( Nation( pNation ) ); }
    int Units( const char* pNation ) { return Game().GetTruth().GetNoOfUnits( Nation( pNation ) ); }
    bool HasUnit( const char* pNation, const char* pProvince )
    {
        return Game().GetTruth().HasUnitInProvince( Province( pProvince ), Nation( pNation ) );
    }
    TNation* OwnerOf( const char* pProvince )
    {
        TNation* pOwner = nullptr;
        for ( const CSupplyCenterOwnershipExpression& Ownership : Game().GetTruth().GetSupplyCenterOwnerships() )
            if ( Ownership.GetProvince() == Province( pProvince ) )
                pOwner = Ownership.GetNation();
        return pOwner;
    }
    // The board shows the world state's units.
    void ExpectBoardFollowsWorld()
    {
        int nOnBoard = 0;
        for ( const TUnit& Unit : Game().GetOrderSet().GetUnitArray() )
            if ( Unit.GetNation() && Unit.GetNation() != TNation::Null() )
            {
                ++nOnBoard;
                EXPECT_TRUE( Game().GetTruth().HasUnitAtLocation( Unit.GetLocation(), Unit.GetNation() ) );
            }
        EXPECT_EQ( nOnBoard, Game().GetTruth().GetUnits().GetSize() );
    }
    const CDislodgedUnitExpression* Dislodged( const char* pNation )
    {
        for ( const CDislodgedUnitExpression& Unit : Game().GetTruth().GetDislodgedUnits() )
            if ( Unit.GetNation() == Nation( pNation ) )
                return &Unit;
        return nullptr;
    }

private:
    std::unique_ptr<CGameWorld> _pWorld;
};

// The units and ownerships of a world state, in a fixed order.
std::vector<std::string> UnitsAndOwnerships( const CExpressionSet& World )
{
    std::vector<std::string> Facts;
    for ( const CUnitExpression& Unit : World.GetUnits() )
        Facts.push_back( Unit.ToKeyedText().GetCharPtr() );
    for ( const CSupplyCenterOwnershipExpression& Ownership : World.GetSupplyCenterOwnerships() )
        Facts.push_back( Ownership.ToKeyedText().GetCharPtr() );
    std::sort( Facts.begin(), Facts.end() );
    return Facts;
}
}

TEST( HeadlessGame, ThreeYearsThroughEveryKindOfPhase )
{
    CHeadlessGame Play;
    ASSERT_EQ( Play.Turn(), TPalandryTime( 0, 0 ) );
    Play.CheckSaveAndReload( true );

    // Spring 1901: openings; two standoffs (Galicia, Black Sea), nobody
    // dislodged, so the spring retreat phase is passed over.
    Play.Order( "Austria", Move( "Austria", "vie", "gal" ) );
    Play.Order( "Austria", Move( "Austria", "bud", "ser" ) );
    Play.Order( "Austria", Move( "Austria", "tri_c", "alb_c" ) );
    Play.Order( "England", Move( "England", "lon_c", "nth" ) );
    Play.Order( "England", Move( "England", "edi_c", "nwg" ) );
    Play.Order( "England", Move( "England", "lvp", "yor" ) );
    Play.Order( "France", Move( "France", "par", "bur" ) );
    Play.Order( "France", Move( "France", "mar", "spa" ) );
    Play.Order( "France", Move( "France", "bre_c", "mao" ) );
    Play.Order( "Germany", Move( "Germany", "mun", "ruh" ) );
    Play.Order( "Germany", Move( "Germany", "ber", "mun" ) );
    Play.Order( "Germany", Move( "Germany", "kie_c", "den_c" ) );
    Play.Order( "Italy", Move( "Italy", "nap_c", "ion" ) );
    Play.Order( "Italy", Move( "Italy", "rom", "apu" ) );
    Play.Order( "Russia", Move( "Russia", "war", "gal" ) );
    Play.Order( "Russia", Move( "Russia", "sev_c", "bla" ) );
    Play.Order( "Russia", Move( "Russia", "mos", "ukr" ) );
    Play.Order( "Russia", Move( "Russia", "stp_sc", "bot" ) );
    Play.Order( "Turkey", Move( "Turkey", "ank_c", "bla" ) );
    Play.Order( "Turkey", Move( "Turkey", "con", "bul" ) );
    Play.EndPhase();

    ASSERT_EQ( Play.Turn(), TPalandryTime( 0, 4 ) );
    {
        CExpressionSet& SpringRetreat =
            Play.Game().GetConversations().GetExpressionSet( TPalandryTime( 0, 2 ), TRUTH_STAGE, CNationSet( *DefaultMap() ) );
        EXPECT_EQ( SpringRetreat.GetBounces().GetSize(), 2 );
        EXPECT_EQ( UnitsAndOwnerships( SpringRetreat ), UnitsAndOwnerships( Play.Game().GetTruth() ) );
    }
    EXPECT_TRUE( Play.HasUnit( "France", "bur" ) );
    EXPECT_TRUE( Play.HasUnit( "Austria", "vie" ) );
    EXPECT_TRUE( Play.HasUnit( "Russia", "war" ) );
    EXPECT_TRUE( Play.HasUnit( "Russia", "sev" ) );
    EXPECT_TRUE( Play.HasUnit( "Turkey", "ank" ) );
    EXPECT_EQ( Play.OwnerOf( "spa" ), nullptr );
    Play.ExpectBoardFollowsWorld();

    // Fall 1901: centres taken, and France's army in Burgundy dislodged.
    Play.Order( "Germany", Move( "Germany", "ruh", "bur" ) );
    Play.Order( "Germany", COffensiveSupportExpression( Unit( "Germany", "mun" ), Move( "Germany", "ruh", "bur" ) ) );
    Play.Order( "France", CHoldExpression( Unit( "France", "bur" ) ) );
    Play.Order( "France", Move( "France", "mao", "por_c" ) );
    Play.Order( "Austria", Move( "Austria", "alb_c", "gre_c" ) );
    Play.Order( "Italy", Move( "Italy", "ion", "tun_c" ) );
    Play.Order( "England", Move( "England", "nth", "nwy_c" ) );
    Play.Order( "Russia", Move( "Russia", "ukr", "rum" ) );
    Play.Order( "Russia", Move( "Russia", "bot", "swe_c" ) );
    Play.EndPhase();

    ASSERT_EQ( Play.Turn(), TPalandryTime( 0, 6 ) );
    ASSERT_TRUE( Play.Game().NeedsRetreatPhase() );
    const CDislodgedUnitExpression* pFrench = Play.Dislodged( "France" );
    ASSERT_NE( pFrench, nullptr );
    EXPECT_EQ( pFrench->GetLocation(), Location( "bur" ) );
    EXPECT_EQ( Play.OwnerOf( "spa" ), nullptr ); // ownership changes after the fall retreats

    // Fall retreat 1901: into the empty centre of Belgium.
    Play.Order( "France", CRetreatExpression( *pFrench, Location( "bel" ) ) );
    Play.EndPhase();

    ASSERT_EQ( Play.Turn(), TPalandryTime( 0, 8 ) );
    EXPECT_TRUE( Play.HasUnit( "France", "bel" ) );
    EXPECT_EQ( Play.OwnerOf( "bel" ), Nation( "France" ) );
    EXPECT_EQ( Play.OwnerOf( "spa" ), Nation( "France" ) );
    EXPECT_EQ( Play.OwnerOf( "por" ), Nation( "France" ) );
    EXPECT_EQ( Play.OwnerOf( "den" ), Nation( "Germany" ) );
    EXPECT_EQ( Play.OwnerOf( "swe" ), Nation( "Russia" ) );
    EXPECT_EQ( Play.OwnerOf( "rum" ), Nation( "Russia" ) );
    EXPECT_EQ( Play.OwnerOf( "bul" ), Nation( "Turkey" ) );
    EXPECT_EQ( Play.OwnerOf( "par" ), Nation( "France" ) ); // left empty, still owned
    EXPECT_TRUE( Play.Game().NeedsBuildPhase() );

    // Build 1901: every power builds what it is owed.
    Play.Order( "Austria", CBuildExpression( Unit( "Austria", "bud" ) ) );
    Play.Order( "Austria", CBuildExpression( Unit( "Austria", "tri_c" ) ) );
    Play.Order( "England", CBuildExpression( Unit( "England", "lon_c" ) ) );
    Play.Order( "France", CBuildExpression( Unit( "France", "par" ) ) );
    Play.Order( "France", CBuildExpression( Unit( "France", "bre_c" ) ) );
    Play.Order( "France", CBuildExpression( Unit( "France", "mar" ) ) );
    Play.Order( "Germany", CBuildExpression( Unit( "Germany", "ber" ) ) );
    Play.Order( "Italy", CBuildExpression( Unit( "Italy", "nap_c" ) ) );
    Play.Order( "Russia", CBuildExpression( Unit( "Russia", "mos" ) ) );
    Play.Order( "Russia", CBuildExpression( Unit( "Russia", "stp_nc" ) ) );
    Play.Order( "Turkey", CBuildExpression( Unit( "Turkey", "con" ) ) );
    Play.EndPhase();

    ASSERT_EQ( Play.Turn(), TPalandryTime( 1, 0 ) );
    for ( const char* pNation : { "Austria", "England", "France", "Germany", "Italy", "Russia", "Turkey" } )
        EXPECT_EQ( Play.Units( pNation ), Play.Centres( pNation ) ) << pNation;
    EXPECT_EQ( Play.Units( "France" ), 6 );
    Play.ExpectBoardFollowsWorld();

    // Spring 1902: Sweden falls to a supported attack; a real spring
    // retreat phase follows.
    Play.Order( "Germany", Move( "Germany", "den_c", "swe_c" ) );
    Play.Order( "England", COffensiveSupportExpression( Unit( "England", "nwy_c" ), Move( "Germany", "den_c", "swe_c" ) ) );
    Play.EndPhase();

    ASSERT_EQ( Play.Turn(), TPalandryTime( 1, 2 ) );
    const CDislodgedUnitExpression* pRussian = Play.Dislodged( "Russia" );
    ASSERT_NE( pRussian, nullptr );
    Play.Order( "Russia", CRetreatExpression( *pRussian, Location( "bot" ) ) );
    Play.EndPhase();

    ASSERT_EQ( Play.Turn(), TPalandryTime( 1, 4 ) );
    EXPECT_TRUE( Play.HasUnit( "Russia", "bot" ) );
    EXPECT_TRUE( Play.HasUnit( "Germany", "swe" ) );
    EXPECT_EQ( Play.OwnerOf( "swe" ), Nation( "Russia" ) );

    // Fall 1902: everybody holds; the fall retreat phase is passed over and
    // Sweden changes hands on the way.
    Play.EndPhase();
    ASSERT_EQ( Play.Turn(), TPalandryTime( 1, 8 ) );
    EXPECT_EQ( Play.OwnerOf( "swe" ), Nation( "Germany" ) );
    EXPECT_EQ( Play.OwnerOf( "den" ), Nation( "Germany" ) );
    EXPECT_EQ( Play.Game().GetTruth().GetAdjustment( Nation( "Russia" ) ), -1 );
    ASSERT_TRUE( Play.Game().NeedsBuildPhase() );

    // Build 1902: Germany builds; Russia orders no disband, so the game
    // disbands one of its units.
    EXPECT_EQ( Play.Game().GetEndOfTurnWarning( Nation( "Russia" ) ).GetAutomaticDisbands().GetDisbands().GetSize(), 1 );
    Play.Order( "Germany", CBuildExpression( Unit( "Germany", "kie_c" ) ) );
    Play.EndPhase();

    ASSERT_EQ( Play.Turn(), TPalandryTime( 2, 0 ) );
    EXPECT_EQ( Play.Units( "Russia" ), 5 );
    EXPECT_EQ( Play.Units( "Germany" ), 5 );
    for ( const char* pNation : { "Austria", "England", "France", "Germany", "Italy", "Russia", "Turkey" } )
        EXPECT_EQ( Play.Units( pNation ), Play.Centres( pNation ) ) << pNation;

    // 1903: nothing moves; both retreat phases and the build phase are
    // passed over.
    const std::vector<std::string> Board = UnitsAndOwnerships( Play.Game().GetTruth() );
    Play.EndPhase();
    ASSERT_EQ( Play.Turn(), TPalandryTime( 2, 4 ) );
    Play.EndPhase();
    ASSERT_EQ( Play.Turn(), TPalandryTime( 3, 0 ) );
    EXPECT_EQ( UnitsAndOwnerships( Play.Game().GetTruth() ), Board );
    Play.ExpectBoardFollowsWorld();
    EXPECT_FALSE( Play.Game().TestVictoryCondition() );
}
