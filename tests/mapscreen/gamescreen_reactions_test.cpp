// The powers' avatars during the playback of a resolved turn on the game
// screen: each nation touched by an order reacts with the animation and
// voice of what was done to it, the others stay out of the row, and the
// row comes back to rest once the playback is over.

#include "gamescreenfixture.h"

#include <map>
#include <set>
#include <string>

#include "adjudication/match.h"
#include "gamecommands/commands.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gui/listbox.h"
#include "mapscreen/avatarrow.h"
#include "mapscreen/avatarsview.h"
#include "markers/playbackreaction.h"
#include "negotiation/conversation.h"
#include "negotiation/expressions.h"
#include "negotiation/language.h"

using namespace gamescreentest;

namespace
{
// What the avatar row showed during a playback: the reactions of each
// nation (moods, reactions that are done, left out), and what was wrong
// with any of them.
struct SSeen
{
    std::map<std::string, std::set<std::string>> Keys;
    std::vector<std::string> Faults;
    bool Played( const char* pNation, const char* pKey ) const
    {
        return Keys.count( pNation ) && Keys.at( pNation ).count( pKey );
    }
};

class GameScreenReactionsTest : public GameScreenTest
{
protected:
    // The sandbox: no computer player adds orders of its own.
    void StartSandbox()
    {
        _pGraphics->PreloadAnimation( CString( "gfx/avatars/avatars_animation" ) );
        _pGraphics->PreloadAnimation( CString( "gfx/avatars/clothes_animation" ) );
        // The sandbox plays on a clone: the setup's match stays ours.
        _pSetup = StandardGame();
        // Every player has one of the game's avatars.
        const char* const Avatars[] = { "Bear3D", "Lion3D", "Owl3D", "Eagle3D", "Tiger3D", "Snake3D", "Bull3D" };
        size_t i = 0;
        for ( TParticipant* pParticipant : _pSetup->GetParticipants() )
            pParticipant->GetPlayer()->SetAvatarName( CString( Avatars[i++ % 7] ) );
        CSessionInfo Info( CString( "GameScreenReactionsTest" ), CString( "127.0.0.1" ), 0, CString( "Sandbox" ), 0,
                           SESSION_MODE_LOCAL, CVersion( "test" ) );
        _pScreen = std::make_unique<CMapController>( _pGraphics.get(), _pGui.get(), _pApplication.get(), _pSetup.get(),
                                                     &Info, GAME_WORLD_SANDBOX );
        _pScreen->GetGameWorld()->SetLocalNation( CString( "France" ) );
        _pScreen->UseInputDevices( &_Mouse, &_Keyboard );
        _pScreen->Enter();
        ASSERT_TRUE( _pScreen->GetSession()->Connect() );
        Frame();
        CloseOpeningBriefing();
    }

    TNation* Nation( const char* pName ) const
    {
        for ( TNation* pNation : _pScreen->GetGameWorld()->GetMap()->GetNations() )
            if ( pNation->GetName() == CString( pName ) )
                return pNation;
        return nullptr;
    }
    CUnitExpression Unit( const char* pNation, const char* pLocation ) const
    {
        return CUnitExpression( _pScreen->GetGameWorld()->GetMap()->GetLocation( CString( pLocation ) ), Nation( pNation ) );
    }
    CMoveExpression Move( const char* pNation, const char* pFrom, const char* pTo ) const
    {
        return CMoveExpression( Unit( pNation, pFrom ),
                                _pScreen->GetGameWorld()->GetMap()->GetLocation( CString( pTo ) ), false );
    }
    void Order( const char* pNation, const CExpression& Expression )
    {
        CGameWorld& World = *_pScreen->GetGameWorld();
        CCreateExpressionCommand( &World, World.GetTurn(), CStage( TRUTH, nullptr ), CNationSet( Nation( pNation ) ),
                                  Expression.Clone() )
            .Execute();
    }

    // Ends the turn with the resolve button and plays the playback back on
    // the screen's clock, noting every reaction each nation's avatar shows.
    SSeen PlayBack()
    {
        SSeen Seen;
        Click( "ButtomWindow", "ResolveButton" );
        if ( !_pScreen->GetMatch()->IsReadyToResolve( _pScreen->GetGameWorld()->GetFirstLocalPlayer() ) )
            Click( "EndOfTurnConfirmDialog", "OKButton" );
        OthersReady();
        const TPalandryTime Ordered = _pScreen->GetMatch()->GetTurn();
        for ( int i = 0; i < 20 && _pScreen->GetMatch()->GetTurn() == Ordered; ++i )
            Frame();
        EXPECT_TRUE( _pScreen->GetMatch()->GetTurn().IsResolutionPhase() );
        OthersDone();
        for ( int i = 0; i < 120 && _pScreen->GetMatch()->GetTurn().IsResolutionPhase(); ++i )
        {
            Frame( 0.5 );
            const std::vector<CAvatarOption*> Rows = _pScreen->GetAvatarRow()->GetItems();
            const std::vector<TNation*> Nations = _pScreen->GetAvatars()->GetAvatarNations();
            for ( size_t n = 0; n < Rows.size(); ++n )
            {
                const CAvatarOption* pRow = Rows[n];
                if ( pRow->IsReactionDone() )
                    continue;
                const std::string Nation = Nations[n] ? Nations[n]->GetName().GetCharPtr() : "?";
                const std::string Key = pRow->GetPlayedKey().GetCharPtr();
                // The first reaction is kept as a picture beside the tests.
                if ( Seen.Keys.empty() )
                    _pGraphics->SaveScreenshot( CString(
                        ( std::filesystem::canonical( "/proc/self/exe" ).parent_path() / "gamescreen_reaction.png" ).c_str() ) );
                Seen.Keys[Nation].insert( Key );
                // The avatar's own animation, with a voice, nearer the camera.
                if ( !pRow->IsAnimationFound() || pRow->GetPlayedSound() < 20 ||
                     !_pScreen->GetAvatarRow()->GetAvatarDepth() )
                    Seen.Faults.push_back( Nation + " " + Key );
            }
        }
        EXPECT_FALSE( _pScreen->GetMatch()->GetTurn().IsResolutionPhase() ) << "the playback ends and the turn goes on";
        return Seen;
    }

