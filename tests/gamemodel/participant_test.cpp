/*
 * Checks how participant records are read from text, written back and turned into live
 * participants. The fixture gives each of its tests a fresh small map and a repository with two
 * computer players, and ReadRecord parses text against both, so nation ids and player names
 * resolve to objects the tests can compare by pointer. A TParticipantRecord holds what was read, a
 * TParticipant is built from one record, and a TParticipantSet holds several records and builds a
 * participant from each. The mood test at the end needs no text and works on null objects.
 */
#include <gtest/gtest.h>
#include "assertionguard.h"

#include <memory>
#include <string>
#include <vector>

#include "gamemodel/avatarrepository.h"
#include "gamemodel/map.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gamemodel/playerrepository.h"
#include "playertestsupport.h"

using playertest::ReadText;
using playertest::WriteText;

namespace
{
class ParticipantTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _pMap = playertest::MakeSmallMap();
        // A fatal failure here keeps the test body from running, so the nation lookups below rely
        // on a finished map.
        ASSERT_TRUE( _pMap->IsFinished() );
        _pAustria = _pMap->GetNation( CString( "Austria" ) );
        _pEngland = _pMap->GetNation( CString( "England" ) );
        for ( const char* pName : { "Metternich", "Castlereagh" } )
        {
            TStandardPlayer* pPlayer = new TStandardPlayer( CString( pName ) );
            pPlayer->SetType( PLAYERTYPE_COMPUTER );
            _Repository.AddPlayer( pPlayer );
        }
    }

    TPlayer* Find( const char* pName ) { return _Repository.FindPlayer( CString( pName ) ); }

    // Without pErrors, any reader error fails the test on the spot. With it, the caller gets the
    // error text and judges it. The check is an EXPECT because a gtest ASSERT cannot be used in a
    // function that returns a value.
    TParticipantRecord ReadRecord( const std::string& Text, std::string* pErrors = nullptr )
    {
        TParticipantRecord Record( _pMap.get(), &_Repository );
        const std::string Errors = ReadText( Record, Text );
        if ( pErrors )
            *pErrors = Errors;
        else
            EXPECT_EQ( Errors, "" );
        return Record;
    }

    // The map is declared before the repository, so it is destroyed after it. The two nation
    // pointers below are borrowed from the map and are not deleted here.
    std::unique_ptr<TStandardMap> _pMap;
    TNation* _pAustria = nullptr;
    TNation* _pEngland = nullptr;
    TPlayerRepository _Repository;
};
}

TEST_F( ParticipantTest, TwoPlayerKeysKeepBothAndThePlayerIsTheFirst )
{
    TParticipantRecord Record = ReadRecord( "player = \"Metternich\" player = \"Castlereagh\"\n"
                                            "nationid = { numericid = 2 }\n" );
    ASSERT_EQ( Record.GetPlayers().size(), 2u );
    EXPECT_EQ( Record.GetPlayers()[ 0 ], Find( "Metternich" ) );
    EXPECT_EQ( Record.GetPlayers()[ 1 ], Find( "Castlereagh" ) );
    // The current player is the last one named, while the participant built below takes the first.
    // Swapping the two getters would put the wrong person in charge of the nation.
    EXPECT_EQ( Record.GetCurrentPlayer(), Find( "Castlereagh" ) );
    EXPECT_EQ( Record.GetNation(), _pEngland );

    TParticipant Participant( Record, false, false, false );
    EXPECT_EQ( Participant.GetPlayer(), Find( "Metternich" ) );
    EXPECT_EQ( Participant.GetNation(), _pEngland );
    EXPECT_EQ( Participant.GetMood(), CString( "4" ) );
}

