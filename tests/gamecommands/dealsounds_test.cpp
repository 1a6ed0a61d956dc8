// The negotiation sounds: the steps of a deal sound on the loopback device
// for the player at this machine when its nation takes part, and not
// otherwise.

#include "sessionobjects.h"

#include "gamecommands/dealcommands.h"
#include "negotiation/expressionset.h"

using namespace gamedriver;
using namespace matchtest;
using namespace sessionobjects;

namespace
{
// Runs the deal commands straight on one local game world and then asks the loopback device which
// sounds are playing. The fixture keeps a session, a world with the standard match and a
// conversation of England, France and Germany; Suggest() opens a deal there and Run() executes one
// answer to it. The tests change the local nation between steps, because the same command sounds
// for a member and stays silent for an outsider. A started sound goes on into later steps, so it
// is stopped wherever a later check must not find it.
CNationSet ThreeMembers()
{
    CNationSet Members( Nation( "England" ), Nation( "France" ) );
    Members.Add( Nation( "Germany" ) );
    return Members;
}

class TDealSounds : public testing::Test
{
protected:
    void SetUp() override
    {
        PrepareProcess();
        _pSession = std::make_unique<CIDSession>( CString( "sounds" ) );
        std::unique_ptr<Match> pMatch = LoadStandard();
        pMatch->BuildParticipants( ComputerRecords() );
        // release() ends the pointer's hold on the match, so from here on it is reached through
        // _pWorld. The participants have to be built before this.
        _pWorld = std::make_unique<CGameWorld>( pMatch.release(), CString( "sounds" ), GAME_WORLD_LOCAL );
    }
    void TearDown() override
    {
        // The world goes before the session, the reverse of SetUp.
        _pWorld.reset();
        _pSession.reset();
    }

    // England drafts one move and suggests it to the members.
    void Suggest()
    {
        const CStage Draft( CStage::DRAFT, Nation( "England" ) );
        CCreateExpressionCommand( _pWorld.get(), _pWorld->GetTurn(), Draft, Members,
                                  new CMoveExpression( Move( "England", "lvp", "yor" ) ) )
            .Execute();
        // The stored draft is read back, so the suggestion holds exactly what the conversation
        // holds. This has to happen before the draft is deleted below.
        const CExpressionSet DraftSet = _pWorld->GetMatch()->GetConversations().GetExpressionSet( _pWorld->GetTurn(), Draft, Members );
        CSuggestSuggestion( _pWorld.get(), Members, DraftSet, Nation( "England" ) ).Execute();
        CDeleteDraft( _pWorld.get(), Members, Draft ).Execute();
    }
    void Run( COrder* pCommand )
    {
        // Takes ownership, so callers pass a fresh command and must not use it afterwards.
        std::unique_ptr<COrder> pOwned( pCommand );
        pOwned->Execute();
    }

