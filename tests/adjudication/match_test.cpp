// The match: its saved form, statements and deals, resolution steps,
// readiness, timers, victory questions and the end-of-turn warning.

#include <gtest/gtest.h>
#include "assertionguard.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lobby/hostedgamerecord.h"
#include "adjudication/standardvictorycondition.h"
#include "foundation/lexer.h"
#include "scratchpath.h"
#include "foundation/log.h"
#include "gamemodel/palandryorder.h"
#include "matchtestsupport.h"
#include "adjudication/briefing.h"
#include "adjudication/endofturnwarning.h"

using namespace matchtest;

namespace
{
// The second argument ties a stage to one nation, as the DRAFT stages below do with Germany or
// France. These four stages are used with null because what they hold belongs to the whole
// conversation.
const CStage TRUTH_STAGE( CStage::TRUTH, nullptr );
const CStage CONFIRMED_STAGE( CStage::CONFIRMED, nullptr );
const CStage SUGGESTION_STAGE( CStage::SUGGESTION, nullptr );
const CStage ULTIMATUM_STAGE( CStage::ULTIMATUM, nullptr );

// Builds a conversation's member set. The order of the names does not matter when a conversation
// is looked up: France, Italy and Italy, France lead to the same one, as MatchDeals checks.
CNationSet Nations( std::initializer_list<const char*> Names )
{
    CNationSet Set;
    for ( const char* pName : Names )
        Set.Add( Nation( pName ) );
    return Set;
}

// An order given the way the game world gives it: in the nation's own set
// and on the board.
void Order( Match& Game, const char* pNation, const CExpression& Expression )
{
    Expression.AddToOrderSet( Game.GetOrderSet() );
    // The turn is read at the moment of the call, so an order has to be given before Resolve(),
    // which moves the turn on from phase 0 to phase 1. The recipient is the one-member set of the
    // nation, the same key the game world uses for orders.
    Game.GetConversations().AddExpression( Expression, Game.GetTurn(), TRUTH_STAGE, CNationSet( Nation( pNation ) ) );
}

// An absent text gives npos, the largest size_t. Presence is therefore tested against npos, and an
// absent text on the left side of an EXPECT_LT makes that comparison fail.
size_t Find( const std::string& Text, const std::string& What )
{
    return Text.find( What );
}

// A small deal to put on the table.
CExpressionSet Deal()
{
    // Exactly one pact with neither flag set, so the tests can follow the deal from stage to stage
    // by a pact count of 1 or by IsEmpty().
    CExpressionSet Set;
    Set.AddNonAggressionPact( CNonAggressionPactExpression( false, false ) );
    return Set;
}

// The lobby's side hands the rules its record type while it lives.
class CScopedLobbyRecords : public CCreator
{
public:
    // The creator is one static setting shared by every match document, so it has to be taken back
    // when the scope ends. The destructor sets null and not the creator before it, so two of these
    // must not overlap. A test that expects the game block to be skipped relies on none being
    // registered.
    CScopedLobbyRecords() { CMatchDocument::SetGameRecordCreator( this ); }
    ~CScopedLobbyRecords() override { CMatchDocument::SetGameRecordCreator( nullptr ); }
    CPersistent* Create( CParser&, int ) override { return new CHostedGameRecord(); }
};

// Keeps just the text of each log line, in the order of arrival, and drops the other arguments, so
// the test can compare lines by how they begin.
class CLineCollector : public CLogger
{
public:
    void Log( uint32_t, const CString&, int, const CString& Text ) override { _Lines.push_back( Text.GetCharPtr() ); }
    std::vector<std::string> _Lines;
};

// Counts how often a briefing was really shown to it. Closing is ignored, since the tests ask only
// who was told.
class CRecordingListener : public CBriefingListener
{
public:
    void OnShown( CBriefing* ) override { ++_nShown; }
    void OnClosed( CBriefing* ) override {}
    int _nShown = 0;
};

// Leaves the briefing when it is shown, and takes another listener along.
class CLeavingListener : public CRecordingListener
{
public:
    // The other listener is borrowed, not owned, and has to outlive this one's notification.
    explicit CLeavingListener( CBriefingListener* pOther ) : _pOther( pOther ) {}
    void OnShown( CBriefing* pBriefing ) override
    {
        // Counted before leaving, so a count of 1 after two shows proves that it was told once and
        // then no more.
        CRecordingListener::OnShown( pBriefing );
        pBriefing->RemoveListener( this );
        // Both removals happen while the briefing is still going through its listeners. The other
        // one stands later in the list and has not been told yet, so the briefing must neither
        // call it nor skip the listeners after it.
        pBriefing->RemoveListener( _pOther );
    }
    CBriefingListener* _pOther;
};
}

// ---------------------------------------------------------------------------
// The saved form

TEST( MatchDocument, NewMatchWritesTheDefaults )
{
    auto pMatch = NewMatch();
    const std::string Text = WriteText( *pMatch );
    // The times 900 and 300 are those of timer mode 1, which MatchTimers also checks, so they have
    // to agree with the mode tested further down.
    for ( const char* pEntry : { "name=\"\"", "year=0", "season=spring", "visual_start_year=1800",
                                 "long_phase_time=900", "short_phase_time=300", "seconds_in_phase=0",
                                 "difficulty=0", "victoryCondition={", "ai_memories={" } )
        EXPECT_NE( Find( Text, pEntry ), std::string::npos ) << pEntry;
    // A new match has no participants, no lobby game and no statements. Such entries are left out
    // of the text altogether and not written empty.
    for ( const char* pAbsent : { "participant_set", "game=", "expression=" } )
        EXPECT_EQ( Find( Text, pAbsent ), std::string::npos ) << pAbsent;
    // briefing, win, draw, lose in this order
    EXPECT_LT( Find( Text, "briefing={" ), Find( Text, "win={" ) );
    EXPECT_LT( Find( Text, "win={" ), Find( Text, "draw={" ) );
    EXPECT_LT( Find( Text, "draw={" ), Find( Text, "lose={" ) );
    EXPECT_EQ( pMatch->GetPhaseSeconds().GetTimerMode(), 1 );
    // A match without a map still copies.
    std::unique_ptr<Match> pCopy( pMatch->GetDocument().Clone() );
    ASSERT_TRUE( pCopy );
    EXPECT_EQ( WriteText( *pCopy ), Text );
}

TEST( MatchDocument, EverythingWrittenReadsBackToTheSameText )
{
    // Fills the match with values that differ from the defaults, writes it, reads it and writes it
    // again. Comparing the two texts covers every saved field at once: a field that is lost or
    // read wrongly changes the second text.
    auto pMatch = LoadStandard();
    ASSERT_TRUE( pMatch );
    pMatch->BuildParticipants( ComputerRecords() );
    // Difficulty 2 and 77 seconds replace the default 0 of each. With the defaults a reader that
    // dropped the entry would still give the same text.
    pMatch->SetDifficulty( 2 );
    pMatch->GetPhaseSeconds().SetSecondsInPhase( 77 );
    // 2.5 has an exact binary form, so the value can pass through text and back without rounding.
    pMatch->GetComputerMemories().Get( Nation( "France" ) ).GetTrust()[ Nation( "England" ) ] = 2.5f;
    // Statements in several conversations, turns and stages.
    Order( *pMatch, "France", Move( "France", "par", "bur" ) );
    pMatch->GetConversations().Suggest( Nations( { "France", "Germany" } ), Deal(), Nation( "France" ) );
    // A draft carries the nation that is writing it in its stage, so this also checks that the
    // stage's nation is saved, beside the stages without one.
    pMatch->GetConversations().AddExpression( Move( "Germany", "mun", "ruh" ), TPalandryTime( 0, 0 ),
                           CStage( CStage::DRAFT, Nation( "Germany" ) ), Nations( { "France", "Germany" } ) );
    // Filed under the fall turn (0, 4) while the match still stands at (0, 0). Statements of turns
    // other than the current one have to survive the saving too.
    pMatch->GetConversations().AddExpression( CAllianceExpression( true, false ), TPalandryTime( 0, 4 ), CONFIRMED_STAGE,
                           Nations( { "Italy", "Austria" } ) );
    // Has to stay alive until the end of the test. ReadText and Clone below both read the game
    // block again, and without a registered creator that block is skipped and the texts would
    // differ.
    CScopedLobbyRecords LobbyRecords;
    CHostedGameRecord* pRecord = new CHostedGameRecord();
    {
        std::string Errors;
        // The record is filled by reading a small match, so its fields get their values the way a
        // lobby game's do. It is then copied by value, because pWithGame and what it holds end
        // with this block.
        auto pWithGame = ReadText( "map = \"default\" game = { name = \"lobby game\" identity = 42 "
                                   "creator = \"anna\" datetime = \"2004-05-07 09:03\" }",
                                   &Errors );
        ASSERT_TRUE( pWithGame ) << Errors;
        ASSERT_TRUE( pWithGame->GetGameRecordAs<CHostedGameRecord>() );
        *pRecord = *pWithGame->GetGameRecordAs<CHostedGameRecord>();
    }
    pMatch->SetGameRecord( pRecord );

    const std::string Saved = WriteText( *pMatch );
    EXPECT_NE( Find( Saved, "participant_set={" ), std::string::npos );
    EXPECT_NE( Find( Saved, "name=\"lobby game\"" ), std::string::npos );
    std::string Errors;
    auto pCopy = ReadText( Saved, &Errors );
    ASSERT_TRUE( pCopy ) << Errors;
    // The main check: the copy has to write exactly what it was read from. The counts and values
    // after it point at the part that is wrong when a whole text differs.
    EXPECT_EQ( WriteText( *pCopy ), Saved );
    EXPECT_EQ( pCopy->GetParticipants().size(), 7u );
    EXPECT_FLOAT_EQ( pCopy->GetComputerMemories().Get( Nation( "France" ) ).GetTrust()[ Nation( "England" ) ], 2.5f );

    // Clone goes the same way.
    std::unique_ptr<Match> pClone( pMatch->GetDocument().Clone() );
    ASSERT_TRUE( pClone );
    EXPECT_EQ( WriteText( *pClone ), Saved );
}

