// The set-up user list, the multiplayer configuration and the lost-player
// handler on machines of one process: what their commands change on the
// machine that makes them and on the others, their written form, and what
// they do when their target is gone.

#include <filesystem>
#include <fstream>
#include <iterator>

#include "sessionobjects.h"

#include "assertionguard.h"
#include "filesizelimit.h"
#include "foundation/filepath.h"

using namespace sessionobjects;

namespace
{
// Two machines, each with its own session, players and profile.
class TSetupObjects : public testing::Test
{
protected:
    // The two lists differ in whose user sits at the machine: Anna at M1, Bert at M2. The same add
    // of "anna" can therefore make a local player on one machine and a remote one on the other.
    // Each recorder gets its own machine's repository before it is registered as a listener.
    void SetUp() override
    {
        gamedriver::PrepareProcess();
        _pM1 = std::make_unique<CIDSession>( CString( "M1" ) );
        _pM2 = std::make_unique<CIDSession>( CString( "M2" ) );
        _pList1 = std::make_unique<CSetupUserList>( CString( "M1" ), &_Players1, &_Anna );
        _pList2 = std::make_unique<CSetupUserList>( CString( "M2" ), &_Players2, &_Bert );
        _Events1.pRepository = &_Players1;
        _Events2.pRepository = &_Players2;
        _pList1->GetListeners().AddListener( &_Events1 );
        _pList2->GetListeners().AddListener( &_Events2 );
    }
    // The lists go before the sessions, and all four while the repositories, profiles and
    // recorders they were given still exist. A test may already have reset a list itself;
    // resetting an empty pointer again does nothing.
    void TearDown() override
    {
        _pList1.reset();
        _pList2.reset();
        _pM1.reset();
        _pM2.reset();
    }

    // Executes the command made on M1 there and, carried over, on M2.
    void OnBoth( const COrder& Command )
    {
        // A clone is executed, so the command handed in stays as it was made and can still be
        // carried to M2 afterwards.
        std::unique_ptr<COrder> pHere( Command.Clone( CString( "M1" ) ) );
        pHere->Execute();
        std::unique_ptr<COrder> pThere = Carry( Command, CString( "M2" ) );
        // Carry gives null when the command cannot be read on the other side. In a helper this
        // assertion returns from OnBoth alone: the test is marked as failed, but its next lines
        // still run.
        ASSERT_TRUE( pThere );
        pThere->Execute();
    }