    TLoopbackSounds _Sounds;
    const CNationSet Members = ThreeMembers();
    std::unique_ptr<CIDSession> _pSession;
    std::unique_ptr<CGameWorld> _pWorld;
};

TEST_F( TDealSounds, EachStepSoundsForThePlayersTakingPartOnly )
{
    // Russia's player hears nothing of the others' negotiation.
    _pWorld->SetLocalNation( CString( "Russia" ) );
    // Silent for Russia, but the suggestion is open all the same: the acceptances below answer
    // this one.
    Suggest();
    EXPECT_FALSE( _Sounds.IsPlaying( SOUND_SUGGESTION_PRESENTED ) );

    _pWorld->SetLocalNation( CString( "France" ) );
    Run( new CAcceptSuggestion( _pWorld.get(), Members, Nation( "France" ), true ) );
    EXPECT_TRUE( _Sounds.IsPlaying( SOUND_SUGGESTION_CHANGE ) );
    // The last acceptance completes the deal.
    _Sounds.StopAll();
    // The player at this machine is still France; a member hears the steps of the other members
    // too.
    Run( new CAcceptSuggestion( _pWorld.get(), Members, Nation( "Germany" ), true ) );
    EXPECT_TRUE( _Sounds.IsPlaying( SOUND_SUGGESTION_UPGRADE ) );
    EXPECT_FALSE( _Sounds.IsPlaying( SOUND_SUGGESTION_CHANGE ) );
    _Sounds.StopAll();
    Run( MakeCancelDeal( _pWorld.get(), Members, Nation( "Germany" ) ) );
    EXPECT_TRUE( _Sounds.IsPlaying( SOUND_DEAL_BROKEN ) );

    // A rejection still sounding gives way when the next acceptance comes.
    _Sounds.StopAll();
    Suggest();
    EXPECT_TRUE( _Sounds.IsPlaying( SOUND_SUGGESTION_PRESENTED ) );
    Run( MakeRejectSuggestion( _pWorld.get(), Members, Nation( "Germany" ) ) );
    EXPECT_TRUE( _Sounds.IsPlaying( SOUND_SUGGESTION_DISMISSED ) );
    _Sounds.StopAll();
    Suggest();
    Run( MakeRejectSuggestion( _pWorld.get(), Members, Nation( "Germany" ) ) );
    // Only the presentation is stopped. The dismissal plays on, and the steps run as Italy must
    // neither add a sound nor cut it off.
    _Sounds.Stop( SOUND_SUGGESTION_PRESENTED );
    _pWorld->SetLocalNation( CString( "Italy" ) );
    Suggest();
    Run( MakeUltimatum( _pWorld.get(), Members, Nation( "England" ) ) );
    EXPECT_FALSE( _Sounds.IsPlaying( SOUND_SUGGESTION_CHANGE ) );
    EXPECT_FALSE( _Sounds.IsPlaying( SOUND_SUGGESTION_PRESENTED ) );
    EXPECT_TRUE( _Sounds.IsPlaying( SOUND_SUGGESTION_DISMISSED ) );
    _pWorld->SetLocalNation( CString( "France" ) );
    Run( new CAcceptSuggestion( _pWorld.get(), Members, Nation( "France" ), true ) );
    EXPECT_FALSE( _Sounds.IsPlaying( SOUND_SUGGESTION_DISMISSED ) );
    // It was silent at the check made as Italy, so it started after the switch to France.
    EXPECT_TRUE( _Sounds.IsPlaying( SOUND_SUGGESTION_PRESENTED ) );
}

TEST_F( TDealSounds, AnAnswerSoundsWhatItDidToTheDeal )
{
    _pWorld->SetLocalNation( CString( "France" ) );
    // Nothing is open: an answer changes nothing and sounds nothing, and a
    // dismissal still sounding goes on.
    Run( new CAcceptSuggestion( _pWorld.get(), Members, Nation( "France" ), true ) );
    EXPECT_FALSE( _Sounds.IsPlaying( SOUND_SUGGESTION_CHANGE ) );
    EXPECT_FALSE( _Sounds.IsPlaying( SOUND_SUGGESTION_UPGRADE ) );
    Suggest();
    Run( MakeRejectSuggestion( _pWorld.get(), Members, Nation( "Germany" ) ) );
    _Sounds.Stop( SOUND_SUGGESTION_PRESENTED );
    // Germany's rejection has closed the suggestion, so this acceptance again finds nothing to
    // answer.
    Run( new CAcceptSuggestion( _pWorld.get(), Members, Nation( "France" ), true ) );
    EXPECT_TRUE( _Sounds.IsPlaying( SOUND_SUGGESTION_DISMISSED ) );
    EXPECT_FALSE( _Sounds.IsPlaying( SOUND_SUGGESTION_PRESENTED ) );

    // The last member withdrawing instead of accepting completes nothing.
    _Sounds.StopAll();
    Suggest();
    Run( new CAcceptSuggestion( _pWorld.get(), Members, Nation( "France" ), true ) );
    // Clears the change sound of France's acceptance, so that the one expected below can only come
    // from Germany's answer.
    _Sounds.StopAll();
    Run( new CAcceptSuggestion( _pWorld.get(), Members, Nation( "Germany" ), false ) );
    EXPECT_TRUE( _Sounds.IsPlaying( SOUND_SUGGESTION_CHANGE ) );
    EXPECT_FALSE( _Sounds.IsPlaying( SOUND_SUGGESTION_UPGRADE ) );
}
}