// A game saved by an earlier version (data/savedgame.txt: watched while its
// autumn resolved, with a participant, memories, orders, a deal confirmed,
// terms on a table and who has read them) loads, and saving it as the game
// saves gives the same bytes; through the lobby's binary encoding it comes
// back the same.
TEST( MatchDocument, AnEarlierSaveLoadsAndSavesToTheSameBytes )
{
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
    // that returns a string. A file that cannot be opened gives an empty string. Both files are
    // opened in binary mode so that line endings are compared as they are.
    auto Bytes = []( const std::string& Path ) {
        std::ifstream File( Path, std::ios::binary );
        EXPECT_TRUE( File ) << Path;
        return std::string( ( std::istreambuf_iterator<char>( File ) ), std::istreambuf_iterator<char>() );
    };
    const std::string Path = std::string( PALANDRY_TEST_DIR ) + "/data/savedgame.txt";
    CString Errors;
    // LoadFile returns a bare pointer, null on failure, which the caller takes over. The reason
    // for a failure is in Errors.
    std::unique_ptr<Match> pMatch( CMatchDocument::LoadFile( CString( Path.c_str() ), &Env().Maps, &Env().Players, &Errors ) );
    ASSERT_TRUE( pMatch ) << Errors.GetCharPtr();
    // Written to a scratch path so that the stored sample is never overwritten by what it is
    // compared with.
    const std::string Saved = UniqueScratchPath( "savedgame.txt" ).string();
    WriteFileInPlace( CString( Saved.c_str() ), [ & ]( CWriter& Writer ) { pMatch->GetDocument().Save( Writer ); } );
    EXPECT_EQ( Bytes( Saved ), Bytes( Path ) );
    std::filesystem::remove( Saved );

    CBlob Stored;
    {
        // The inner block ends the writer, and with it its memory file, before the parser opens
        // the same blob for reading. Stored itself has to outlive both, since they work on its
        // address.
        CWriter Writer( new CMemoryFile( &Stored, true, FILE_MODE_BINARY ) );
        pMatch->GetDocument().Save( Writer );
    }
    CParser Parser( new CBinaryLexer( new CMemoryFile( &Stored, false, FILE_MODE_BINARY ) ), CString( "UNNAMED_SESSION" ) );
    auto pRebuilt = NewMatch();
    ASSERT_TRUE( pRebuilt->GetDocument().Load( Parser, &Errors ) ) << Errors.GetCharPtr();
    // Compared as text and not as binary, so both matches are judged by the same written form
    // whichever encoding they came from.
    EXPECT_EQ( WriteText( *pRebuilt ), WriteText( *pMatch ) );
}

TEST( MatchDocument, WhoHasReadTheTermsOnTheTableIsSavedAndReadBack )
{
    auto pMatch = LoadStandard();
    ASSERT_TRUE( pMatch );
    const CNationSet Members = Nations( { "France", "Germany" } );
    pMatch->GetConversations().Suggest( Members, Deal(), Nation( "France" ) );
    CConversation& Talk = pMatch->GetConversations().Get( Members );
    const TPalandryTime Turn = pMatch->GetTurn();
    // FindOpenSuggestion gives a pointer that is dereferenced here, so the Suggest call above has
    // to come first to put something on the table. France made the suggestion, and Germany is the
    // one noted as having read it.
    ASSERT_TRUE( Talk.NoteReader( Turn, *Talk.FindOpenSuggestion( Turn ), Nation( "Germany" ) ) );

    const std::string Saved = WriteText( *pMatch );
    // The order in the file matters. A note read while nothing is on the table notes nothing, as
    // the case of the talks never held shows below, so the terms have to be read before it.
    EXPECT_LT( Find( Saved, "expression=" ), Find( Saved, "suggestion_seen={" ) ) << "after the terms it belongs to";
    std::string Errors;
    auto pCopy = ReadText( Saved, &Errors );
    ASSERT_TRUE( pCopy ) << Errors;
    // Find and not Get: Get makes a missing conversation, which would hide that reading had not
    // restored it.
    CConversation* pTalk = pCopy->GetConversations().Find( Members );
    ASSERT_NE( pTalk, nullptr );
    EXPECT_TRUE( pTalk->GetReaders( Turn ).Equals( CNationSet( Nation( "Germany" ) ) ) );
    EXPECT_EQ( WriteText( *pCopy ), Saved );

    // New terms on the table: nobody has read them, and nothing is written.
    CExpressionSet Other = Deal();
    Other.AddAlliance( CAllianceExpression( true, false ) );
    // Suggesting replaces the terms, and the readers belong to the old ones. Germany had read the
    // pact but not the pact with an alliance, so the list starts empty and the entry disappears
    // from the save.
    pMatch->GetConversations().Suggest( Members, Other, Nation( "Germany" ) );
    EXPECT_EQ( Find( WriteText( *pMatch ), "suggestion_seen" ), std::string::npos );

    // Notes that note nothing still load: a reader outside the talks, talks
    // never held (nothing on their table), a note without members; and a
    // save without any note (every older save) has no readers.
    const std::string Start = "map = \"default\" ";
    const std::string Note = "suggestion_seen = { recipient = { nations = { \"France\" \"Germany\" } } "
                             "turn = { year = 0 season = spring } nation = \"Germany\" } ";
    struct SCase
    {
        const char* pWhat;
        std::string Text;
    };
    // Cuts the save off before its note, which takes the outer block's closing brace away as well,
    // so one is added back. The first case below removes that brace again, appends its own note,
    // and ends in two braces: one for the note and one for the outer block.
    const std::string Terms = Saved.substr( 0, Find( Saved, "suggestion_seen" ) ) + "}";
    for ( const SCase& Case :
          { SCase{ "a reader outside the talks", Terms.substr( 0, Terms.size() - 1 ) +
                                                      "suggestion_seen={recipient={nations={\"France\" \"Germany\"}} "
                                                      "turn={year=0 season=spring} nation=\"Italy\"}}" },
            SCase{ "talks never held", Start + Note },
            SCase{ "no members", Start + "suggestion_seen = { turn = { year = 0 season = spring } }" },
            SCase{ "an older save", Terms } } )
    {
        auto pRead = ReadText( Case.Text, &Errors );
        ASSERT_TRUE( pRead ) << Case.pWhat << ": " << Errors;
        CConversation* pRead2 = pRead->GetConversations().Find( Members );
        // Either result is right: no conversation was made at all, or there is one without
        // readers. What counts is that the load succeeded and nobody is wrongly noted.
        EXPECT_TRUE( !pRead2 || pRead2->GetReaders( Turn ).GetSize() == 0 ) << Case.pWhat;
    }
}