    // One object notes the sounds of both machines, so it cannot tell which of them played one. A
    // test that asks about a later command first calls StopAll.
    TLoopbackSounds _Sounds;
    TPlayerProfile _Anna{ CString( "anna" ), CString( "Owl3D" ) };
    TPlayerProfile _Bert{ CString( "bert" ), CString( "Owl3D" ) };
    TPlayerRepository _Players1, _Players2;
    TUserListEvents _Events1, _Events2;
    // Declared after the profiles, repositories and recorders, whose addresses the lists keep.
    // Members are destroyed in reverse order, so keep these last.
    std::unique_ptr<CIDSession> _pM1, _pM2;
    std::unique_ptr<CSetupUserList> _pList1, _pList2;
};

TEST_F( TSetupObjects, AnAddIsTheLocalUserOnItsOwnMachineAndARemotePersonWithASoundElsewhere )
{
    auto pAnna = Person( "anna", &_Anna );
    // On the machine whose user it is: no sound, type 1, the machine's own
    // profile object.
    std::unique_ptr<COrder> pHere( CAddHumanPlayerToGameCommand( _pList1.get(), pAnna.get(), CString( "M1" ) ).Clone( CString( "M1" ) ) );
    pHere->Execute();
    ASSERT_EQ( _Players1.GetPlayers().GetSize(), 1 );
    // A name that is not found gives TPlayer::Null(), not nullptr, which is why the other lookups
    // compare with Null().
    TPlayer* pLocal = _Players1.FindPlayer( CString( "anna" ) );
    EXPECT_EQ( pLocal->GetType(), PLAYERTYPE_LOCAL_HUMAN );
    // This compares addresses: the local player must point to _Anna itself, and an equal copy of
    // the profile would fail here.
    EXPECT_EQ( pLocal->GetProfile(), &_Anna );
    EXPECT_FALSE( _Sounds.IsPlaying( SOUND_CONNECTION_OPEN ) );

    // Elsewhere: the connection sound and type 2, with the profile that
    // came over the wire (owned by the player).
    CAddHumanPlayerToGameCommand Add( _pList1.get(), pAnna.get(), CString( "M1" ) );
    // The command was made with M1's list, but once carried it acts on M2's: the new player turns
    // up in _Players2.
    std::unique_ptr<COrder> pThere = Carry( Add, CString( "M2" ) );
    ASSERT_TRUE( pThere );
    pThere->Execute();
    TPlayer* pRemote = _Players2.FindPlayer( CString( "anna" ) );
    ASSERT_NE( pRemote, TPlayer::Null() );
    EXPECT_EQ( pRemote->GetType(), PLAYERTYPE_REMOTE_HUMAN );
    EXPECT_TRUE( _Sounds.IsPlaying( SOUND_CONNECTION_OPEN ) );

    // The same name again adds nothing and tells nobody, but the sound of
    // a remote person still plays.
    _Sounds.StopAll();
    Carry( Add, CString( "M2" ) )->Execute();
    EXPECT_EQ( _Players2.GetPlayers().GetSize(), 1 );
    // The whole history of M2 is compared, so the single entry comes from the first add and a
    // second notice for the repeated name would show.
    EXPECT_EQ( _Events2.Events, std::vector<std::string>{ "added anna" } );
    EXPECT_TRUE( _Sounds.IsPlaying( SOUND_CONNECTION_OPEN ) );
}

TEST_F( TSetupObjects, APlayerBlockWithoutAProfileIsARemotePerson )
{
    // The command is written by hand so that its player block can lack a profile, having just a
    // name and an avatar. IdBlock supplies the reference by which the reader finds the list on M1.
    const std::string Text = "addhumanplayertogamecommand = { setupuserlist = " + IdBlock( *_pList1 ) +
                             " player = { name = \"carl\" AvatarName = \"Owl3D\" } }";
    std::unique_ptr<COrder> pAdd = gamedriver::ReadCommandText( Text, CString( "M1" ) );
    ASSERT_TRUE( pAdd );
    EXPECT_TRUE( pAdd->IsValid() );
    pAdd->Execute();
    TPlayer* pCarl = _Players1.FindPlayer( CString( "carl" ) );
    ASSERT_NE( pCarl, TPlayer::Null() );
    // The command runs on M1, the machine it was read for, yet carl is remote: being carried out
    // at home does not make a player local.
    EXPECT_EQ( pCarl->GetType(), PLAYERTYPE_REMOTE_HUMAN );
    EXPECT_EQ( pCarl->GetProfile(), nullptr );
}

TEST_F( TSetupObjects, ARemoveTellsFirstAndTheNationKeepsItsChosenPlayer )
{
    auto pAnna = Person( "anna", &_Anna );
    auto pBert = Person( "bert", &_Bert );
    OnBoth( CAddHumanPlayerToGameCommand( _pList1.get(), pAnna.get(), CString( "M1" ) ) );
    // After this both machines list anna and bert, with the local and remote roles swapped: bert
    // is the local user on M2.
    OnBoth( CAddHumanPlayerToGameCommand( _pList1.get(), pBert.get(), CString( "M1" ) ) );
    // The choice must come before the removal, since the checks below read the player through the
    // nation's selection after the repository has dropped him.
    OnBoth( CSelectPlayerCommand( _pList1.get(), pAnna.get(), TNumericId( 3 ), CString( "M1" ) ) );
    _Sounds.StopAll();
    OnBoth( CRemoveHumanPlayerFromGameCommand( _pList1.get(), pAnna.get(), CString( "M1" ) ) );

    EXPECT_TRUE( _Sounds.IsPlaying( SOUND_CONNECTION_LOST ) );
    // The recorded text shows the order of steps: listeners hear of the removal while the player
    // can still be found in the repository. Were the player taken out first, the note "(still
    // listed)" could not hold.
    for ( auto* pMachine : { &_Events1, &_Events2 } )
        EXPECT_EQ( pMachine->Events.back(), "removed anna (still listed)" );
    for ( auto [ pList, pPlayers ] : { std::pair{ _pList1.get(), &_Players1 }, std::pair{ _pList2.get(), &_Players2 } } )
    {
        EXPECT_EQ( pPlayers->FindPlayer( CString( "anna" ) ), TPlayer::Null() );
        // Two were added and one removed, so bert alone is left on each machine.
        EXPECT_EQ( pPlayers->GetPlayers().GetSize(), 1 );
        // The player chosen for the nation is still there to read.
        const CList<TPlayer*>* pChosen = pList->GetSelection( TNumericId( 3 ) );
        ASSERT_TRUE( pChosen );
        // The selection still points to the removed player, so a removal must not delete the
        // object. If it did, this line would read freed memory.
        EXPECT_EQ( pChosen->GetHead()->_Value->GetName(), CString( "anna" ) );
    }

    // Removing a name nobody has tells nobody.
    const size_t nEvents = _Events1.Events.size();
    OnBoth( CRemoveHumanPlayerFromGameCommand( _pList1.get(), pAnna.get(), CString( "M1" ) ) );
    EXPECT_EQ( _Events1.Events.size(), nEvents );
}

// Shows that a second choice for a nation replaces the first, that an unknown or null player still
// makes an entry for the nation, and that the order of nations does not depend on the order of
// choosing.
TEST_F( TSetupObjects, ANationHoldsOnlyItsLastChoiceAndNationsSortUnsigned )
{
    auto pAnna = Person( "anna", &_Anna );
    auto pBert = Person( "bert", &_Bert );
    OnBoth( CAddHumanPlayerToGameCommand( _pList1.get(), pAnna.get(), CString( "M1" ) ) );
    OnBoth( CAddHumanPlayerToGameCommand( _pList1.get(), pBert.get(), CString( "M1" ) ) );
    OnBoth( CSelectPlayerCommand( _pList1.get(), pAnna.get(), TNumericId( 200 ), CString( "M1" ) ) );
    OnBoth( CSelectPlayerCommand( _pList1.get(), pBert.get(), TNumericId( 200 ), CString( "M1" ) ) );
    // This person is never added to a list, so the name finds nobody in either repository and the
    // choice ends up as the null player, just like the explicit null for nation 5.
    auto pNobody = Person( "nobody", nullptr );
    OnBoth( CSelectPlayerCommand( _pList1.get(), pNobody.get(), TNumericId( 3 ), CString( "M1" ) ) );
    OnBoth( CSelectPlayerCommand( _pList1.get(), TPlayer::Null(), TNumericId( 5 ), CString( "M1" ) ) );

    for ( CSetupUserList* pList : { _pList1.get(), _pList2.get() } )
    {
        const CList<TPlayer*>* p200 = pList->GetSelection( TNumericId( 200 ) );
        ASSERT_TRUE( p200 );
        ASSERT_EQ( p200->GetSize(), 1 );
        // The held pointer is the bert of that machine's own repository, not pBert, which was
        // merely used to make the command.
        EXPECT_EQ( p200->GetHead()->_Value, pList->GetPlayerRepository()->FindPlayer( CString( "bert" ) ) );
        EXPECT_EQ( pList->GetSelection( TNumericId( 3 ) )->GetHead()->_Value, TPlayer::Null() );
        EXPECT_EQ( pList->GetSelection( TNumericId( 5 ) )->GetHead()->_Value, TPlayer::Null() );
        // Nation 200 was chosen first but comes last. Held as a signed eight-bit number it would
        // be -56 and sort before 3 and 5.
        EXPECT_EQ( pList->GetSelectedNations(), ( std::vector<int>{ 3, 5, 200 } ) );
    }
    EXPECT_EQ( _Events2.Events.back(), "selected 5 (none)" );
    // A command built without arguments has the nation 255, the largest eight-bit value; read as
    // signed it would be -1.
    EXPECT_EQ( CSelectPlayerCommand().GetNation().GetId(), 255 );
}

TEST_F( TSetupObjects, ACommandWhoseListIsGoneIsInvalidAndStillNamesIt )
{
    CExpectAssertions Expected;
    auto pAnna = Person( "anna", &_Anna );
    CAddHumanPlayerToGameCommand Add( _pList1.get(), pAnna.get(), CString( "M1" ) );
    CSelectPlayerCommand Select( _pList1.get(), pAnna.get(), TNumericId( 1 ), CString( "M1" ) );
    // Valid while the list lives, so the change to invalid below can come from nothing but the
    // list's end.
    EXPECT_TRUE( Add.IsValid() );
    _pList1.reset();
    EXPECT_FALSE( Add.IsValid() );
    EXPECT_FALSE( Select.IsValid() );
    // A log kept for late joiners holds commands of screens long closed:
    // they are written as they stand and carried out as nothing, without an
    // assertion.
    const std::string Text = gamedriver::WriteCommandText( Select );
    EXPECT_NE( Text.find( "setupuserlist" ), std::string::npos );
    EXPECT_NE( Text.find( "nation" ), std::string::npos );
    // Executed with its list already destroyed: the command has to notice this through its
    // reference and return before it touches the list.
    Add.Execute();
    EXPECT_FALSE( Expected.Saw( "false" ) );
    EXPECT_FALSE( Expected.Saw( "result" ) );

    // A reference to an object of another class resolves to nothing.
    CMultiplayerConfiguration Configuration( CString( "M2" ) );
    // The reference is looked up by the class asked for. With the same ID, the wrong class gives
    // nullptr rather than a pointer of the wrong type, and the right class gives the object
    // itself.
    const CSessionObjectRef Ref( &Configuration, CString( "M2" ) );
    EXPECT_EQ( Ref.Get<CSetupUserList>(), nullptr );
    EXPECT_EQ( Ref.Get<CMultiplayerConfiguration>(), &Configuration );
}

// ---------------------------------------------------------------------------
// The multiplayer configuration

struct TConfigurationEvents : CMultiplayerConfigurationListener
{
    void OnMatchChanged() override { Events.push_back( "match" ); }
    // Acts as the game's start would: TakeMatch empties the configuration and hands the match to
    // the new world. pConfiguration is used unchecked, so it must be set before a start command
    // can reach this listener.
    void OnStartGame() override
    {
        Events.push_back( "start" );
        // The game starts with the chosen match, which the world owns.
        pWorld = std::make_unique<CGameWorld>( pConfiguration->TakeMatch(), pConfiguration->GetSessionName(),
                                               GAME_WORLD_NETWORK );
    }
    void OnAIDifficultyChanged() override { Events.push_back( "difficulty" ); }