TEST_F( ParticipantTest, SetWritesAndReadsBackEveryRecord )
{
    // The record is handed the address of this local avatar, so Owl is declared ahead of it and
    // outlives it.
    TStandardAvatar Owl( CString( "Owl" ), TNumericId( 10 ), false );
    TParticipantRecord First( Find( "Metternich" ), _pAustria, &Owl, _pMap.get(), &_Repository );
    First.SetReadyToResolve( true );
    First.SetAcceptDraw( true );
    // The two records carry different flags: First is set ready to resolve through its setter,
    // Second gets resolve_ready from the text. The checks after reading back make sure that
    // neither flag turns into the other.
    TParticipantRecord Second = ReadRecord( "player = \"Castlereagh\" player = \"Metternich\"\n"
                                            "nationid = { numericid = 2 } resolve_ready = yes\n" );

    const std::string Text = WriteText( TParticipantSet( { First, Second } ) );
    const size_t nCastlereagh = Text.find( "player=\"Castlereagh\"" );
    ASSERT_NE( nCastlereagh, std::string::npos ) << Text;
    // Metternich is also the player of the first record, so the search starts at Castlereagh to
    // test the order inside the second record.
    EXPECT_LT( nCastlereagh, Text.find( "player=\"Metternich\"", nCastlereagh ) ) << Text;
    EXPECT_LT( Text.find( "player=" ), Text.find( "nationid=" ) ) << Text;

    TParticipantSet Set( _pMap.get(), &_Repository );
    ASSERT_EQ( ReadText( Set, Text ), "" );
    ASSERT_EQ( Set.GetRecords().size(), 2u );
    const TParticipantRecord& A = Set.GetRecords()[ 0 ];
    EXPECT_EQ( A.GetFirstPlayer(), Find( "Metternich" ) );
    EXPECT_EQ( A.GetNation(), _pAustria );
    ASSERT_NE( A.GetAvatar(), nullptr );
    EXPECT_EQ( A.GetAvatar()->GetName(), CString( "Owl" ) );
    EXPECT_EQ( A.GetAvatar()->GetId().GetId(), 10 );
    EXPECT_TRUE( A.IsReadyToResolve() );
    EXPECT_FALSE( A.IsResolveReady() );
    EXPECT_TRUE( A.AcceptsDraw() );
    const TParticipantRecord& B = Set.GetRecords()[ 1 ];
    EXPECT_EQ( B.GetPlayers().size(), 2u );
    EXPECT_EQ( B.GetAvatar(), nullptr );
    EXPECT_TRUE( B.IsResolveReady() );

    // Gives one participant for each record, in record order. The pointers belong to the caller,
    // which is why the loop below deletes them.
    std::vector<TParticipant*> Participants = Set.BuildParticipants();
    ASSERT_EQ( Participants.size(), 2u );
    EXPECT_TRUE( Participants[ 0 ]->IsReadyToResolve() );
    EXPECT_TRUE( Participants[ 0 ]->AcceptsDraw() );
    EXPECT_TRUE( Participants[ 1 ]->IsResolveReady() );
    EXPECT_EQ( Participants[ 1 ]->GetPlayer(), Find( "Castlereagh" ) );
    for ( TParticipant* pParticipant : Participants )
        delete pParticipant;

    EXPECT_TRUE( TParticipantSet( _pMap.get(), &_Repository ).BuildParticipants().empty() );
}

TEST_F( ParticipantTest, LocalPlayerFlagTypesOnlyThePlayerNamedBeforeIt )
{
    // The flag acts at the moment it is read. Here no player has been named yet, so the record
    // remembers the flag but the later player keeps the type PLAYERTYPE_NEW.
    TParticipantRecord Early = ReadRecord( "is_local_player = yes player = \"Newcomer\"\n" );
    EXPECT_TRUE( Early.IsLocalPlayer() );
    EXPECT_EQ( Early.GetFirstPlayer()->GetType(), PLAYERTYPE_NEW );

    // With the player already named, the same flag changes its type, even with another key in
    // between.
    TParticipantRecord Late = ReadRecord( "player = \"Newcomer\" nationid = { numericid = 1 } is_local_player = yes\n" );
    EXPECT_EQ( Late.GetFirstPlayer()->GetType(), PLAYERTYPE_LOCAL_HUMAN );
}

// A name the repository does not hold gives a new player that is not added
// to the repository; the participants built from the record keep it alive
// after the record is gone.
TEST_F( ParticipantTest, UnknownPlayerNameMakesAPlayerThatOutlivesTheRecord )
{
    // Declared outside the block so that the participant is still there once Record has been
    // destroyed.
    std::unique_ptr<TParticipant> pParticipant;
    {
        TParticipantRecord Record = ReadRecord( "player = \"Newcomer\" nationid = { numericid = 1 }\n"
                                                "avatar = { name = \"Bear\" avatarid = { numericid = 1 } female = no }\n" );
        // A failed lookup gives the shared null player, not nullptr, and the count stays at the
        // two players added in SetUp.
        EXPECT_EQ( Find( "Newcomer" ), TPlayer::Null() );
        EXPECT_EQ( _Repository.GetPlayers().GetSize(), 2 );
        // The last argument marks the participant as local; the text holds no such key.
        pParticipant = std::make_unique<TParticipant>( Record, false, false, true );
    }
    TPlayer* pPlayer = pParticipant->GetPlayer();
    EXPECT_EQ( pPlayer->GetName(), CString( "Newcomer" ) );
    // The player's own avatar name and sex are those of a player made from a name alone. The
    // avatar block, with Bear and female = no, belongs to the record and does not change them.
    EXPECT_EQ( pPlayer->GetAvatarName(), CString( "Owl3D" ) );
    EXPECT_TRUE( pPlayer->IsFemale() );
    ASSERT_NE( pParticipant->GetAvatar(), nullptr );
    EXPECT_EQ( pParticipant->GetAvatar()->GetName(), CString( "Bear" ) );
    EXPECT_TRUE( pParticipant->IsLocalPlayer() );
}