TEST( MatchDocument, WithoutTheLobbysRecordTypeAGameBlockIsSkipped )
{
    // A program without the lobby reads a lobby game's match all the same.
    std::string Errors;
    // No CScopedLobbyRecords lives here, so there is no type to make the record with. The block
    // has to be passed over up to its closing brace, or the entry after it would be read out of
    // step. 1234 differs from the default 900, so finding it proves that it was read.
    auto pMatch = ReadText( "map = \"default\" game = { name = \"lobby game\" identity = 42 } "
                            "long_phase_time = 1234",
                            &Errors );
    ASSERT_TRUE( pMatch ) << Errors;
    EXPECT_EQ( pMatch->GetGameRecord(), nullptr );
    EXPECT_NE( Find( WriteText( *pMatch ), "long_phase_time=1234" ), std::string::npos ) << "what follows is read";
}

TEST( MatchDocument, ReadingPlacesTheBoardAndTheStatements )
{
    // Entries without the outer block; truth before turn goes to the start,
    // truth after turn to that turn; an expression entry replaces its set.
    const std::string Text =
        "map = \"default\"\n"
        "long_phase_time = 1234\n"
        "truth = { unit = { location = \"par\" nation = \"France\" } }\n"
        "turn = { year = 1 season = fall }\n"
        "truth = { unit = { location = \"bur\" nation = \"France\" } unit = { location = \"mun\" nation = \"Germany\" } }\n"
        "expression = { dimension = { recipient = { nations = { \"France\" } } turn = { year = 1 season = fall } "
        "stage = { stage = truth } } expression = { hold = { unit = { location = \"bur\" nation = \"France\" } } } }\n"
        "expression = { dimension = { recipient = { nations = { \"Germany\" } } turn = { year = 1 season = fall } "
        "stage = { stage = truth } } expression = { hold = { unit = { location = \"mun\" nation = \"Germany\" } } } }\n"
        "expression = { dimension = { recipient = { nations = { \"Germany\" } } turn = { year = 1 season = fall } "
        "stage = { stage = truth } } expression = { move = { unit = { location = \"mun\" nation = \"Germany\" } "
        "destination = \"ruh\" maymovebyconvoy = no } } }\n";
    std::string Errors;
    auto pMatch = ReadText( Text, &Errors );
    ASSERT_TRUE( pMatch ) << Errors;
    // Season fall of year 1 is phase 4 of that year, counted from 0. The phases in between are the
    // resolution and retreat phases of the spring.
    EXPECT_EQ( pMatch->GetTurn(), TPalandryTime( 1, 4 ) );
    // Paris alone stands in the truth written before the turn, so the start has one unit. The two
    // units of the second truth, Burgundy and Munich, belong to the fall and are counted in the
    // next check.
    EXPECT_EQ( pMatch->GetConversations().GetExpressionSet( TPalandryTime( 0, 0 ), TRUTH_STAGE, CNationSet( *DefaultMap() ) ).GetUnits().GetSize(), 1 );
    EXPECT_EQ( pMatch->GetTruth().GetUnits().GetSize(), 2 );
    const CExpressionSet& German = pMatch->GetConversations().GetExpressionSet( pMatch->GetTurn(), TRUTH_STAGE, Nations( { "Germany" } ) );
    // Germany's set is written twice for the same turn, stage and recipient: first a hold, then a
    // move. Replacing gives 0 holds and 1 move, where adding up would give 1 and 1 and two orders
    // for the army in Munich.
    EXPECT_EQ( German.GetHolds().GetSize(), 0 );
    EXPECT_EQ( German.GetMoves().GetSize(), 1 );
    // The board: the world state with every nation's own orders of the turn.
    const TOrderSet& Board = pMatch->GetOrderSet();
    EXPECT_EQ( Board.GetUnit( Province( "mun" ) ).GetOrder().GetType(), TPalandryOrder::MOVE );
    EXPECT_EQ( Board.GetUnit( Province( "bur" ) ).GetOrder().GetType(), TPalandryOrder::HOLD_ORDER );
    // Paris was occupied only in the start's truth. The board shows the current turn, so the
    // province is empty, and an empty province answers TNation::Null() and not a null pointer.
    EXPECT_EQ( Board.GetUnitNation( Province( "par" ) ), TNation::Null() );
    // The timer mode is not stored; the times are.
    EXPECT_EQ( pMatch->GetPhaseSeconds().GetTimerMode(), 1 );
    // The fall order phase is a long one, so the limit asked for here is long_phase_time, the 1234
    // from the text.
    EXPECT_EQ( pMatch->GetPhaseTimeLimit(), 1234 );
}

TEST( MatchDocument, BadDocumentsAreRefusedNotHalfLoaded )
{
    struct SCase
    {
        const char* _pWhat;
        const char* _pText;
    };
    // Each text goes wrong in one way at a different depth: in the braces, in a name, in the type
    // of a value or in an index. A name the map does not know has to refuse the whole match and
    // not merely drop the statement it stands in.
    const SCase Cases[] = {
        { "cut short", "scenario = { map = \"default\" turn = { year = 0 season = spring " },
        { "syntax error", "map = \"default\" turn = { year = 0 season = spring } = 4" },
        { "unknown nation", "map = \"default\" truth = { unit = { location = \"par\" nation = \"Atlantis\" } }" },
        { "unknown location", "map = \"default\" truth = { unit = { location = \"nowhere\" nation = \"France\" } }" },
        { "unknown map", "map = \"atlantis\" truth = { unit = { location = \"par\" nation = \"France\" } }" },
        { "memory of an unknown nation",
          "map = \"default\" ai_memories = { pair = { nation = \"Atlantis\" value = { } } }" },
        { "statement to an unknown nation",
          "map = \"default\" expression = { dimension = { recipient = { nations = { \"Atlantis\" } } "
          "turn = { year = 0 season = spring } stage = { stage = truth } } expression = { } }" },
        { "malformed number", "map = \"default\" difficulty = { 3 }" },
        { "entry the match does not know", "map = \"default\" tooltip = \"x\"" },
        { "participant of a nation id beyond the table",
          "map = \"default\" participant_set = { participant = { player = \"Nobody\" nationid = 9 } }" },
    };
    for ( const SCase& Case : Cases )
    {
        std::string Errors;
        EXPECT_FALSE( ReadText( Case._pText, &Errors ) ) << Case._pWhat;
        // A null result alone is not enough. Callers show the text, as the other tests here do, so
        // each refusal has to give a reason.
        EXPECT_FALSE( Errors.empty() ) << Case._pWhat;
    }
    // A file that cannot be opened is reported the same way.
    CString Errors;
    EXPECT_EQ( CMatchDocument::LoadFile( CString( PathOf( "Scenario/missing.txt" ).c_str() ), &Env().Maps, &Env().Players,
                                    &Errors ),
               nullptr );
    EXPECT_FALSE( Errors.IsEmpty() );
}

TEST( MatchDocument, TerritoryTableFollowsOwnersAndLastOccupants )
{
    auto pMatch = NewMatch();
    std::string Errors;
    pMatch = ReadText( "map = \"default\"\n"
                       "truth = { unit = { location = \"bur\" nation = \"France\" } unit = { location = \"bel\" nation = "
                       "\"Germany\" } supply_center_ownership = { province = \"par\" nation = \"France\" } }\n"
                       "turn = { year = 0 season = fall }\n"
                       "truth = { unit = { location = \"hol\" nation = \"Germany\" } "
                       "supply_center_ownership = { province = \"par\" nation = \"France\" } }",
                       &Errors );
    ASSERT_TRUE( pMatch ) << Errors;
    // The two truths give the table a past and a present. Belgium and Burgundy are both occupied
    // at the start and empty in the fall. Belgium is a centre nobody owns and falls back to
    // nobody, while Burgundy is no centre and stays with France.
    const TProvinceArray<TNation*>& Owners = pMatch->GetProvinceArray();
    EXPECT_EQ( Owners[ Province( "par" ) ], Nation( "France" ) );  // owned centre
    EXPECT_EQ( Owners[ Province( "hol" ) ], Nation( "Germany" ) ); // unowned centre occupied now
    EXPECT_EQ( Owners[ Province( "bel" ) ], nullptr );             // unowned centre left since
    EXPECT_EQ( Owners[ Province( "bur" ) ], Nation( "France" ) );  // inland keeps the last occupant
    EXPECT_EQ( Owners[ Province( "ruh" ) ], nullptr );
}

