// A game on the local network from the menus of its machines, over ENet on
// 127.0.0.1: one hosts, the others find the game, join, chat, pick nations,
// the host sets the rules and starts; a late joiner catches up; clients
// cannot do what only the host does; kicked and banned users stay out; a
// lost host ends the set-up on the clients.

#include "lanfixture.h"

#include "gameentry/avatarselectionoption.h"
#include "gameentry/selectplayerwindow.h"
#include "gamecommands/multiplayerconfiguration.h"
#include "gamecommands/setupuserlist.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gameworld/gameworld.h"
#include "network/netendpoint.h"
#include "foundation/writer.h"
#include "gamemodel/palandrytime.h"
#include "scratchpath.h"

#include <atomic>
#include <filesystem>
#include <thread>
#include <fstream>
#include "gui/button.h"
#include "gui/buttonstandard.h"
#include "gui/checkbox.h"
#include "gui/fixedwindow.h"
#include "gui/textbox.h"

using namespace lantest;

namespace
{
// The name of the player of each nation of a started match, in map order.
std::vector<std::string> PlayersOf( const Match& Game )
{
    // Each entry pairs a nation with its player as "nation=player", so comparing two of these
    // lists with == checks the pairing and the order together. The position in the list is the
    // participant's index, which lets a test pick out one nation by number.
    std::vector<std::string> Names;
    for ( const TParticipant* pParticipant : Game.GetParticipants() )
        Names.push_back( Text( pParticipant->GetNation()->GetName() ) + "=" + Text( pParticipant->GetPlayer()->GetName() ) );
    return Names;
}

// Returns a copy of the list as it stands now. The waits below call it again in each frame,
// because a copy taken before the wait would not see lines that arrive later.
std::vector<std::string> ChatOf( CHostGameScreen& Screen )
{
    std::vector<std::string> Lines;
    for ( int i = 0; i < Screen.GetChatRowCount(); ++i )
        Lines.push_back( Text( Screen.GetChatRowText( i ) ) );
    return Lines;
}

std::vector<std::string> UsersOf( CHostGameScreen& Screen )
{
    std::vector<std::string> Names;
    for ( const auto& pRow : Screen.GetUserRows() )
        Names.push_back( Text( pRow->GetName() ) );
    return Names;
}
} // namespace