    // Not owned; the fixture sets it to M2's configuration before it registers the recorder.
    CMultiplayerConfiguration* pConfiguration = nullptr;
    std::unique_ptr<CGameWorld> pWorld;
    std::vector<std::string> Events;
};

// Gives each of the two machines a configuration. The recorder listens on M2 alone, so its events
// show what commands carried from M1 do there.
class TConfiguration : public TSetupObjects
{
protected:
    void SetUp() override
    {
        TSetupObjects::SetUp();
        _pConfiguration1 = std::make_unique<CMultiplayerConfiguration>( CString( "M1" ) );
        _pConfiguration2 = std::make_unique<CMultiplayerConfiguration>( CString( "M2" ) );
        _Events.pConfiguration = _pConfiguration2.get();
        _pConfiguration2->GetListeners().AddListener( &_Events );
        // A match in written form refers to these two repositories by name. Carry needs the table
        // to read such a command; without it the read is refused, as a later test shows.
        _Symbols.Add( CString( "MapRepository" ), &matchtest::Env().Maps );
        _Symbols.Add( CString( "PlayerRepository" ), &matchtest::Env().Players );
    }
    // Undoes SetUp backwards: the world and the configurations go while the sessions still stand,
    // and the base class takes those down last.
    void TearDown() override
    {
        _Events.pWorld.reset();
        _pConfiguration1.reset();
        _pConfiguration2.reset();
        TSetupObjects::TearDown();
    }