TEST( MatchDocument, MemoryOfANationOutsideTheTableIsAScratchEntry )
{
    // Stands before the calls that break an assertion on purpose, so that Saw() can tell at the
    // end which conditions were hit.
    CExpectAssertions Provoked;
    auto pMatch = LoadStandard();
    ASSERT_TRUE( pMatch );
    TStandardNation Stranger;
    Stranger.SetNumericId( TNumericId( 9 ) );
    // Id 9 lies outside the table, so the entry handed out belongs to nobody. The 5 written to it
    // must be gone at the next request, and the loop below checks that it did not land in a real
    // nation's memory either.
    pMatch->GetComputerMemories().Get( &Stranger ).GetTrust()[ 1 ] = 5.0f;
    EXPECT_FLOAT_EQ( pMatch->GetComputerMemories().Get( &Stranger ).GetTrust()[ 1 ], 0.0f );
    pMatch->GetComputerMemories().Get( nullptr );
    for ( TNation* pNation : DefaultMap()->GetNationsWithNull() )
        EXPECT_FLOAT_EQ( pMatch->GetComputerMemories().Get( pNation ).GetTrust()[ 1 ], 0.0f );
    EXPECT_TRUE( Provoked.Saw( "( nIndex >= 0 ) && ( nIndex < MAX_NO_OF_NATIONS )" ) );
}

// ---------------------------------------------------------------------------
// Conversations and deals

TEST( MatchDeals, ConversationsAreFoundByMembersInAnyOrder )
{
    auto pMatch = LoadStandard();
    ASSERT_TRUE( pMatch );
    // Find must not make a conversation when there is none, so the count is taken before it and
    // has to be the same after it.
    const size_t nBefore = pMatch->GetConversations().GetAll().size();
    EXPECT_EQ( pMatch->GetConversations().Find( Nations( { "France", "Italy" } ) ), nullptr );
    EXPECT_EQ( pMatch->GetConversations().GetAll().size(), nBefore );
    CConversation& Made = pMatch->GetConversations().Get( Nations( { "France", "Italy" } ) );
    EXPECT_EQ( &pMatch->GetConversations().Get( Nations( { "Italy", "France" } ) ), &Made );
    EXPECT_EQ( pMatch->GetConversations().Find( Nations( { "Italy", "France" } ) ), &Made );
    // TNation::Null() stands for no restriction here: the answer is every conversation and not
    // those with a null member.
    EXPECT_EQ( pMatch->GetConversations().GetAllOf( TNation::Null() ).size(), pMatch->GetConversations().GetAll().size() );
    // All nations, Italy alone (its orders), France and Italy.
    EXPECT_EQ( pMatch->GetConversations().GetAllOf( Nation( "Italy" ) ).size(), 3u );
}

TEST( MatchDeals, SuggestionIsConfirmedWhenEveryMemberAccepts )
{
    auto pMatch = LoadStandard();
    ASSERT_TRUE( pMatch );
    const CNationSet Members = Nations( { "France", "Germany", "Italy" } );
    CConversation& Talk = pMatch->GetConversations().Get( Members );
    pMatch->GetConversations().Suggest( Members, Deal(), Nation( "France" ) );
    pMatch->GetConversations().AcceptSuggestion( Members, Nation( "Italy" ), false ); // withdraws what it never gave
    // The count starts at 1 and not 0, because suggesting counts as the suggester's own
    // acceptance. With three members the count runs 1 for France, 2 with Germany, and the third
    // acceptance, Italy's, confirms the deal.
    EXPECT_EQ( Talk.GetAcceptingNations().GetSize(), 1 );
    pMatch->GetConversations().AcceptSuggestion( Members, Nation( "Germany" ), true );
    EXPECT_TRUE( pMatch->GetConversations().GetExpressionSet( pMatch->GetTurn(), CONFIRMED_STAGE, Members ).IsEmpty() );
    pMatch->GetConversations().AcceptSuggestion( Members, Nation( "Germany" ), true ); // double accept changes nothing
    EXPECT_EQ( Talk.GetAcceptingNations().GetSize(), 2 );
    pMatch->GetConversations().AcceptSuggestion( Members, Nation( "Italy" ), true );
    const CExpressionSet& Confirmed = pMatch->GetConversations().GetExpressionSet( pMatch->GetTurn(), CONFIRMED_STAGE, Members );
    EXPECT_EQ( Confirmed.GetNonAggressionPacts().GetSize(), 1 );
    // The confirmed set keeps the nation that made the suggestion as its owner, not the one whose
    // acceptance completed it.
    EXPECT_EQ( Confirmed.GetOwner(), Nation( "France" ) );
    // Confirming moves the terms: the suggestion is emptied and the acceptances start again from
    // none. Otherwise a later suggestion would begin with the agreement given to this one.
    EXPECT_TRUE( pMatch->GetConversations().GetExpressionSet( pMatch->GetTurn(), SUGGESTION_STAGE, Members ).IsEmpty() );
    EXPECT_EQ( Talk.GetAcceptingNations().GetSize(), 0 );

    // Nothing pending: accepting changes nothing.
    pMatch->GetConversations().AcceptSuggestion( Members, Nation( "Italy" ), true );
    EXPECT_EQ( Talk.GetAcceptingNations().GetSize(), 0 );
}

TEST( MatchDeals, UltimatumKeepsAcceptancesAndItsRejectionEndsTheDeal )
{
    auto pMatch = LoadStandard();
    ASSERT_TRUE( pMatch );
    const CNationSet Members = Nations( { "France", "Germany" } );
    const TPalandryTime Now = pMatch->GetTurn();
    // A plain suggestion rejected leaves the confirmed deal.
    pMatch->GetConversations().Suggest( Members, Deal(), Nation( "France" ) );
    pMatch->GetConversations().AcceptSuggestion( Members, Nation( "Germany" ), true );
    CExpressionSet Second;
    Second.AddAlliance( CAllianceExpression( false, false ) );
    pMatch->GetConversations().Suggest( Members, Second, Nation( "Germany" ) );
    // No ultimatum is pending at this point, so the rejection costs only the open suggestion, and
    // the pact confirmed before it stays in force.
    pMatch->GetConversations().RejectSuggestion( Members, Nation( "France" ) );
    EXPECT_FALSE( pMatch->GetConversations().GetExpressionSet( Now, CONFIRMED_STAGE, Members ).IsEmpty() );

    // An ultimatum keeps the acceptances; the rest accepting confirms it and
    // a later suggestion stays pending.
    pMatch->GetConversations().Suggest( Members, Second, Nation( "Germany" ) );
    pMatch->GetConversations().MakeUltimatum( Members, Nation( "Germany" ) );
    // The terms leave the suggestion stage for the ultimatum stage, which frees the table for
    // another suggestion. Germany's acceptance goes along with them and does not have to be given
    // again.
    EXPECT_TRUE( pMatch->GetConversations().GetExpressionSet( Now, SUGGESTION_STAGE, Members ).IsEmpty() );
    EXPECT_TRUE( pMatch->GetConversations().Get( Members ).GetAcceptingNations().Contains( Nation( "Germany" ) ) );
    pMatch->GetConversations().Suggest( Members, Deal(), TNation::Null() );
    pMatch->GetConversations().AcceptSuggestion( Members, Nation( "Germany" ), true );
    pMatch->GetConversations().MakeUltimatum( Members, Nation( "Germany" ) );
    // A suggestion made by TNation::Null() has no suggester who could accept it. It also drops the
    // acceptance Germany gave before the ultimatum, which is why the count is 0 and not 1.
    pMatch->GetConversations().Suggest( Members, Deal(), TNation::Null() );
    EXPECT_EQ( pMatch->GetConversations().Get( Members ).GetAcceptingNations().GetSize(), 0 );

    // Rejecting an ultimatum empties the deal confirmed before.
    pMatch->GetConversations().RejectSuggestion( Members, Nation( "France" ) );
    EXPECT_TRUE( pMatch->GetConversations().GetExpressionSet( Now, CONFIRMED_STAGE, Members ).IsEmpty() );
    EXPECT_TRUE( pMatch->GetConversations().GetExpressionSet( Now, ULTIMATUM_STAGE, Members ).IsEmpty() );
}