// One long run whose stages build on each other: the chat counts, the nations claimed and the
// rules set early on are what the late joiner, the start and the game screens are checked against
// later. Moving or adding a step changes the numbers expected further down.
TEST_F( LanGameTest, FriendsFindJoinChatPickNationsSetTheRulesAndAllStartTheSameMatch )
{
    // The fixture holds each machine through a unique_ptr, so these references stay good when the
    // vector grows, as it does when Bert is added further down.
    TLanMachine& Hanna = Add( "Hanna" );
    TLanMachine& Anna = Add( "Anna" );
    // A fresh menu offers the hint row and a game named after the player.
    EXPECT_EQ( Anna.pMenu->GetRowTexts(), std::vector<CString>{ CString( "Refresh to see games." ) } );
    CEditBox* pAnnasName = Anna.pMenu->GetWindow( "CreateGameWindow" )->GetEditBox( CString( "HostEditBox" ) );
    EXPECT_EQ( Text( pAnnasName->GetUnwrappedText() ), "Anna's Game" );

    Host( Hanna, "Hanna's table" );
    EXPECT_TRUE( Hanna.Screen()->IsHost() );
    FindAndJoin( Anna );
    EXPECT_EQ( Text( Anna.pMenu->GetFoundGames().front().GetDisplayName() ), "Hanna's table" );
    // Each machine keeps its own list of users, filled over the network, so both are waited for.
    // Two rows on each side are also the precondition for indexing rows 0 and 1 below.
    ASSERT_TRUE( FramesUntil( [&] { return Hanna.Screen()->GetUserRows().size() == 2 && Anna.Screen()->GetUserRows().size() == 2; } ) );
    EXPECT_EQ( UsersOf( *Anna.Screen() ), ( std::vector<std::string>{ "Hanna", "Anna" } ) );
    EXPECT_TRUE( Anna.IsShown( Anna.ScreenWindow( "HostGameWindow" ) ) );
    // Kick and ban are offered on the host only, never on its own row.
    EXPECT_FALSE( Hanna.Screen()->GetUserRows()[0]->IsModerated() );
    EXPECT_TRUE( Hanna.Screen()->GetUserRows()[1]->IsModerated() );
    EXPECT_FALSE( Anna.Screen()->GetUserRows()[0]->IsModerated() );
    EXPECT_FALSE( Anna.Screen()->GetUserRows()[1]->IsModerated() );

    // Chat: who joined, then the line typed and sent, under its sender's
    // name, reaches both lists.
    const std::vector<std::string> Joined = { "Hanna has joined.", "Anna has joined." };
    // Both lists must hold exactly the two join lines before anyone types. That fixes the count
    // waited for next: two join lines plus two typed lines make four.
    ASSERT_TRUE( FramesUntil( [&] { return ChatOf( *Anna.Screen() ) == Joined && ChatOf( *Hanna.Screen() ) == Joined; } ) );
    Anna.Type( "Hello Hanna" );
    Anna.Screen()->OnSendChat();
    Hanna.Type( "Welcome" );
    Hanna.Screen()->OnSendChat();
    ASSERT_TRUE( FramesUntil( [&] { return Anna.Screen()->GetChatRowCount() == 4 && Hanna.Screen()->GetChatRowCount() == 4; } ) );
    // Which of the two typed lines comes first is left open, so they are looked up by find rather
    // than by row. What must hold is that both machines show the same order.
    EXPECT_EQ( ChatOf( *Anna.Screen() ), ChatOf( *Hanna.Screen() ) );
    const std::vector<std::string> Lines = ChatOf( *Hanna.Screen() );
    EXPECT_NE( std::find( Lines.begin(), Lines.end(), "Anna: Hello Hanna" ), Lines.end() );
    EXPECT_NE( std::find( Lines.begin(), Lines.end(), "Hanna: Welcome" ), Lines.end() );
    // Sending a line empties the edit box it was typed in.
    EXPECT_EQ( Text( Anna.Screen()->GetChatEdit()->GetUnwrappedText() ), "" );

    // Nations: each claims one; a second claim frees the first nation.
    Hanna.Screen()->ClaimNation( 3 );
    Anna.Screen()->ClaimNation( 1 );
    ASSERT_TRUE( FramesUntil( [&] { return Text( Hanna.Screen()->GetNationPlayerName( 1 ) ) == "Anna"; } ) );
    // Traced: Hanna holds 3 and Anna 1; after this claim Hanna holds 2 and nation 3 is no longer
    // hers. The wait reads Anna's screen, so it passes only once both the gain and the release
    // have crossed the network.
    Hanna.Screen()->ClaimNation( 2 );
    ASSERT_TRUE( FramesUntil( [&] {
        return Text( Anna.Screen()->GetNationPlayerName( 2 ) ) == "Hanna" && Text( Anna.Screen()->GetNationPlayerName( 3 ) ) != "Hanna";
    } ) );

    // The rules, clicked on the host's own window: short turns, hard
    // computer players; the client's boxes follow.
    auto Everyone = [&] { Frames(); };
    CWindow* pRules = Hanna.ScreenWindow( "HostGameWindow" );
    ASSERT_NE( pRules, nullptr );
    // Positions are looked up by the box's name in the host's window, so the clicks below follow
    // the layout instead of fixed coordinates.
    auto Box = [&]( const char* pName ) { return pRules->GetCheckBox( CString( pName ) )->GetBasePosition(); };
    Hanna.Click( pRules, Box( "RulesTurnTimerShortButton" ), Everyone );
    Hanna.Click( pRules, Box( "RulesAIDifficultyHardButton" ), Everyone );
    // The values waited for differ from the ones a fresh set-up has, timer mode 2 and difficulty 0
    // as the test of forged orders below expects, so the wait cannot pass before the clicks have
    // taken effect.
    ASSERT_TRUE( FramesUntil( [&] { return Anna.Screen()->GetTurnTimerMode() == 0 && Anna.Screen()->GetDifficulty() == 2; } ) );
    EXPECT_EQ( Hanna.Screen()->GetTurnTimerMode(), 0 );
    EXPECT_EQ( Hanna.Screen()->GetDifficulty(), 2 );
    CCheckBox* pShort = Anna.ScreenWindow( "HostGameWindow" )->GetCheckBox( CString( "RulesTurnTimerShortButton" ) );
    // The value was checked above; this checks that the client's own check box was redrawn to
    // match it.
    EXPECT_TRUE( pShort->IsChecked() );

    // A third machine joins late and catches up on everything so far.
    TLanMachine& Bert = Add( "Bert" );
    FindAndJoin( Bert );
    ASSERT_TRUE( FramesUntil( [&] { return Bert.Screen()->GetUserRows().size() == 3 && Hanna.Screen()->GetUserRows().size() == 3; } ) );
    // Bert's list must equal the host's in full, including the lines written before he came, so
    // the host has to hand the chat so far to a late joiner and not just the lines that follow.
    EXPECT_EQ( ChatOf( *Bert.Screen() ), ChatOf( *Hanna.Screen() ) );
    EXPECT_EQ( Text( Bert.Screen()->GetNationPlayerName( 1 ) ), "Anna" );
    EXPECT_EQ( Text( Bert.Screen()->GetNationPlayerName( 2 ) ), "Hanna" );
    EXPECT_EQ( Bert.Screen()->GetTurnTimerMode(), 0 );
    EXPECT_EQ( Bert.Screen()->GetDifficulty(), 2 );

    // Start waits for Bert's nation; then every machine gets the same match.
    Hanna.Screen()->OnStart();
    EXPECT_TRUE( Hanna.IsShown( Hanna.ScreenWindow( "PlayerNotSelected" ) ) );
    // The warning is dismissed before going on. The wait after Bert's claim reads the host's
    // screen, since it is the host that decides whether everyone has a nation, and the second
    // start must not run ahead of that news.
    Hanna.Screen()->OnWarningOk();
    Bert.Screen()->ClaimNation( 5 );
    ASSERT_TRUE( FramesUntil( [&] { return Text( Hanna.Screen()->GetNationPlayerName( 5 ) ) == "Bert"; } ) );
    Hanna.Screen()->OnStart();
    // pStarted is null on a machine until its match has begun, so this waits for all three and
    // makes the dereferences below valid.
    ASSERT_TRUE( FramesUntil( [&] { return Hanna.pStarted && Anna.pStarted && Bert.pStarted; } ) );
    EXPECT_EQ( PlayersOf( *Anna.pStarted ), PlayersOf( *Hanna.pStarted ) );
    EXPECT_EQ( PlayersOf( *Bert.pStarted ), PlayersOf( *Hanna.pStarted ) );
    for ( TLanMachine* pMachine : { &Hanna, &Anna, &Bert } )
    {
        EXPECT_EQ( pMachine->nStartedMode, 1 );
        EXPECT_EQ( pMachine->pStarted->GetPhaseSeconds().GetTimerMode(), 0 );
        EXPECT_EQ( pMachine->pStarted->GetDifficulty(), 2 );
    }
    // Index 2 is Hanna's last claim, not her first one of 3, so this also shows that the match was
    // built from the final choices.
    EXPECT_EQ( PlayersOf( *Hanna.pStarted )[2], Text( Hanna.pStarted->GetParticipants()[2]->GetNation()->GetName() ) + "=Hanna" );

    // Every machine leaves the set-up for its game screen; the game begins
    // when all three have arrived, each playing the nation it chose.
    const std::vector<std::string> Started = PlayersOf( *Hanna.pStarted );
    EnterGameScreens();
    ASSERT_TRUE( FramesUntil( [&] {
        return Hanna.pGameScreen->GetWaitingRoom()->AreAllPlayersHere() && Anna.pGameScreen->GetWaitingRoom()->AreAllPlayersHere() &&
               Bert.pGameScreen->GetWaitingRoom()->AreAllPlayersHere();
    } ) );
    // The final choices by nation index: Hanna moved from 3 to 2, Anna stayed on 1 and Bert took
    // 5. The same index finds the participant in the match, because participants stand in the
    // order of the map's nations.
    const std::pair<TLanMachine*, int> Chosen[] = { { &Hanna, 2 }, { &Anna, 1 }, { &Bert, 5 } };
    for ( const auto& [pMachine, nNation] : Chosen )
    {
        EXPECT_EQ( PlayersOf( *pMachine->pGameScreen->GetMatch() ), Started );
        EXPECT_EQ( pMachine->pGameScreen->GetMatch()->GetPhaseSeconds().GetTimerMode(), 0 );
        EXPECT_EQ( pMachine->pGameScreen->GetGameWorld()->GetFirstLocalNation(),
                   pMachine->pGameScreen->GetMatch()->GetParticipants()[size_t( nNation )]->GetNation() );
        // The role must carry over from the set-up to the game: Hanna's session is the host and
        // the other two are not.
        EXPECT_EQ( pMachine->pGameScreen->GetSession()->IsHost(), pMachine == &Hanna );
    }
}