    std::unique_ptr<CMultiplayerConfiguration> _pConfiguration1, _pConfiguration2;
    TConfigurationEvents _Events;
    CSymbolTable _Symbols;
};

TEST_F( TConfiguration, TheLastChosenMatchIsHeldAsItsOwnCopyAndHandedToTheWorldAtTheStart )
{
    std::unique_ptr<Match> pFirst = matchtest::LoadStandard();
    std::unique_ptr<Match> pSecond = matchtest::LoadStandard();
    // Sets the second match apart from the first, so the texts compared at the end show which of
    // them the world received.
    pSecond->GetPhaseSeconds().SetSecondsInPhase( 17 );
    for ( Match* pMatch : { pFirst.get(), pSecond.get() } )
    {
        std::unique_ptr<COrder> pSelect =
            Carry( CSelectMatchCommand( _pConfiguration1.get(), pMatch, CString( "M1" ) ), CString( "M2" ), &_Symbols );
        ASSERT_TRUE( pSelect );
        EXPECT_TRUE( pSelect->IsValid() );
        pSelect->Execute();
        const Match* pHeld = _pConfiguration2->GetMatch();
        ASSERT_TRUE( pHeld );
        // pSelect is destroyed at the end of each pass, so the configuration may not hold the
        // command's own match: the pointer would dangle in the next pass and at the start.
        EXPECT_NE( pHeld, static_cast<CSelectMatchCommand*>( pSelect.get() )->GetMatch() );
        EXPECT_EQ( matchtest::WriteText( *pHeld ), matchtest::WriteText( *pMatch ) );
    }

    Carry( CStartGameCommand( _pConfiguration1.get(), CString( "M1" ) ), CString( "M2" ) )->Execute();
    // Both selections are announced, the second one too although a match was already held, and the
    // start comes after them.
    EXPECT_EQ( _Events.Events, ( std::vector<std::string>{ "match", "match", "start" } ) );
    ASSERT_TRUE( _Events.pWorld );
    // The listener took the match while the start command ran, so the configuration is left with
    // none.
    EXPECT_EQ( _pConfiguration2->GetMatch(), nullptr );
    EXPECT_EQ( matchtest::WriteText( *_Events.pWorld->GetMatch() ), matchtest::WriteText( *pSecond ) );
}

TEST_F( TConfiguration, DifficultyIsWrittenFirstAndKeepsItsLowEightBits )
{
    const std::string Written = gamedriver::WriteCommandText( CAIDifficulty( _pConfiguration1.get(), 1, CString( "M1" ) ) );
    EXPECT_LT( Written.find( "difficulty" ), Written.find( "multiplayerconfiguration" ) );

    std::unique_ptr<COrder> pRead = gamedriver::ReadCommandText(
        "aidifficulty = { difficulty = 258 multiplayerconfiguration = " + IdBlock( *_pConfiguration2 ) + " }", CString( "M2" ) );
    ASSERT_TRUE( pRead );
    pRead->Execute();
    // 258 is 256 + 2, so its low eight bits are 2.
    EXPECT_EQ( _pConfiguration2->GetAIDifficulty(), 2 );
    EXPECT_EQ( _Events.Events, std::vector<std::string>{ "difficulty" } );
}

TEST_F( TConfiguration, CommandsOfAConfigurationThatIsGone )
{
    CExpectAssertions Expected;
    // Both commands are made while the configuration exists; it is destroyed before they are
    // checked and written.
    CStartGameCommand Start( _pConfiguration1.get(), CString( "M1" ) );
    CAIDifficulty Difficulty( _pConfiguration1.get(), 2, CString( "M1" ) );
    _pConfiguration1.reset();
    EXPECT_FALSE( Start.IsValid() );
    const std::string StartText = gamedriver::WriteCommandText( Start );
    // The configuration is named as it stands, for a machine that has it.
    EXPECT_NE( StartText.find( "multiplayerconfiguration" ), std::string::npos );
    EXPECT_NE( gamedriver::WriteCommandText( Difficulty ).find( "difficulty" ), std::string::npos );
    EXPECT_FALSE( Expected.Saw( "false" ) );

    // A scenario read where no repositories are named is refused.
    std::unique_ptr<Match> pMatch = matchtest::LoadStandard();
    // No symbol table is passed here, unlike in the test of the chosen match, so the names of the
    // repositories cannot be resolved and Carry returns null. The second configuration is used
    // because the first is gone.
    EXPECT_EQ( Carry( CSelectMatchCommand( _pConfiguration2.get(), pMatch.get(), CString( "M2" ) ), CString( "M2" ) ), nullptr );
    EXPECT_TRUE( Expected.Saw( "pMapRepository" ) );
    // Both repositories are reported, so the first one missing does not end the check. The
    // lower-case r belongs to the text being looked for.
    EXPECT_TRUE( Expected.Saw( "pPlayerrepository" ) );
}

TEST_F( TConfiguration, SavingWritesAWholeFileOrLeavesTheOldOne )
{
    // The process ID in the name keeps test processes that run side by side out of each other's
    // folder, which matters for the count of files below.
    const std::filesystem::path Folder = std::filesystem::temp_directory_path() /
                                         ( "palandry_save_" + std::to_string( getpid() ) );
    std::filesystem::create_directories( Folder );
    const std::string Path = ( Folder / MULTIPLAYER_SAVE_FILE ).string();
    std::unique_ptr<Match> pMatch = matchtest::LoadStandard();

    ASSERT_TRUE( SaveMatchFile( *pMatch, CString( Path.c_str() ) ) );
    std::unique_ptr<Match> pRead( CMatchDocument::LoadFile( CString( Path.c_str() ), &matchtest::Env().Maps,
                                                       &matchtest::Env().Players ) );
    ASSERT_TRUE( pRead );
    EXPECT_EQ( matchtest::WriteText( *pRead ), matchtest::WriteText( *pMatch ) );
    // The save file must be the folder's sole entry: a working file left beside it would make the
    // count 2.
    EXPECT_EQ( std::distance( std::filesystem::directory_iterator( Folder ), std::filesystem::directory_iterator() ), 1 );

    // The new file cannot be written whole: the old one stays.
    pMatch->GetPhaseSeconds().SetSecondsInPhase( 99 );
    {
        // The limit object lives for this block alone, so the save fails under it and the file is
        // read again after it has gone.
        const CFileSizeLimit Full( 64 );
        EXPECT_FALSE( SaveMatchFile( *pMatch, CString( Path.c_str() ) ) );
    }
    pRead.reset( CMatchDocument::LoadFile( CString( Path.c_str() ), &matchtest::Env().Maps, &matchtest::Env().Players ) );
    // That the file still loads shows the failed save did not cut it short; the seconds then show
    // that it holds the earlier match and not the one marked with 99.
    ASSERT_TRUE( pRead );
    EXPECT_NE( pRead->GetPhaseSeconds().GetSecondsInPhase(), 99 );
    std::filesystem::remove_all( Folder );
}

// ---------------------------------------------------------------------------
// The lost-player handler

TEST_F( TSetupObjects, OnlyTypeOneIsATakeOverAndEveryOtherTypeEndsTheGame )
{
    CPlayerLostHandler Sender( CString( "M1" ) );
    CPlayerLostHandler Receiver( CString( "M2" ) );
    // Commands name their handler by ID, so what Sender's machine sends reaches Receiver because
    // the two IDs are equal.
    ASSERT_EQ( Sender.GetID(), Receiver.GetID() );
    TLostEvents Events;
    Receiver.GetListeners().AddListener( &Events );

    Carry( CPlayerLost( &Sender, CString( "anna" ), CString( "M1" ) ), CString( "M2" ) )->Execute();
    const struct
    {
        int nType;
        const char* pExpected;
    } Cases[] = { { 1, "taken over anna" }, { 0, "saved" }, { 2, "saved" }, { 255, "saved" } };
    for ( const auto& Case : Cases )
    {
        // For type 1 the last event becomes "taken over anna"; 0, 2 and 255 each add "saved". The
        // largest eight-bit value is among them to show that unknown types end the game as well.
        Carry( CPlayerLostHandled( &Sender, Case.nType, CString( "anna" ), CString( "M1" ) ), CString( "M2" ) )->Execute();
        EXPECT_EQ( Events.Events.back(), Case.pExpected ) << Case.nType;
    }
    EXPECT_EQ( Events.Events.front(), "lost anna" );

    std::unique_ptr<COrder> pWire = gamedriver::ReadCommandText( "playerlosthandled = { playerlosthandler = " + IdBlock( Receiver ) +
                                                  " playerlosttype = 258 player = \"anna\" }",
                                              CString( "M2" ) );
    ASSERT_TRUE( pWire );
    // Neither 258 nor its low eight bits, 2, is the take-over type 1, so the command reads as a
    // saved game.
    EXPECT_EQ( static_cast<CPlayerLostHandled*>( pWire.get() )->GetLostType(), PLAYER_LOST_GAME_SAVED );

    // Without listeners both commands do nothing.
    Receiver.GetListeners().RemoveListener( &Events );
    Carry( CPlayerLost( &Sender, CString( "anna" ), CString( "M1" ) ), CString( "M2" ) )->Execute();
    // pWire was read while the listener was still registered but runs after its removal, so it is
    // the listeners present at execution that count.
    pWire->Execute();
    // One event for the loss and four for the cases make five; the two commands executed after the
    // removal added none.
    EXPECT_EQ( Events.Events.size(), 5u );
}
}