TEST( MatchDeals, EndingAnAllianceKeepsPermanentTerms )
{
    auto pMatch = LoadStandard();
    ASSERT_TRUE( pMatch );
    const CNationSet Members = Nations( { "Austria", "Italy" } );
    CExpressionSet Terms;
    // The first flag makes a term permanent. The pact and the offensive alliance below leave it
    // false, so one deal holds both kinds and shows that they are treated differently.
    Terms.AddAlliance( CAllianceExpression( true, false ) );
    Terms.AddNonAggressionPact( CNonAggressionPactExpression( false, false ) );
    Terms.AddOffensiveAlliance( COffensiveAllianceExpression( Nation( "Turkey" ), false, false ) );
    pMatch->GetConversations().Suggest( Members, Terms, Nation( "Austria" ) );
    pMatch->GetConversations().AcceptSuggestion( Members, Nation( "Italy" ), true );
    // Italy ends what Austria suggested, so a member need not be the owner of the deal. Terms that
    // are not permanent are not removed at once: they stay in the confirmed set and are marked as
    // ending.
    pMatch->GetConversations().EndAlliance( Members, Nation( "Italy" ) );
    const CExpressionSet& Confirmed = pMatch->GetConversations().GetExpressionSet( pMatch->GetTurn(), CONFIRMED_STAGE, Members );
    ASSERT_EQ( Confirmed.GetAlliances().GetSize(), 1 );
    EXPECT_TRUE( Confirmed.GetAlliances()[ 0 ].IsPermanent() );
    EXPECT_FALSE( Confirmed.GetAlliances()[ 0 ].IsEnding() );
    ASSERT_EQ( Confirmed.GetNonAggressionPacts().GetSize(), 1 );
    EXPECT_TRUE( Confirmed.GetNonAggressionPacts()[ 0 ].IsEnding() );
    ASSERT_EQ( Confirmed.GetOffensiveAlliances().GetSize(), 1 );
    EXPECT_TRUE( Confirmed.GetOffensiveAlliances()[ 0 ].IsEnding() );
    EXPECT_EQ( Confirmed.GetOffensiveAlliances()[ 0 ].GetTarget(), Nation( "Turkey" ) );

    // Cancelling goes further than ending: the permanent alliance, which EndAlliance left alone,
    // goes too, and the confirmed set is empty at once.
    pMatch->GetConversations().CancelDeal( Members, Nation( "Italy" ) );
    EXPECT_TRUE( pMatch->GetConversations().GetExpressionSet( pMatch->GetTurn(), CONFIRMED_STAGE, Members ).IsEmpty() );
}

// A conversation without members has nobody who could agree: withdrawing
// the last acceptance leaves nobody accepting, which must not count as all.
TEST( MatchDeals, DealWithoutMembersNeverConfirms )
{
    CExpectAssertions Provoked;
    auto pMatch = LoadStandard();
    ASSERT_TRUE( pMatch );
    const CNationSet Nobody;
    pMatch->GetConversations().Suggest( Nobody, Deal(), Nation( "France" ) );
    pMatch->GetConversations().AcceptSuggestion( Nobody, Nation( "France" ), true );
    pMatch->GetConversations().AcceptSuggestion( Nobody, Nation( "France" ), false );
    EXPECT_TRUE( pMatch->GetConversations().GetExpressionSet( pMatch->GetTurn(), CONFIRMED_STAGE, Nobody ).IsEmpty() );
}

// Reading a match leaves the parser's "Map" symbol as it found it: a symbol
// the caller registered stays, one the match registered for its own
// statements is its own business.
TEST( MatchDocument, MapSymbolOfTheCallerStays )
{
    auto pSaved = LoadStandard();
    ASSERT_TRUE( pSaved );
    // The text needs at least one statement naming a province and a nation, since reading such
    // statements is what the map symbol serves. The hold is counted after loading to show that it
    // was really read.
    Order( *pSaved, "France", CHoldExpression( Unit( "France", "par" ) ) );
    const std::string Text = WriteText( *pSaved );
    CBlob Buffer;
    Buffer.Append( Text.data(), static_cast<int>( Text.size() ) );
    // The memory file works on the address of Buffer, so Buffer is declared before the parser and
    // goes after it.
    CParser Parser( new CTextLexer( new CMemoryFile( &Buffer, false, FILE_MODE_TEXT ) ), CString( "UNNAMED_SESSION" ) );
    Parser.GetSymbols().Add( CString( "Map" ), DefaultMap() );
    auto pMatch = NewMatch();
    CString Errors;
    ASSERT_TRUE( pMatch->GetDocument().Load( Parser, &Errors ) ) << Errors.GetCharPtr();
    EXPECT_EQ( pMatch->GetConversations().GetExpressionSet( TPalandryTime( 0, 0 ), TRUTH_STAGE, Nations( { "France" } ) ).GetHolds().GetSize(), 1 );
    EXPECT_TRUE( Parser.GetSymbols().Contains( CString( "Map" ) ) );
}

// A memory read before any nation names its owner has nobody to remember
// for: its values are passed over whole, and what follows reads in step.
TEST( MatchDocument, OwnerlessMemoryValuesArePassedOver )
{
    const std::string Text = "benevolence = { pair = { nation = \"France\" value = 2 } }\n"
                             "trust = { pair = { nation = \"Italy\" value = 1 } }\n";
    CBlob Buffer;
    Buffer.Append( Text.data(), static_cast<int>( Text.size() ) );
    CParser Parser( new CTextLexer( new CMemoryFile( &Buffer, false, FILE_MODE_TEXT ) ), CString( "UNNAMED_SESSION" ) );
    TAiRelations Memory;
    Memory.Read( Parser );
    // Two memories follow each other. Had the values of the first not been passed over up to its
    // closing brace, the second would start in the middle of them and the parser would report an
    // error.
    EXPECT_TRUE( Parser.HasNoErrors() ) << Parser.GetErrorText().GetCharPtr();
    EXPECT_EQ( Memory.GetOwner(), nullptr );
}

TEST( MatchDeals, OddMembersAndNationsDoNotBreakTheHandlers )
{
    CExpectAssertions Provoked;
    auto pMatch = LoadStandard();
    ASSERT_TRUE( pMatch );
    TStandardNation Stranger;
    Stranger.SetNumericId( TNumericId( 200 ) );
    // Three member sets that real play does not give: nobody, a single nation, and a nation whose
    // id 200 lies beyond the nation table. Every handler is called on each of them with a null, a
    // strange or an ordinary nation, so lookups by id and by membership both meet their edge
    // cases.
    for ( const CNationSet& Members : { CNationSet(), Nations( { "France" } ), CNationSet( &Stranger ) } )
    {
        pMatch->GetConversations().Suggest( Members, Deal(), nullptr );
        pMatch->GetConversations().AcceptSuggestion( Members, nullptr, true );
        pMatch->GetConversations().AcceptSuggestion( Members, &Stranger, false );
        pMatch->GetConversations().AcceptSuggestion( Members, &Stranger, true );
        pMatch->GetConversations().MakeUltimatum( Members, nullptr );
        pMatch->GetConversations().RejectSuggestion( Members, nullptr );
        pMatch->GetConversations().ReplaceDraft( Members, SUGGESTION_STAGE, CStage( CStage::DRAFT, Nation( "France" ) ) );
        pMatch->GetConversations().DeleteDraft( Members, CStage( CStage::DRAFT, Nation( "France" ) ) );
        pMatch->GetConversations().EndAlliance( Members, nullptr );
        pMatch->GetConversations().CancelDeal( Members, nullptr );
    }
    // A confirmed deal whose owner is a stranger is settled without harm.
    const CNationSet Odd( &Stranger, Nation( "France" ) );
    pMatch->GetConversations().AddExpression( Move( "France", "par", "bur" ), pMatch->GetTurn(), CONFIRMED_STAGE, Odd );
    // The owner is set after the statement was added, since the set has to be there first.
    // Settling deals looks up memories by nation, and this owner has no place in that table.
    pMatch->GetConversations().GetExpressionSet( pMatch->GetTurn(), CONFIRMED_STAGE, Odd ).SetOwner( &Stranger );
    pMatch->GetEndOfTurnWarning( &Stranger );
    pMatch->GetEndOfTurnWarning( nullptr );
    // Resolving with the odd deal in place has to go the whole way: the turn still reaches the
    // retreat phase, (0, 2).
    pMatch->Resolve();
    pMatch->ApplyResolve();
    EXPECT_EQ( pMatch->GetTurn(), TPalandryTime( 0, 2 ) );
    // Neither a null province nor the map's null province holds a unit to be ordered, so both
    // calls have to return without effect.
    pMatch->OrderMove( nullptr, Location( "bur" ), false );
    pMatch->OrderMove( TMap::GetNullProvince(), Location( "bur" ), false );
    EXPECT_TRUE( Provoked.Saw( "( nIndex >= 0 ) && ( nIndex < MAX_NO_OF_NATIONS )" ) );
    EXPECT_TRUE( Provoked.Saw( "TNation::Null() != pInitiator" ) );
}