TEST_F( LanGameTest, TheGamesListStandsInsideItsWindowOnALargeScreen )
{
    // The window is centred on the screen; its rows must follow it.
    TLanMachine Wide( "Wide", "LanWide", _nPort, "saves", CPoint( 1920, 1080 ) );
    // This machine is a local of the test and not in the fixture's list, so Frames() does not
    // drive it and it is destroyed at the end of the test body. The layout is read right after
    // construction, without any frame.
    ASSERT_TRUE( Wide.bDefinitions );
    auto* pWindow = dynamic_cast<CFixedWindow*>( Wide.pMenu->GetWindow( "LocalNetworkWindow" ) );
    ASSERT_NE( pWindow, nullptr );
    const CPoint Corner = pWindow->GetTopLeft();
    CShortPair Size;
    pWindow->GetHandleSize( Size );
    const auto [pBox, pText] = Wide.pMenu->GetRowWidgets( 0 );
    ASSERT_TRUE( pBox && pText );
    // Checks the top left and the bottom right corner of a widget against the window; touching an
    // edge still counts as inside. For example, with a window at x 600 that is 400 wide, a widget
    // at 600 and 400 wide passes, while one at 601 of the same width does not.
    const auto Inside = [&]( CShortPair At, CShortPair Extent, const char* pWhat ) {
        EXPECT_GE( At.GetFirst(), Corner.x ) << pWhat;
        EXPECT_GE( At.GetSecond(), Corner.y ) << pWhat;
        EXPECT_LE( At.GetFirst() + Extent.GetFirst(), Corner.x + Size.GetFirst() ) << pWhat;
        EXPECT_LE( At.GetSecond() + Extent.GetSecond(), Corner.y + Size.GetSecond() ) << pWhat;
    };
    Inside( pBox->GetPosition(), pBox->GetSize(), "the row's box" );
    Inside( pText->GetPosition(), pText->GetSize(), "the row's name" );
}