    void TearDown() override
    {
        _pScreen.reset();
        _pSetup.reset();
        GameScreenTest::TearDown();
    }
    std::unique_ptr<Match> _pSetup;

    // The row at rest: the nations the player speaks to, in their moods.
    void ExpectAtRest()
    {
        EXPECT_EQ( _pScreen->GetAvatars()->GetAvatarNations(), _pScreen->GetAvatars()->GetAddressedNations() );
        EXPECT_FALSE( _pScreen->GetAvatarRow()->GetAvatarDepth() );
        for ( CAvatarOption* pRow : _pScreen->GetAvatarRow()->GetItems() )
            EXPECT_TRUE( pRow->IsReactionDone() );
    }
};
}

// Italy marches on Austria's Trieste; Austria's two armies carry Russia into
// Galicia. Austria is attacked, Russia is supported and rejoices at its
// strongly supported attack; nobody else is touched.
TEST_F( GameScreenReactionsTest, ThePlaybackShowsEachNationsReactionOnItsAvatar )
{
    StartSandbox();
    const CMoveExpression Galicia = Move( "Russia", "war", "gal" );
    Order( "Italy", Move( "Italy", "ven", "tri" ) );
    Order( "Russia", Galicia );
    Order( "Austria", COffensiveSupportExpression( Unit( "Austria", "bud" ), Galicia ) );
    Order( "Austria", COffensiveSupportExpression( Unit( "Austria", "vie" ), Galicia ) );
    // England's fleet moves to sea, striking nobody.
    Order( "England", Move( "England", "edi", "nth" ) );
    const SSeen Seen = PlayBack();

    EXPECT_TRUE( Seen.Played( "Austria", reaction::AGGRESSION_KEY ) ) << "Italy's move on Trieste";
    EXPECT_TRUE( Seen.Played( "Russia", reaction::SUPPORT_GIVEN_KEY ) || Seen.Played( "Russia", "48" ) )
        << "Austria's support";
    EXPECT_TRUE( Seen.Played( "Russia", reaction::STRONG_ATTACK_KEY ) ) << "two supports carried the attack";
    for ( const char* pName : { "England", "France", "Germany", "Turkey", "Italy" } )
        EXPECT_FALSE( Seen.Keys.count( pName ) ) << pName << " is not touched by anyone's order";
    EXPECT_TRUE( Seen.Faults.empty() ) << ( Seen.Faults.empty() ? "" : Seen.Faults.front() );
    ExpectAtRest();
}

// A confirmed agreement that the order breaks makes the partner react to
// the breach rather than to the attack itself.
TEST_F( GameScreenReactionsTest, ABrokenAgreementOutweighsTheAttack )
{
    StartSandbox();
    // Italy had promised to hold in Venice.
    CGameWorld& World = *_pScreen->GetGameWorld();
    CConversation& Talk = World.GetMatch()->GetConversations().Get( CNationSet( Nation( "Italy" ), Nation( "Austria" ) ) );
    Talk.AddExpression( CHoldExpression( Unit( "Italy", "ven" ) ), World.GetTurn(), CStage( CONFIRMED, nullptr ) );
    Order( "Italy", Move( "Italy", "ven", "tri" ) );
    const SSeen Seen = PlayBack();
    EXPECT_TRUE( Seen.Played( "Austria", reaction::BROKEN_AGREEMENT_KEY ) );
    EXPECT_FALSE( Seen.Played( "Austria", reaction::AGGRESSION_KEY ) );
    ExpectAtRest();
}

// The figures and uniforms the reactions show are loaded with the screen:
// the first reaction of each power in a playback loads no model while it
// plays.
TEST_F( GameScreenReactionsTest, ReactionsLoadNoFigures )
{
    StartSandbox();
    std::vector<std::pair<TNation*, CReaction>> Reactions;
    for ( TNation* pNation : _pScreen->GetGameWorld()->GetMap()->GetNations() )
        Reactions.emplace_back( pNation, CReaction( false, CString( reaction::AGGRESSION_KEY ), -1 ) );
    const size_t nWaiting = _pGraphics->GetUnloadedTypeCount();
    _pScreen->GetAvatars()->ShowReactions( Reactions );
    Frame();
    EXPECT_EQ( _pScreen->GetAvatarRow()->GetItems().size(), Reactions.size() );
    for ( const CAvatarOption* pRow : _pScreen->GetAvatarRow()->GetItems() )
        EXPECT_TRUE( pRow->IsAnimationFound() );
    EXPECT_EQ( _pGraphics->GetUnloadedTypeCount(), nWaiting );
}