TEST( MatchDeals, KeptDealsCarryOnAndChangeMemories )
{
    auto pMatch = LoadStandard();
    ASSERT_TRUE( pMatch );
    const CNationSet Members = Nations( { "France", "Germany" } );
    // France promises to go to Burgundy; Germany holds; an alliance.
    CExpressionSet Terms;
    Terms.AddMove( Move( "France", "par", "bur" ) );
    Terms.AddAlliance( CAllianceExpression( false, false ) );
    pMatch->GetConversations().Suggest( Members, Terms, Nation( "France" ) );
    pMatch->GetConversations().AcceptSuggestion( Members, Nation( "Germany" ), true );
    Order( *pMatch, "France", Move( "France", "par", "bur" ) );
    // Left on the table on purpose. Germany's acceptance of it must not reach the next order
    // phase, which the count of 0 after ApplyResolve checks.
    pMatch->GetConversations().Suggest( Members, Deal(), Nation( "Germany" ) ); // left pending

    pMatch->Resolve();
    // Resolve only works out the result and enters phase 1, where the players watch it. The new
    // positions become the world state in ApplyResolve, so both calls are needed, in this order.
    EXPECT_EQ( pMatch->GetTurn(), TPalandryTime( 0, 1 ) );
    // The world state of the resolution phase is still the board before.
    EXPECT_TRUE( pMatch->GetTruth().HasUnitInProvince( Province( "par" ), Nation( "France" ) ) );
    pMatch->ApplyResolve();
    EXPECT_EQ( pMatch->GetTurn(), TPalandryTime( 0, 2 ) );
    EXPECT_TRUE( pMatch->GetTruth().HasUnitInProvince( Province( "bur" ), Nation( "France" ) ) );
    EXPECT_EQ( pMatch->GetConversations().Get( Members ).GetAcceptingNations().GetSize(), 0 );

    // Continuing terms reach the new order phase; orders do not.
    const CExpressionSet& Carried = pMatch->GetConversations().GetExpressionSet( pMatch->GetTurn(), CONFIRMED_STAGE, Members );
    EXPECT_EQ( Carried.GetAlliances().GetSize(), 1 );
    EXPECT_EQ( Carried.GetMoves().GetSize(), 0 );
    // These references are used again after the fall, so the memories have to stay in place while
    // further turns are resolved.
    TAiRelations& French = pMatch->GetComputerMemories().Get( Nation( "France" ) );
    TAiRelations& German = pMatch->GetComputerMemories().Get( Nation( "Germany" ) );
    // France moved to Burgundy as it had promised. That is a service to Germany: France's saldo
    // with Germany rises from 0 to 1 and Germany's with France falls from 0 to -1, while trust
    // rises by 1 on both sides.
    EXPECT_FLOAT_EQ( French.GetSaldo()[ Nation( "Germany" ) ], 1.0f );
    EXPECT_FLOAT_EQ( French.GetTrust()[ Nation( "Germany" ) ], 1.0f );
    EXPECT_FLOAT_EQ( German.GetSaldo()[ Nation( "France" ) ], -1.0f );
    EXPECT_FLOAT_EQ( German.GetTrust()[ Nation( "France" ) ], 1.0f );
    EXPECT_FLOAT_EQ( French.GetSaldo()[ Nation( "France" ) ], 0.0f );

    // The spring retreat passes over; a promise broken in the fall.
    pMatch->ResolveRetreat();
    ASSERT_EQ( pMatch->GetTurn(), TPalandryTime( 0, 4 ) );
    CExpressionSet Promise;
    Promise.AddMove( Move( "France", "bur", "mun" ) );
    pMatch->GetConversations().Suggest( Members, Promise, Nation( "France" ) );
    pMatch->GetConversations().AcceptSuggestion( Members, Nation( "Germany" ), true );
    Order( *pMatch, "France", CHoldExpression( Unit( "France", "bur" ) ) );
    pMatch->Resolve();
    pMatch->ApplyResolve();
    // France promised to move to Munich and holds instead. Every value of 1 from the spring goes
    // back to 0: France's saldo, and the trust on both sides. Its benevolence towards Germany, not
    // changed by a kept deal, drops to -1.
    EXPECT_FLOAT_EQ( French.GetSaldo()[ Nation( "Germany" ) ], 0.0f );
    EXPECT_FLOAT_EQ( French.GetTrust()[ Nation( "Germany" ) ], 0.0f );
    EXPECT_FLOAT_EQ( French.GetBenevolence()[ Nation( "Germany" ) ], -1.0f );
    EXPECT_FLOAT_EQ( German.GetTrust()[ Nation( "France" ) ], 0.0f );
    EXPECT_TRUE( pMatch->GetConversations().GetExpressionSet( pMatch->GetTurn(), CONFIRMED_STAGE, Members ).IsEmpty() );
}

TEST( MatchResolution, PassingOverARetreatPhaseIsLogged )
{
    auto pMatch = LoadStandard();
    ASSERT_TRUE( pMatch );
    pMatch->Resolve();
    pMatch->ApplyResolve();
    // Nobody gave an order, so nobody was dislodged. Without this precondition the retreat phase
    // would be a real one, and no skipping would be logged.
    ASSERT_FALSE( pMatch->NeedsRetreatPhase() );
    CLineCollector Collector;
    SetLogger( new CDefaultLogger() );
    RegisterLogger( LOG_APPLICATION_DEBUG, &Collector );
    pMatch->ResolveRetreat();
    // The collector lives on the stack, so it has to be unregistered before the test ends. The
    // null logger then keeps the tests that follow quiet.
    UnregisterLogger( &Collector );
    SetLogger( new CNullLogger() );
    EXPECT_EQ( pMatch->GetTurn(), TPalandryTime( 0, 4 ) );
    ASSERT_EQ( Collector._Lines.size(), 2u );
    // rfind with position 0 can match only at the very start, so this asks whether the line begins
    // with the text, whatever follows the year.
    EXPECT_EQ( Collector._Lines[ 0 ].rfind( "Match::ResolveRetreat Year: 0", 0 ), 0u ) << Collector._Lines[ 0 ];
    EXPECT_EQ( Collector._Lines[ 1 ].rfind( "Match::ResolveRetreat. Skipping Year: 0", 0 ), 0u ) << Collector._Lines[ 1 ];
}

namespace
{
class CBoardWatcher : public TOrderSetListener
{
public:
    void OnChanged() override { ++_nChanged; }
    void OnReadyToResolve() override {}
    void OnReadyToResolveRetreats() override {}
    // Returns the count and sets it back to 0, so each check sees only the changes since the one
    // before. The tests ask for more than 0 and not for an exact number, since one operation may
    // report several changes.
    int Take() { return std::exchange( _nChanged, 0 ); }
    int _nChanged = 0;
};
}