TEST_F( LanGameTest, APlayerWhoLeavesIsTakenOverAndTheGameOutlivesItsHost )
{
    // The order of the names matters: the first user hosts, and each claims the nation of its own
    // index, so machine i plays participant i. The lookups by index below rest on that.
    StartTogether( { "Hanna", "Anna", "Bert" } );
    // A fatal assertion inside StartTogether returns from that helper only, not from the test.
    // Without this line the test would go on with machines that may have no game screen.
    ASSERT_FALSE( HasFatalFailure() );
    TLanMachine& Hanna = *_Machines[0];
    // The host names the client that took part first its heir; the other
    // one leaves first.
    ASSERT_TRUE( FramesUntil( [&] {
        return _Machines[1]->Session()->IsDesignatedHost() || _Machines[2]->Session()->IsDesignatedHost();
    } ) );
    const size_t nHeir = _Machines[1]->Session()->IsDesignatedHost() ? 1 : 2;
    TLanMachine& Heir = *_Machines[nHeir];
    // Machines 1 and 2 are the two clients, so 3 minus the heir's index gives the other one: 3 - 1
    // = 2 and 3 - 2 = 1.
    TLanMachine& Leaver = *_Machines[3 - nHeir];
    // The names are copied out now because the leaver's machine is destroyed below, after which
    // the Leaver reference must not be used.
    const CString LeaversName = Leaver.Profile.GetName();
    const CString LeaversNation = Hanna.pGameScreen->GetMatch()->GetParticipants()[3 - nHeir]->GetNation()->GetName();

    // A client leaves: the host is offered the choice and a computer player
    // takes the nation over on every machine left.
    _Machines.erase( _Machines.begin() + std::ptrdiff_t( 3 - nHeir ) );
    ASSERT_TRUE( FramesUntil( [&] { return Hanna.pGameScreen->IsWindowShown( CString( "PlayerLostwindowHost" ) ); } ) );
    EXPECT_EQ( Hanna.pGameScreen->GetLostPlayersView()->GetLostPlayers(), std::vector<CString>{ LeaversName } );
    EXPECT_FALSE( Heir.pGameScreen->IsWindowShown( CString( "PlayerLostwindowHost" ) ) );
    CFixedWindow* pLost = Hanna.pGameScreen->GetWindow( CString( "PlayerLostwindowHost" ) );
    CButton* pUseAI = pLost->GetButton( CString( "UseAI" ) );
    ASSERT_NE( pUseAI, nullptr );
    Hanna.Click( pLost, pUseAI->GetPosition(), [&] { Frames(); } );
    // Looks a nation up by name in one machine's match and gives the type of its player. An
    // unknown name yields PLAYERTYPE_NONE, so a wait for a computer player fails instead of
    // passing by accident. The cast makes both returns an int, as a lambda without a written
    // return type needs.
    auto PlayerTypeOf = [&]( TLanMachine& Machine, const CString& NationName ) {
        for ( const TParticipant* pParticipant : Machine.pGameScreen->GetMatch()->GetParticipants() )
            if ( pParticipant->GetNation()->GetName() == NationName )
                return pParticipant->GetPlayer()->GetType();
        return int( PLAYERTYPE_NONE );
    };
    auto PlayerTypeOfLeaversNation = [&]( TLanMachine& Machine ) { return PlayerTypeOf( Machine, LeaversNation ); };
    // The click was made on the host only; waiting for the change on the heir's machine as well
    // shows that the decision is sent out and not just applied locally.
    ASSERT_TRUE( FramesUntil( [&] {
        return PlayerTypeOfLeaversNation( Hanna ) == PLAYERTYPE_COMPUTER && PlayerTypeOfLeaversNation( Heir ) == PLAYERTYPE_COMPUTER;
    } ) );
    EXPECT_TRUE( Hanna.pGameScreen->GetLostPlayersView()->GetLostPlayers().empty() );

    // The host leaves: the heir's machine hosts the game from then on and
    // is not told the server is lost, but that the host left; the host's
    // nation is decided on as any other that loses its player.
    const CString HostsNation = Hanna.pGameScreen->GetMatch()->GetParticipants()[0]->GetNation()->GetName();
    _Machines.erase( _Machines.begin() );
    // Taking over needs both: the session has to act as host and be connected in that role. Only
    // then can the heir be offered the choice for the nation left behind.
    ASSERT_TRUE( FramesUntil( [&] { return Heir.Session()->IsHost() && Heir.Session()->IsConnected(); } ) );
    ASSERT_TRUE( FramesUntil( [&] { return Heir.pGameScreen->IsWindowShown( CString( "PlayerLostwindowHost" ) ); } ) );
    EXPECT_FALSE( Heir.pGameScreen->IsWindowShown( CString( "ServerLost" ) ) );
    EXPECT_TRUE( Heir.pGameScreen->GetWaitingRoom()->AreAllPlayersHere() );
    // Only Hanna is listed: the client who left earlier was settled above, and must not come back
    // when the role of host moves.
    EXPECT_EQ( Heir.pGameScreen->GetLostPlayersView()->GetLostPlayers(), std::vector<CString>{ CString( "Hanna" ) } );
    CFixedWindow* pHeirsChoice = Heir.pGameScreen->GetWindow( CString( "PlayerLostwindowHost" ) );
    const std::string Told = Text( pHeirsChoice->GetTextBox( CString( "Infotext" ) )->GetText() );
    // rfind with position 0 can match at the very start only, so a result of 0 means the text
    // begins with this sentence. The player's name may stand anywhere after it.
    EXPECT_EQ( Told.rfind( "The host has left the game. This machine hosts it from now on.", 0 ), 0u ) << Told;
    EXPECT_NE( Told.find( "Hanna" ), std::string::npos ) << Told;
    Heir.Click( pHeirsChoice, pHeirsChoice->GetButton( CString( "UseAI" ) )->GetPosition(), [&] { Frames(); } );
    ASSERT_TRUE( FramesUntil( [&] { return PlayerTypeOf( Heir, HostsNation ) == PLAYERTYPE_COMPUTER; } ) );
    EXPECT_TRUE( Heir.pGameScreen->GetLostPlayersView()->GetLostPlayers().empty() );
}