TEST_F( ParticipantTest, NationIdOutsideTheMapIsAnErrorAndNamesNoNation )
{
    const char* Texts[] = {
        "player = \"Metternich\" nationid = { numericid = 3 }\n",    // the map has two nations
        "player = \"Metternich\" nationid = { numericid = 200 }\n",
        "player = \"Metternich\" nationid = { }\n",                  // no id given: 255
    };
    // Each bad id must do two things: report an error and leave the null nation in the record, so
    // later code still has an object to call.
    for ( const char* pText : Texts )
    {
        std::string Errors;
        TParticipantRecord Record = ReadRecord( pText, &Errors );
        EXPECT_NE( Errors.find( "Malformed" ), std::string::npos ) << pText;
        EXPECT_EQ( Record.GetNation(), TNation::Null() ) << pText;
    }
    // Id 0 also names the null nation but is valid input: ReadRecord is called without pErrors, so
    // an error would fail the test.
    TParticipantRecord Null = ReadRecord( "player = \"Metternich\" nationid = { numericid = 0 }\n" );
    EXPECT_EQ( Null.GetNation(), TNation::Null() );

    std::string Errors;
    // Inside a record an unknown key is an error, whereas a participant set passes over keys it
    // does not know.
    ReadRecord( "player = \"Metternich\" colour = blue\n", &Errors );
    EXPECT_NE( Errors.find( "Unexpected token: colour" ), std::string::npos ) << Errors;
}

TEST_F( ParticipantTest, RecordWithoutPlayerGivesTheNullPlayer )
{
    // A missing player is not a reader error. The list stays empty, the getters fall back to the
    // null player, and the nation is still resolved.
    TParticipantRecord Record = ReadRecord( "nationid = { numericid = 1 }\n" );
    EXPECT_TRUE( Record.GetPlayers().empty() );
    EXPECT_EQ( Record.GetFirstPlayer(), TPlayer::Null() );
    TParticipant Participant( Record, false, false, false );
    EXPECT_EQ( Participant.GetPlayer(), TPlayer::Null() );
    EXPECT_EQ( Participant.GetNation(), _pAustria );
}

// Keys other than `participant` are passed over; a block value goes whole,
// so it cannot end the set early.
TEST_F( ParticipantTest, SetPassesOverOtherKeysWithoutEndingEarly )
{
    // The note holds a complete participant for Castlereagh, so a reader that went into it would
    // not end with the single Metternich record expected here.
    TParticipantSet Set( _pMap.get(), &_Repository );
    EXPECT_EQ( ReadText( Set, "note = { participant = { player = \"Castlereagh\" } }\n"
                              "participant = { player = \"Metternich\" nationid = { numericid = 1 } }\n" ),
               "" );
    ASSERT_EQ( Set.GetRecords().size(), 1u );
    EXPECT_EQ( Set.GetRecords()[ 0 ].GetFirstPlayer(), Find( "Metternich" ) );
}

TEST( ParticipantMoodTest, MoodFollowsTheSupplyCentreChange )
{
    struct SCase
    {
        int c;
        int e;
        const char* pMood;
    };
    // A lead of three gives 41 (6, 3) and of two 42 (5, 3); a loss of two gives 43 (5, 7) and of
    // three 44 (5, 8). Size counts as well: a lead of one gives 41 at 13 but 42 at 10, and no
    // change gives 4 at 5, 43 at 2 and 44 at 1 or 0. A second number of zero keeps 4 in spite of a
    // lead of five.
    const SCase Cases[] = { { 5, 0, "4" },  { 13, 12, "41" }, { 6, 3, "41" }, { 10, 9, "42" },
                            { 5, 3, "42" }, { 1, 1, "44" },   { 5, 8, "44" }, { 2, 2, "43" },
                            { 5, 7, "43" }, { 5, 5, "4" },    { 0, 0, "44" } };
    TParticipantRecord Record( TPlayer::Null(), TNation::Null(), nullptr, nullptr, nullptr );
    TParticipant Participant( Record, false, false, false );
    // One participant goes through all the cases, so a mood may not depend on the one before: (5,
    // 5) follows a 43 and must still return to 4.
    for ( const SCase& Case : Cases )
    {
        Participant.UpdateMood( Case.c, Case.e );
        EXPECT_EQ( Participant.GetMood(), CString( Case.pMood ) ) << Case.c << ", " << Case.e;
    }
}