TEST( MatchResolution, BoardListenersHearTheMatchOperations )
{
    auto pMatch = LoadStandard();
    ASSERT_TRUE( pMatch );
    CBoardWatcher Watcher;
    pMatch->GetOrderSetObservable().AddListener( &Watcher );

    pMatch->OrderMove( Province( "par" ), Location( "bur" ), false );
    EXPECT_GT( Watcher.Take(), 0 ) << "an order placed on the board";
    CExpressionSet Orders;
    Orders.AddMove( Move( "Germany", "mun", "ruh" ) );
    pMatch->GetConversations().StoreExpressionSet( Orders, pMatch->GetTurn(), TRUTH_STAGE, CNationSet( Nation( "Germany" ) ) );
    EXPECT_GT( Watcher.Take(), 0 ) << "orders stored as facts";
    pMatch->Resolve();
    // Goes on past the phases that have nothing to do. No unit is dislodged, so the spring retreat
    // is passed over and the turn is the fall at once, where ApplyResolve alone would stop at
    // phase 2.
    pMatch->ApplyResolveAndPassOver();
    EXPECT_EQ( pMatch->GetTurn(), TPalandryTime( 0, TPalandryTime::FALL ) );
    EXPECT_GT( Watcher.Take(), 0 ) << "the board rebuilt after the resolution";
    EXPECT_EQ( pMatch->GetOrderSet().GetUnitNation( Province( "bur" ) ), Nation( "France" ) );
    pMatch->UpdateSupplyCenterOwnership();
    EXPECT_GT( Watcher.Take(), 0 ) << "the board rebuilt after the ownership update";

    // The match's own copies (a clone) never tell the listeners of this one.
    std::unique_ptr<Match> pClone( pMatch->GetDocument().Clone() );
    ASSERT_TRUE( pClone );
    // The unit stands in Burgundy by now, so this is a valid order on the clone's own board. A
    // count of 0 shows that cloning did not take the listeners along.
    pClone->OrderMove( Province( "bur" ), Location( "mun" ), false );
    EXPECT_EQ( Watcher.Take(), 0 );
    // The match outlives the watcher, which was declared after it, and would be left with a
    // pointer to a listener that is gone.
    pMatch->GetOrderSetObservable().RemoveListener( &Watcher );
}

// ---------------------------------------------------------------------------
// Readiness, participants, timers, victory, briefings and the warning

TEST( MatchParticipants, ReadinessNeedsEveryParticipant )
{
    auto pMatch = LoadStandard();
    ASSERT_TRUE( pMatch );
    std::vector<TParticipantRecord> Records = ComputerRecords();
    // Three of the seven records are enough: the rule counts the participants there are and not
    // the nations on the map.
    Records.erase( Records.begin() + 3, Records.end() );
    pMatch->BuildParticipants( Records );
    std::vector<TParticipant*>& All = pMatch->GetParticipants();
    ASSERT_EQ( All.size(), 3u );
    TStandardPlayer Outsider( CString( "Outsider" ) );
    // A player without a part in the match must not be counted. With the outsider and two
    // participants ready, three have answered, but only two of the three who matter.
    pMatch->SetReadyToResolve( &Outsider, true );
    pMatch->SetReadyToResolve( All[ 0 ]->GetPlayer(), true );
    pMatch->SetReadyToResolve( All[ 1 ]->GetPlayer(), true );
    EXPECT_FALSE( pMatch->AreAllReadyToResolve() );
    EXPECT_FALSE( pMatch->IsReadyToResolve( &Outsider ) );
    pMatch->SetReadyToResolve( All[ 2 ]->GetPlayer(), true );
    EXPECT_TRUE( pMatch->AreAllReadyToResolve() );
    pMatch->ClearReadyToResolve();
    for ( TParticipant* pParticipant : All )
        EXPECT_FALSE( pParticipant->IsReadyToResolve() );

    // Having watched the resolution is kept under its own calls but follows the same rule:
    // everybody has to be ready, and clearing takes it back from all.
    for ( TParticipant* pParticipant : All )
        pMatch->SetResolveReady( pParticipant->GetPlayer(), true );
    EXPECT_TRUE( pMatch->AreAllResolveReady() );
    pMatch->ClearResolveReady();
    EXPECT_FALSE( pMatch->AreAllResolveReady() );
}

TEST( MatchParticipants, BuildChangeAndDraw )
{
    auto pMatch = LoadStandard();
    ASSERT_TRUE( pMatch );
    TStandardPlayer* pLocal = new TStandardPlayer( CString( "Local person" ), CString( "Owl3D" ), TNumericId( 1 ),
                                                   CString(), nullptr, PLAYERTYPE_LOCAL_HUMAN, false );
    Env().Players.AddPlayer( pLocal );
    std::vector<TParticipantRecord> Records = ComputerRecords();
    // The first record is Austria's. Replacing it whole gives that nation to the local person and
    // leaves the other six to computer players.
    Records[ 0 ] = TParticipantRecord( pLocal, Nation( "Austria" ), nullptr, DefaultMap(), &Env().Players );
    pMatch->BuildParticipants( Records );
    std::vector<TParticipant*>& All = pMatch->GetParticipants();
    EXPECT_TRUE( All[ 0 ]->IsLocalPlayer() );
    EXPECT_FALSE( All[ 1 ]->IsLocalPlayer() );
    EXPECT_EQ( pMatch->FindParticipant( Nation( "England" ) ), All[ 1 ] );
    EXPECT_EQ( pMatch->FindParticipant( CString( "England" ) ), All[ 1 ] );
    EXPECT_EQ( pMatch->FindParticipant( CString( "Atlantis" ) ), nullptr );

    // A change of player is queued every time.
    TPlayer* pComputer = All[ 1 ]->GetPlayer();
    TStandardPlayer Visitor( CString( "Visitor" ) );
    // There and back again: the participant ends with the player it began with, yet both changes
    // are queued, giving the same participant twice. Anyone who keeps up with the queue sees each
    // step. Taking the list empties it.
    pMatch->ChangePlayer( pComputer, &Visitor );
    pMatch->ChangePlayer( &Visitor, pComputer );
    ASSERT_TRUE( pMatch->HasChangedParticipants() );
    CList<TParticipant*> Changed = pMatch->TakeChangedParticipants();
    ASSERT_EQ( Changed.GetSize(), 2 );
    EXPECT_EQ( Changed.Get( 0 ), All[ 1 ] );
    EXPECT_EQ( Changed.Get( 1 ), All[ 1 ] );
    EXPECT_EQ( All[ 1 ]->GetPlayer(), pComputer );
    EXPECT_FALSE( pMatch->HasChangedParticipants() );

    // Draws: only participants that own a centre share one.
    pMatch->SetAcceptDraw( CString( "Local person" ), true );
    EXPECT_TRUE( All[ 0 ]->AcceptsDraw() );
    EXPECT_EQ( pMatch->GetDrawParticipants().GetSize(), 1 );
    // One acceptance out of seven ends nothing. Once all seven accept, the same call answers true,
    // so a draw ends the game by the same question as a victory.
    EXPECT_FALSE( pMatch->TestVictoryCondition() );
    EXPECT_EQ( pMatch->GetWinner(), nullptr );
    for ( TParticipant* pParticipant : All )
        pMatch->SetAcceptDraw( pParticipant->GetPlayer()->GetName(), true );
    EXPECT_TRUE( pMatch->TestVictoryCondition() );
}

TEST( MatchTimers, ModesAndLimitsByPhase )
{
    auto pMatch = NewMatch();
    struct SMode
    {
        int _nMode, _nLong, _nShort;
    };
    // Mode 7 is not a known mode. It is remembered as 7 but gets the times of mode 1, 900 and 300.
    for ( const SMode& Mode : { SMode{ 0, 300, 60 }, SMode{ 1, 900, 300 }, SMode{ 2, 1800, 600 }, SMode{ 7, 900, 300 } } )
    {
        pMatch->GetPhaseSeconds().SetTimerMode( Mode._nMode );
        EXPECT_EQ( pMatch->GetPhaseSeconds().GetTimerMode(), Mode._nMode );
        for ( int nPhase = 0; nPhase < 10; ++nPhase )
        {
            pMatch->SetPhase( nPhase );
            // Phases 0 and 4, the spring and fall orders, are long, and so is every odd phase.
            // That leaves 2, 6 and 8, the two retreats and the builds, as the short ones. In mode
            // 2, phase 4 allows 1800 seconds and phase 6 allows 600.
            const bool bLong = nPhase == 0 || nPhase == 4 || nPhase % 2 == 1;
            EXPECT_EQ( pMatch->GetPhaseTimeLimit(), bLong ? Mode._nLong : Mode._nShort )
                << "mode " << Mode._nMode << " phase " << nPhase;
        }
    }
}