TEST_F( LanGameTest, TheHostLoadsASavedGameThatReachesEveryMachineWithItsNations )
{
    const std::filesystem::path Saves = UniqueScratchPath( "lansaves" );
    std::filesystem::create_directories( Saves );
    // Only Hanna's machine is given the folder with the saved game; Anna's keeps the default. What
    // Anna shows later must therefore have come over the network and not from a file of her own.
    TLanMachine& Hanna = Add( "Hanna", Saves.string() );
    TLanMachine& Anna = Add( "Anna" );
    Host( Hanna, "Hanna's table" );
    FindAndJoin( Anna );
    ASSERT_TRUE( FramesUntil( [&] { return Hanna.Screen()->GetUserRows().size() == 2 && Anna.Screen()->GetUserRows().size() == 2; } ) );

    // A saved game of the standard scenario three years on: Anna played
    // the fifth nation, the first two nations' computer players swapped.
    std::vector<TPlayer*> Computers;
    for ( const CList<TPlayer*>::CNode* pNode = Hanna.Players.GetPlayers().GetHead(); pNode; pNode = pNode->_pNext )
        if ( pNode->_Value->GetType() == PLAYERTYPE_COMPUTER )
            Computers.push_back( pNode->_Value );
    // The records below pick computer players by nation index, so the list has to be long enough;
    // seven entries cover the indexes 0 to 6.
    ASSERT_GE( Computers.size(), 7u );
    {
        std::unique_ptr<Match> pSaved(
            CMatchDocument::LoadFile( CString( "Scenario/standard.txt" ), &matchtest::Env().Maps, &Hanna.Players ) );
        ASSERT_NE( pSaved, nullptr );
        TStandardPlayer Annas( CString( "Anna" ), CString( "Owl3D" ), TNumericId( 1 ), CString(), nullptr, PLAYERTYPE_REMOTE_HUMAN );
        std::vector<TParticipantRecord> Records;
        const std::vector<TNation*>& Nations = pSaved->GetMap()->GetNations();
        for ( size_t i = 0; i < Nations.size(); ++i )
        {
            // Traced by nation: 0 takes computer 1, 1 takes computer 0, 2 and 3 take their own
            // number, 4 takes Anna, and 5 and up take their own number again. The swap at the
            // front makes the saved set-up differ from the plain order, so a load that dropped the
            // players would be noticed.
            TPlayer* pPlayer = i == 4 ? &Annas : Computers[i == 0 ? 1 : i == 1 ? 0 : i];
            Records.emplace_back( pPlayer, Nations[i], nullptr, pSaved->GetMap(), &Hanna.Players );
        }
        pSaved->BuildParticipants( Records );
        pSaved->GetTurn() = TPalandryTime( pSaved->GetTurn().GetYear() + 3, 0 );
        // The save is written inside this block, while the match and the player made for Anna on
        // the stack both still exist.
        WriteFileInPlace( CString( ( Saves / "three years on.txt" ).string().c_str() ),
                          [&]( CWriter& Writer ) { pSaved->GetDocument().Save( Writer ); } );
    }
    std::ofstream( Saves / "broken.sav" ) << "not a game";
    // Read before any load, this is the baseline twice over: a refused load must leave it as it
    // is, and the good one must add three years to it.
    const CString ScenarioYear = Hanna.ScreenWindow( "HostGameWindow" )->GetTextBox( CString( "MapYearText" ) )->GetText();

    // Only the host is offered the load.
    auto* pAnnasLoad = dynamic_cast<CButtonStandard*>( Anna.ScreenWindow( "HostGameWindow" )->GetButton( CString( "LoadButton" ) ) );
    ASSERT_NE( pAnnasLoad, nullptr );
    EXPECT_FALSE( pAnnasLoad->GetSprite()->IsVisible() );
    // Hiding the button is not enough, so its handler is called directly: on a client it must not
    // open the load window either.
    Anna.Screen()->OnLoadButton();
    EXPECT_FALSE( Anna.IsShown( Anna.ScreenWindow( "LoadWindow" ) ) );

    // Every file of the folder is offered; one that does not read leaves
    // the window open and changes nothing.
    Hanna.Screen()->OnLoadButton();
    ASSERT_TRUE( Hanna.IsShown( Hanna.ScreenWindow( "LoadWindow" ) ) );
    // The broken file comes first and the saved game second, whatever their extensions. The same
    // row pointers are used again for the second try, which needs a refused load to leave the
    // list's items in place.
    std::vector<CGameEntryCheckboxOption*> Rows = Hanna.Screen()->GetFileList()->GetItems();
    ASSERT_EQ( Rows.size(), 2u );
    EXPECT_EQ( Text( Rows[0]->GetText() ), "broken.sav" );
    Hanna.Screen()->OnLoadGame();
    EXPECT_TRUE( Hanna.IsShown( Hanna.ScreenWindow( "LoadWindow" ) ) ) << "nothing chosen";
    Rows[0]->GetCheckBox()->Check();
    Hanna.Screen()->OnLoadGame();
    EXPECT_TRUE( Hanna.IsShown( Hanna.ScreenWindow( "LoadWindow" ) ) );
    // That nothing happens cannot be waited for as a condition. Thirty frames give a wrongly sent
    // change time to reach Anna's machine before her year is compared.
    for ( int i = 0; i < 30; ++i )
        Frames();
    EXPECT_EQ( Anna.ScreenWindow( "HostGameWindow" )->GetTextBox( CString( "MapYearText" ) )->GetText(), ScenarioYear );

    Rows[1]->GetCheckBox()->Check();
    Hanna.Screen()->OnLoadGame();
    EXPECT_FALSE( Hanna.IsShown( Hanna.ScreenWindow( "LoadWindow" ) ) );
    // The year on the screen is text, so it is turned into a number, raised by three and turned
    // back; a shown 1900 would become 1903.
    const CString SavedYear( std::to_string( std::stoi( Text( ScenarioYear ) ) + 3 ).c_str() );
    ASSERT_TRUE( FramesUntil( [&] {
        return Anna.ScreenWindow( "HostGameWindow" )->GetTextBox( CString( "MapYearText" ) )->GetText() == SavedYear &&
               Anna.Screen()->GetNationPlayerName( 4 ) == CString( "Anna" );
    } ) );
    for ( TLanMachine* pMachine : { &Hanna, &Anna } )
    {
        // The first two nations show each other's computer player, as written into the save, on
        // the host that loaded it and on the client that only heard of it.
        EXPECT_EQ( pMachine->Screen()->GetNationPlayerName( 0 ), Computers[1]->GetName() );
        EXPECT_EQ( pMachine->Screen()->GetNationPlayerName( 1 ), Computers[0]->GetName() );
        EXPECT_EQ( pMachine->Screen()->GetNationPlayerName( 4 ), CString( "Anna" ) );
    }

    // Started, every machine plays the saved game's year.
    Hanna.Screen()->ClaimNation( 2 );
    ASSERT_TRUE( FramesUntil( [&] { return Anna.Screen()->GetNationPlayerName( 2 ) == CString( "Hanna" ); } ) );
    Hanna.Screen()->OnStart();
    ASSERT_TRUE( FramesUntil( [&] { return Hanna.pStarted && Anna.pStarted; } ) );
    EXPECT_EQ( PlayersOf( *Anna.pStarted ), PlayersOf( *Hanna.pStarted ) );
    EXPECT_EQ( Anna.pStarted->GetTurn().GetYear(), Hanna.pStarted->GetTurn().GetYear() );
    // The match counts its turns' years from zero at a start year of its own; the year on the
    // screen is the sum of the two.
    EXPECT_EQ( CString( Anna.pStarted->GetTurn().GetYear() + Anna.pStarted->GetVisualStartYear() ), SavedYear );
    std::filesystem::remove_all( Saves );
}

