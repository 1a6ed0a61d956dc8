// A suggestion read by its recipient over real ENet on 127.0.0.1: the
// computer player that takes it in notes it as seen on every machine, and
// its suggester is told; a note of reading from a machine that does not
// play the reader is refused by the host.

#include "gamedriver.h"

#include "ai/aicontroller.h"
#include "ai/aisessionhost.h"
#include "gamecommands/dealcommands.h"
#include "gamecommands/suggestionseen.h"
#include "gamemodel/participant.h"
#include "negotiation/conversation.h"
#include "negotiation/expressionset.h"
#include "panels/negotiationnews.h"

using namespace gamedriver;
using namespace matchtest;

namespace
{
CNationSet Members( const char* pFirst, const char* pSecond )
{
    return CNationSet( Nation( pFirst ), Nation( pSecond ) );
}

CNationSet ReadersOn( TMachine& Machine, const CNationSet& Nations )
{
    CConversation* pConversation = Machine.Game().GetConversations().Find( Nations );
    return pConversation ? pConversation->GetReaders( Machine.World().GetTurn() ) : CNationSet();
}

CExpressionSet Pact()
{
    CExpressionSet Set;
    Set.AddNonAggressionPact( CNonAggressionPactExpression( false, false ) );
    return Set;
}

TParticipant* ParticipantOf( Match& Game, const char* pNation )
{
    for ( TParticipant* pParticipant : Game.GetParticipants() )
        if ( pParticipant->GetNation() == Nation( pNation ) )
            return pParticipant;
    return nullptr;
}

std::string Told( CNegotiationNews& News, TMachine& Machine )
{
    std::string Text;
    for ( const CNegotiationNews::SNews& Item : News.Look( Machine.Game(), Machine.World().GetFirstLocalNation() ) )
        Text += CNegotiationNews::Describe( Item, CGrammar() ).GetCharPtr();
    return Text;
}
}

TEST( SuggestionSeen, AComputerPlayerThatTakesInASuggestionTellsItsSuggester )
{
    TGameDriver Game( true, 1 );
    ASSERT_TRUE( Game.IsJoined() );
    TMachine& Host = Game.Host();
    TMachine& Client = Game.Client( 1 );
    ASSERT_EQ( Client.World().GetFirstLocalNation(), Nation( "England" ) );
    const CNationSet Talks = Members( "England", "Germany" );
    CNegotiationNews News;
    EXPECT_EQ( Told( News, Client ), "" );

    // England suggests a pact to Germany, a computer player on the host.
    Host.Post( new CSuggestSuggestion( &Host.World(), Talks, Pact(), Nation( "England" ) ) );
    ASSERT_TRUE( Game.AdvanceUntil( [&] {
        CConversation* pTalks = Client.Game().GetConversations().Find( Talks );
        return pTalks && pTalks->FindOpenSuggestion( Client.World().GetTurn() );
    } ) );
    EXPECT_EQ( Told( News, Client ), "Your suggestion has reached Germany." );
    EXPECT_EQ( ReadersOn( Client, Talks ).GetSize(), 0 ) << "nobody has read it yet";

    // Germany's computer player takes it in: once, however often it looks.
    CAISessionHost AIHost( *Host._pSession, Host.World(), 7 );
    CAIController Germany( AIHost, ParticipantOf( Host.Game(), "Germany" ) );
    Germany.ReceiveProposals();
    Germany.ReceiveProposals();
    ASSERT_TRUE( Game.AdvanceUntil( [&] { return ReadersOn( Client, Talks ).Contains( Nation( "Germany" ) ); } ) );
    EXPECT_TRUE( ReadersOn( Host, Talks ).Equals( CNationSet( Nation( "Germany" ) ) ) );
    EXPECT_EQ( Told( News, Client ), "Germany has seen your suggestion." );
    EXPECT_EQ( News.GetLastStep( Talks ), CNegotiationNews::STEP_SEEN );
    EXPECT_EQ( Told( News, Client ), "" ) << "told once";
    EXPECT_TRUE( News.TakeUnread().empty() ) << "England's own suggestion is nothing for England to read";
}

TEST( SuggestionSeen, OnlyAMachineThatPlaysTheReaderNotesTheTermsItReads )
{
    TGameDriver Game( true, 1 );
    ASSERT_TRUE( Game.IsJoined() );
    TMachine& Host = Game.Host();
    TMachine& Client = Game.Client( 1 );
    const CNationSet ToFrance = Members( "England", "France" );
    const CNationSet FromGermany = Members( "Germany", "England" );
    Host.Post( new CSuggestSuggestion( &Host.World(), ToFrance, Pact(), Nation( "England" ) ) );
    ASSERT_TRUE( Game.AdvanceUntil( [&] {
        CConversation* pTalks = Client.Game().GetConversations().Find( ToFrance );
        return pTalks && pTalks->FindOpenSuggestion( Client.World().GetTurn() );
    } ) );
    CExpressionSet Other = Pact();
    Other.AddNonAggressionPact( CNonAggressionPactExpression( true, false ) );

    // England's machine claims that France read England's suggestion, and
    // reads terms that are not on the table; England reads a suggestion
    // that was never made; then England really reads Germany's suggestion.
    Client.Post( new CSuggestionSeen( &Client.World(), ToFrance, Nation( "France" ) ) );
    Client.Post( new CSuggestionSeen( &Client.World(), FromGermany, Nation( "England" ) ) );
    Host.Post( new CSuggestSuggestion( &Host.World(), FromGermany, Other, Nation( "Germany" ) ) );
    ASSERT_TRUE( Game.AdvanceUntil( [&] {
        CConversation* pTalks = Client.Game().GetConversations().Find( FromGermany );
        return pTalks && pTalks->FindOpenSuggestion( Client.World().GetTurn() );
    } ) );
    Client.Post( new CSuggestionSeen( &Client.World(), FromGermany, Nation( "England" ) ) );
    ASSERT_TRUE( Game.AdvanceUntil( [&] { return ReadersOn( Host, FromGermany ).Contains( Nation( "England" ) ); } ) );
    ASSERT_TRUE( Game.AdvanceUntil( [&] { return ReadersOn( Client, FromGermany ).Contains( Nation( "England" ) ); } ) );
    for ( TMachine* pMachine : { &Host, &Client } )
        EXPECT_EQ( ReadersOn( *pMachine, ToFrance ).GetSize(), 0 ) << pMachine->Name().GetCharPtr();

    // A note of terms that were replaced before it arrived notes nothing.
    std::unique_ptr<CSuggestionSeen> pLate( new CSuggestionSeen( &Host.World(), ToFrance, Nation( "France" ) ) );
    Host.Post( new CSuggestSuggestion( &Host.World(), ToFrance, Other, Nation( "England" ) ) );
    Host.Post( pLate.release() );
    Game.Advance( 20 );
    EXPECT_EQ( ReadersOn( Host, ToFrance ).GetSize(), 0 );
}