TEST( MatchVictory, EighteenCentresWin )
{
    auto pMatch = LoadStandard();
    ASSERT_TRUE( pMatch );
    pMatch->BuildParticipants( ComputerRecords() );
    CExpressionSet& World = pMatch->GetTruth();
    // Emptied first so that no centre keeps its owner from the start. Italy then holds exactly 18
    // centres and nobody else holds one, which makes 18 itself the tested limit.
    World.Clear();
    int nGiven = 0;
    for ( TProvince* pProvince : DefaultMap()->GetProvinces() )
        if ( pProvince->IsSupplyCenter() && nGiven < 18 )
        {
            World.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( pProvince, Nation( "Italy" ) ) );
            ++nGiven;
        }
    EXPECT_TRUE( pMatch->TestVictoryCondition() );
    EXPECT_EQ( pMatch->GetWinner(), Nation( "Italy" ) );
}

TEST( MatchBriefings, ShownToTheListenersGivenThrough )
{
    std::string Errors;
    auto pMatch = ReadText( "map = \"default\" win = { name = \"Won\" text = \"You won\" windowType = \"Briefing\" "
                            "button = \"Close\" }",
                            &Errors );
    ASSERT_TRUE( pMatch ) << Errors;
    CRecordingListener Listener;
    pMatch->GetBriefings().GetWin().AddListener( &Listener );
    // The same listener sits on both briefings. The lose briefing came without a window type, so
    // the count stays 0 after it, and the 1 that follows can only come from the win briefing.
    pMatch->GetBriefings().GetLose().AddListener( &Listener );
    pMatch->GetBriefings().GetLose().Show( nullptr ); // no window type: not shown
    EXPECT_EQ( Listener._nShown, 0 );
    pMatch->GetBriefings().GetWin().Show( nullptr );
    EXPECT_EQ( Listener._nShown, 1 );
    EXPECT_EQ( pMatch->GetBriefings().GetWin().GetButton(), CString( "Close" ) );
    const std::string Text = WriteText( *pMatch );
    EXPECT_NE( Find( Text, "windowType=\"Briefing\"" ), std::string::npos );
    // The button text is read and kept in memory but not written, so a saved match loses it.
    EXPECT_EQ( Find( Text, "button" ), std::string::npos );

    // A listener that leaves while told, and one it removed, hear no more.
    CRecordingListener Removed, Staying;
    // The order of adding matters: the leaving listener comes before the one it removes. In the
    // first show it is told, leaves and takes Removed along, and Staying is still told. The second
    // show reaches Staying again, which gives 1, 0 and 2.
    CLeavingListener Leaving( &Removed );
    pMatch->GetBriefings().GetWin().AddListener( &Leaving );
    pMatch->GetBriefings().GetWin().AddListener( &Removed );
    pMatch->GetBriefings().GetWin().AddListener( &Staying );
    pMatch->GetBriefings().GetWin().Show( nullptr );
    pMatch->GetBriefings().GetWin().Show( nullptr );
    EXPECT_EQ( Leaving._nShown, 1 );
    EXPECT_EQ( Removed._nShown, 0 );
    EXPECT_EQ( Staying._nShown, 2 );
}

TEST( MatchWarning, UnorderedUnitsDisbandsAndConflicts )
{
    auto pMatch = LoadStandard();
    ASSERT_TRUE( pMatch );
    TNation* pAustria = Nation( "Austria" );
    Order( *pMatch, "Austria", Move( "Austria", "vie", "gal" ) );
    Order( *pMatch, "Austria", CHoldExpression( Unit( "Austria", "bud" ) ) );
    // Austria agreed with Russia to hold in Vienna, and moves instead.
    const CNationSet Members = Nations( { "Austria", "Russia" } );
    CExpressionSet Terms;
    Terms.AddHold( CHoldExpression( Unit( "Austria", "vie" ) ) );
    pMatch->GetConversations().Suggest( Members, Terms, Nation( "Russia" ) );
    pMatch->GetConversations().AcceptSuggestion( Members, pAustria, true );

    CEndOfTurnWarning Warning = pMatch->GetEndOfTurnWarning( pAustria );
    // Austria starts with three units. Vienna and Budapest have orders, so only the fleet in
    // Trieste is left to warn about.
    ASSERT_EQ( Warning.GetUnits().GetSize(), 1 );
    EXPECT_EQ( Warning.GetUnits()[ 0 ].GetLocation(), Location( "tri_c" ) );
    EXPECT_FALSE( Warning.HasUnusedBuilds() );
    EXPECT_TRUE( Warning.GetAutomaticDisbands().IsEmpty() );
    int nConflicts = 0;
    for ( const CAgreementConflict& Conflict : Warning.GetAgreementConflicts() )
        nConflicts += Conflict.GetConflicts().GetCount();
    // There is one entry for each conversation Austria takes part in, with or without a conflict.
    // The number of entries therefore says nothing about conflicts, and the pairs inside them are
    // added up: one, the hold in Vienna against the move to Galicia.
    EXPECT_EQ( Warning.GetAgreementConflicts().size(), pMatch->GetConversations().GetAllOf( pAustria ).size() );
    EXPECT_EQ( nConflicts, 1 );
    // The warning keeps what it names when the orders change afterwards.
    pMatch->GetConversations().RemoveExpression( Move( "Austria", "vie", "gal" ), pMatch->GetTurn(), TRUTH_STAGE,
                              CNationSet( pAustria ) );
    Order( *pMatch, "Austria", Move( "Austria", "vie", "tyr" ) );
    for ( const CAgreementConflict& Conflict : Warning.GetAgreementConflicts() )
        for ( const CConflictPair& Pair : Conflict.GetConflicts()._Pairs )
        {
            EXPECT_TRUE( Pair._pOrder->Equals( Move( "Austria", "vie", "gal" ) ) );
            EXPECT_TRUE( Pair._pAgreement->Equals( CHoldExpression( Unit( "Austria", "vie" ) ) ) );
        }
    // The same warning under the names the screens use.
    std::unique_ptr<CEndOfTurnWarning> pBuilt( pMatch->BuildEndOfTurnWarning( pAustria ) );
    CEndOfTurnWarning Collected;
    pMatch->CollectNationOrders( Collected, pAustria );
    EXPECT_EQ( pBuilt->GetUnits().GetSize(), 1 );
    EXPECT_EQ( Collected.GetAgreementConflicts().size(), Warning.GetAgreementConflicts().size() );

    // In the build phase: the disbands a nation still owes.
    pMatch->SetPhase( 8 );
    CExpressionSet& World = pMatch->GetTruth();
    World.AddUnit( Unit( "Austria", "gal" ) );
    World.AddUnit( Unit( "Austria", "boh" ) );
    for ( const CSupplyCenterOwnershipExpression& Ownership : pMatch->GetConversations().GetExpressionSet( TPalandryTime( 0, 0 ), TRUTH_STAGE, CNationSet( *DefaultMap() ) ).GetSupplyCenterOwnerships() )
        World.AddSupplyCenterOwnership( Ownership );
    for ( const CUnitExpression& Unit : pMatch->GetConversations().GetExpressionSet( TPalandryTime( 0, 0 ), TRUTH_STAGE, CNationSet( *DefaultMap() ) ).GetUnits() )
        World.AddUnit( Unit );
    CEndOfTurnWarning Build = pMatch->GetEndOfTurnWarning( pAustria );
    // Austria has its 3 units from the start and the 2 added in Galicia and Bohemia, against 3
    // centres, so 5 - 3 = 2 have to go. Units without orders are no concern in a build phase, so
    // that list is empty.
    EXPECT_EQ( Build.GetAutomaticDisbands().GetDisbands().GetSize(), 2 );
    EXPECT_TRUE( Build.GetUnits().IsEmpty() );
    EXPECT_NE( Build.ComposeText().FindString( CString( "You need to disband 2 units." ) ), -1 )
        << Build.ComposeText().GetCharPtr();
    // One unit owed is one unit, not "1 of your unit".
    World.RemoveUnit( Unit( "Austria", "boh" ) );
    const CString One = pMatch->GetEndOfTurnWarning( pAustria ).ComposeText();
    EXPECT_NE( One.FindString( CString( "You need to disband 1 unit." ) ), -1 ) << One.GetCharPtr();
}