TEST_F( LanGameTest, AClientCannotDoWhatOnlyTheHostDoesAndKickedOrBannedUsersStayOut )
{
    TLanMachine& Hanna = Add( "Hanna" );
    TLanMachine& Anna = Add( "Anna" );
    Host( Hanna, "Hanna's table" );
    FindAndJoin( Anna );
    ASSERT_TRUE( FramesUntil( [&] { return Hanna.Screen()->GetUserRows().size() == 2 && Anna.Screen()->GetUserRows().size() == 2; } ) );
    // The players of nations 0 and 4 before anything is forged, to compare with afterwards. Nation
    // 4 is the one the forged choice of a computer player aims at.
    const std::vector<std::string> Nations = { Text( Hanna.Screen()->GetNationPlayerName( 0 ) ),
                                               Text( Hanna.Screen()->GetNationPlayerName( 4 ) ) };

    // Anna's machine sends what only the host may give.
    CSession& Client = *Anna.pGameSession;
    const CString Name = Client.GetName();
    Client.PostOrder( new CChangeTimer( 0, Name ) );
    Client.PostOrder( new CAIDifficulty( Anna.Screen()->GetConfiguration(), 2, Name ) );
    Client.PostOrder( new CStartGameCommand( Anna.Screen()->GetConfiguration(), Name ) );
    Client.PostOrder( new CRemovePlayerCommand( Anna.Screen()->GetUserList(), Name, 1 ) );
    TStandardPlayer Computer( Anna.Players.GetPlayers().GetHead()->_Value->GetName() );
    Client.PostOrder( new CSelectPlayerCommand( Anna.Screen()->GetSetupUserList(), &Computer,
                                                Hanna.Screen()->GetMatch()->GetMap()->GetNations()[4]->GetNumericId(), Name ) );
    // The screen's own handlers for the host's actions are called on the client too; they must do
    // nothing there, even without a button being offered.
    Anna.Screen()->OnKickUser( 1 );
    Anna.Screen()->OnRandomPlayers();
    for ( int i = 0; i < 100; ++i )
        Frames();
    for ( TLanMachine* pMachine : { &Hanna, &Anna } )
    {
        // The forged orders asked for timer mode 0 and difficulty 2, so 2 and 0 here mean that
        // neither got through. The same holds on Anna's own machine, which must not run ahead of
        // the host.
        EXPECT_EQ( pMachine->Screen()->GetTurnTimerMode(), 2 );
        EXPECT_EQ( pMachine->Screen()->GetDifficulty(), 0 );
        EXPECT_EQ( pMachine->pStarted, nullptr );
        EXPECT_EQ( pMachine->Screen()->GetUserRows().size(), 2u );
        EXPECT_EQ( Text( pMachine->Screen()->GetNationPlayerName( 0 ) ), Nations[0] );
        EXPECT_EQ( Text( pMachine->Screen()->GetNationPlayerName( 4 ) ), Nations[1] );
    }

    // The rows: Anna takes a nation with a click on its row's figure and
    // every machine shows her there; the row Hanna holds is not Anna's to
    // take, by its figure or by a forged choice; only the host's rows offer
    // the computer players.
    Anna.Screen()->ClaimNation( 4 );
    Hanna.Screen()->ClaimNation( 0 );
    ASSERT_TRUE( FramesUntil( [&] {
        return Text( Hanna.Screen()->GetNationPlayerName( 4 ) ) == "Anna" && Text( Anna.Screen()->GetNationPlayerName( 0 ) ) == "Hanna";
    } ) );
    // The same player has a different type on each machine: Hanna is remote on Anna's, while Anna
    // is local on her own. Rows must use the type as seen from the machine that shows them.
    CAvatarSelectionOption* pHannasRow = Anna.Screen()->GetNationRows()[0];
    EXPECT_EQ( pHannasRow->GetPlayer()->GetType(), PLAYERTYPE_REMOTE_HUMAN );
    EXPECT_EQ( Anna.Screen()->GetNationRows()[4]->GetPlayer()->GetType(), PLAYERTYPE_LOCAL_HUMAN );
    pHannasRow->OnPortraitClicked();
    Client.PostOrder( new CSelectPlayerCommand( Anna.Screen()->GetSetupUserList(), Anna.Players.FindPlayer( CString( "Anna" ) ),
                                                Hanna.Screen()->GetMatch()->GetMap()->GetNations()[0]->GetNumericId(), Name ) );
    for ( CAvatarSelectionOption* pRow : Anna.Screen()->GetNationRows() )
    {
        // The click handler is called although the choice is not offered, so that the check after
        // the frames shows that the handler itself refuses to open the window.
        EXPECT_FALSE( pRow->IsPlayerChoiceOffered() );
        pRow->OnSelectNationClicked();
    }
    for ( CAvatarSelectionOption* pRow : Hanna.Screen()->GetNationRows() )
        EXPECT_TRUE( pRow->IsPlayerChoiceOffered() );
    for ( int i = 0; i < 60; ++i )
        Frames();
    EXPECT_FALSE( Anna.IsShown( Anna.Screen()->GetSelectPlayerWindow()->GetWindow() ) );
    for ( TLanMachine* pMachine : { &Hanna, &Anna } )
    {
        EXPECT_EQ( Text( pMachine->Screen()->GetNationPlayerName( 0 ) ), "Hanna" );
        EXPECT_EQ( Text( pMachine->Screen()->GetNationPlayerName( 4 ) ), "Anna" );
        EXPECT_EQ( Text( pMachine->Screen()->GetNationRows()[0]->GetPlayer()->GetName() ), "Hanna" );
    }
    // A computer player for Hanna's nation, forged, changes nothing; a click
    // on another row's figure moves Anna there, and the nation she left
    // takes that row's computer player.
    TPlayer* pThirdsComputer = Anna.Screen()->GetNationRows()[3]->GetPlayer();
    ASSERT_EQ( pThirdsComputer->GetType(), PLAYERTYPE_COMPUTER );
    Client.PostOrder( new CSelectPlayerCommand( Anna.Screen()->GetSetupUserList(), pThirdsComputer,
                                                Hanna.Screen()->GetMatch()->GetMap()->GetNations()[0]->GetNumericId(), Name ) );
    Anna.Screen()->ClaimNation( 3 );
    ASSERT_TRUE( FramesUntil( [&] {
        return Text( Hanna.Screen()->GetNationPlayerName( 3 ) ) == "Anna" && Text( Anna.Screen()->GetNationPlayerName( 3 ) ) == "Anna";
    } ) );
    for ( TLanMachine* pMachine : { &Hanna, &Anna } )
    {
        EXPECT_EQ( Text( pMachine->Screen()->GetNationPlayerName( 0 ) ), "Hanna" );
        EXPECT_EQ( pMachine->Screen()->GetNationPlayerName( 4 ), pThirdsComputer->GetName() );
    }

    // Kicked: Anna sees why, her nation goes to a computer player, the
    // chat says so, and she may come back: only a ban keeps her out.
    const int nAnna = Anna.pGameSession->GetClientId();
    Hanna.Screen()->OnKickUser( nAnna );
    ASSERT_TRUE( FramesUntil( [&] { return Anna.IsShown( Anna.ScreenWindow( "KickedWindow" ) ); } ) );
    EXPECT_EQ( Text( Anna.ScreenWindow( "KickedWindow" )->GetTextBox( CString( "KickedText" ) )->GetText() ),
               "The host has removed you from the game. You may join it again." );
    ASSERT_TRUE( FramesUntil( [&] { return Hanna.Screen()->GetUserRows().size() == 1; } ) );
    EXPECT_NE( Text( Hanna.Screen()->GetNationPlayerName( 3 ) ), "Anna" );
    // For a name that is not in the list FindPlayer gives TPlayer::Null(), so absence is tested
    // against that object and not against a null pointer.
    EXPECT_EQ( Hanna.Players.FindPlayer( CString( "Anna" ) ), TPlayer::Null() );
    EXPECT_EQ( ChatOf( *Hanna.Screen() ).back(), "Anna was removed by the host." );
    Anna.Screen()->OnBack();
    // Going back takes effect with the next frame; the screen and the session are looked at only
    // after it.
    Frames();
    EXPECT_EQ( Anna.Screen(), nullptr );
    EXPECT_EQ( Anna.pGameSession, nullptr );
    // Coming back runs the full search and join again on the same machine, so nothing left over
    // from the kick may get in the way, such as the old session or the open message window.
    FindAndJoin( Anna );
    ASSERT_TRUE( FramesUntil( [&] { return Hanna.Screen()->GetUserRows().size() == 2 && Anna.Screen()->GetUserRows().size() == 2; } ) );
    EXPECT_FALSE( Anna.IsShown( Anna.ScreenWindow( "KickedWindow" ) ) );
    EXPECT_NE( Hanna.Players.FindPlayer( CString( "Anna" ) ), TPlayer::Null() );
    EXPECT_EQ( ChatOf( *Hanna.Screen() ).back(), "Anna has joined." );
}

TEST_F( LanGameTest, ABannedUserIsRefusedWhenComingBack )
{
    TLanMachine& Hanna = Add( "Hanna" );
    TLanMachine& Anna = Add( "Anna" );
    Host( Hanna, "Hanna's table" );
    FindAndJoin( Anna );
    ASSERT_TRUE( FramesUntil( [&] { return Hanna.Screen()->GetUserRows().size() == 2; } ) );
    Hanna.Screen()->OnBanUser( Anna.pGameSession->GetClientId() );
    ASSERT_TRUE( FramesUntil( [&] { return Anna.IsShown( Anna.ScreenWindow( "KickedWindow" ) ); } ) );
    EXPECT_EQ( Text( Anna.ScreenWindow( "KickedWindow" )->GetTextBox( CString( "KickedText" ) )->GetText() ),
               "The host has banned you from this game." );
    ASSERT_TRUE( FramesUntil( [&] { return ChatOf( *Hanna.Screen() ).back() == "Anna was banned by the host."; } ) );
    Anna.Screen()->OnBack();
    Frames();
    // The steps of FindAndJoin are written out because that helper ends by requiring a set-up
    // screen, which a banned user must not get. The game is still found in the list; the refusal
    // comes only with the join.
    Anna.pMenu->OnRefresh();
    ASSERT_TRUE( FramesUntil( [&] { return !Anna.pMenu->IsSearching(); } ) );
    Anna.pMenu->SelectRow( 0 );
    Join( Anna );
    EXPECT_EQ( Anna.Screen(), nullptr );
    EXPECT_TRUE( Anna.IsShown( Anna.pMenu->GetWindow( "BannedWindow" ) ) );
    EXPECT_EQ( Anna.pGameSession, nullptr );
}

TEST_F( LanGameTest, WhenTheHostLeavesTheClientsSeeTheServerLost )
{
    TLanMachine& Hanna = Add( "Hanna" );
    TLanMachine& Anna = Add( "Anna" );
    Host( Hanna, "Hanna's table" );
    FindAndJoin( Anna );
    ASSERT_TRUE( FramesUntil( [&] { return Anna.Screen()->GetUserRows().size() == 2; } ) );
    // Unlike the game that moves to an heir once it has begun, a set-up ends when its host goes
    // back.
    Hanna.Screen()->OnBack();
    ASSERT_TRUE( FramesUntil( [&] { return Anna.IsShown( Anna.ScreenWindow( "NetworkInfoWindow" ) ); } ) );
    EXPECT_EQ( Text( Anna.Screen()->GetInfoText() ), "The host has left the game." );
    EXPECT_EQ( Hanna.Screen(), nullptr );
    EXPECT_EQ( Hanna.pGameSession, nullptr );
    // Back on the local network window, with the hint row only.
    EXPECT_TRUE( Hanna.IsShown( Hanna.pMenu->GetWindow( "LocalNetworkWindow" ) ) );
    EXPECT_EQ( Hanna.pMenu->GetRowTexts().size(), 1u );
}

TEST_F( LanGameTest, AGameWhosePortIsTakenSaysSoAndOpensNoScreen )
{
    CSessionInfo Holder( CString( "PortHolder" ), CString( "localhost" ), _nPort, CString( "Other" ), 0, 3,
                         SESSION_MODE_HOST, 1, CVersion() );
    // This session takes the port the fixture gives to the machines and holds it until the test
    // ends, so it has to be open before Hanna tries to host.
    CSession Taken( Holder );
    ASSERT_TRUE( Taken.IsConnected() );
    TLanMachine& Hanna = Add( "Hanna" );
    // The fixture's Host() is not used, because it requires a set-up screen afterwards and here
    // none may open.
    Hanna.pMenu->OnStartGame();
    EXPECT_EQ( Hanna.Screen(), nullptr );
    EXPECT_EQ( Hanna.pGameSession, nullptr );
    EXPECT_TRUE( Hanna.IsShown( Hanna.pMenu->GetWindow( "NetworkConnectionWindow" ) ) );
    EXPECT_EQ( Text( Hanna.pMenu->GetMessageText() ), "The game's port cannot be opened." );
}

TEST_F( LanGameTest, TheChatListKeepsItsNewestRowsOnly )
{
    TLanMachine& Hanna = Add( "Hanna" );
    Host( Hanna, "Alone" );
    const int nLines = CHostGameScreen::MAX_CHAT_ROWS + 5;
    for ( int i = 0; i < nLines; ++i )
    {
        Hanna.Type( "line " + std::to_string( i ) );
        Hanna.Screen()->OnSendChat();
    }
    // Waiting for the last line in the last row means that all earlier ones have arrived and the
    // surplus is already gone, so the count and the first row can be checked at once.
    ASSERT_TRUE( FramesUntil( [&] { return Hanna.Screen()->GetChatRowText( CHostGameScreen::MAX_CHAT_ROWS - 1 ) ==
                                           CString( ( "Hanna: line " + std::to_string( nLines - 1 ) ).c_str() ); } ) );
    EXPECT_EQ( Hanna.Screen()->GetChatRowCount(), CHostGameScreen::MAX_CHAT_ROWS );
    EXPECT_EQ( Text( Hanna.Screen()->GetChatRowText( 0 ) ), "Hanna: line 5" );
}

TEST_F( LanGameTest, AJoinToAHostThatNeverAdmitsGoesOnBetweenFramesAndCanBeGivenUp )
{
    TLanMachine& Anna = Add( "Anna" );
    // A host that takes the connection and never says a word.
    CNetEndpoint Silent;
    ASSERT_TRUE( Silent.Listen( 0, _nPort, 4, 0, 0 ) );
    // Takes events from the endpoint until there are none and drops them. The connection is
    // served, so it does come about, but no message is ever answered and the joiner's handshake
    // stays open.
    auto Serve = [&] {
        TNetEvent Event;
        while ( Silent.Service( Event, 0 ) )
        {
        }
    };
    // The game is described by hand and joined directly, since this host does not announce itself
    // and a search would not find it.
    CSessionInfo Game( CString( "Found" ), CString( "127.0.0.1" ), _nPort, CString( "Silent game" ),
                       AddressFromText( CString( "127.0.0.1" ) ), CMultiplayerMenu::HOSTED_GAME_TYPE, SESSION_MODE_CLIENT, 1, CVersion() );
    const auto Asked = std::chrono::steady_clock::now();
    Anna.pMenu->JoinGame( Game );
    // A join that waited for the handshake inside the call would show up here as time spent; it
    // has to return well within a second and leave the rest to the frames.
    EXPECT_LT( std::chrono::duration<double>( std::chrono::steady_clock::now() - Asked ).count(), 1.0 );
    ASSERT_TRUE( Anna.pMenu->IsJoining() );
    // The frames go on while the host keeps the joiner waiting.
    const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds( 500 );
    int nFrames = 0;
    while ( std::chrono::steady_clock::now() < End )
    {
        Serve();
        Frames();
        ++nFrames;
    }
    EXPECT_GT( nFrames, 2 );
    EXPECT_TRUE( Anna.pMenu->IsJoining() );
    EXPECT_EQ( Anna.Screen(), nullptr );
    // Refreshing the list gives the join up.
    Anna.pMenu->OnRefresh();
    // Checked without a frame in between, so giving up must happen within the refresh itself, the
    // session included.
    EXPECT_FALSE( Anna.pMenu->IsJoining() );
    EXPECT_EQ( Anna.pMenu->GetSession(), nullptr );
}
