/*
 * Tests identified objects and the sessions they live in. A session has a name, a counter that
 * hands out identifier numbers and a table of the objects registered in it; a reference holds an
 * identifier and a session name and looks the object up when asked. The session must exist before
 * an object can be registered under its name. Reading an object from text is kept apart from
 * registering it, and several tests check that the tables stay right when the two disagree.
 */
#include "foundation/blob.h"
#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/lexer.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/ref.h"
#include "foundation/refobject.h"
#include "foundation/session.h"
#include "foundation/writer.h"

#include <gtest/gtest.h>
#include "assertionguard.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
    class TSessionFixture : public testing::Test
    {
    protected:
        void SetUp() override { InitIDSessions(); }
    };

    // Reads a text of the keyword data format into an object.
    void ReadText( const char* pText, CPersistent& Object, const CString& SessionName )
    {
        CBlob Blob;
        Blob.Append( reinterpret_cast<const uint8_t*>( pText ), static_cast<int>( std::strlen( pText ) ) );
        CParser Parser( new CTextLexer( new CMemoryFile( &Blob, false, FILE_MODE_TEXT ) ), SessionName );
        Object.Read( Parser );
        EXPECT_TRUE( Parser.HasNoErrors() ) << Parser.GetErrorText().GetCharPtr();
    }

    // The writer is destroyed at the end of the inner block, so the blob is complete before it is
    // turned into a string.
    std::string WriteText( const CPersistent& Object )
    {
        CBlob Blob;
        {
            CWriter Writer( new CMemoryFile( &Blob, true, FILE_MODE_TEXT ) );
            Object.Write( Writer );
        }
        return std::string( Blob.ToText( false ).GetCharPtr() );
    }
}

TEST_F( TSessionFixture, NumbersAreDrawnPerSessionInCreationOrder )
{
    CExpectAssertions Provoked;
    CIDSession A( "A" ), B( "B" );
    EXPECT_EQ( NewIDNumber( "A" ), 1u );
    EXPECT_EQ( NewIDNumber( "A" ), 2u );
    EXPECT_EQ( NewIDNumber( "B" ), 1u );
    EXPECT_EQ( GetIDNumber( "A" ), 2u );
    // Sets the number last handed out, not the next one, so the following draw gives 41.
    SetIDNumber( "B", 40 );
    EXPECT_EQ( NewIDNumber( "B" ), 41u );

    // Without a session of that name the call asserts and returns 0, a number that a fresh counter
    // does not give out, since it starts at 1.
    EXPECT_EQ( NewIDNumber( "nobody" ), 0u );
    EXPECT_TRUE( Provoked.Saw( "pSession" ) );
}

TEST_F( TSessionFixture, CountersNeverHandOutAWellKnownNumber )
{
    CIDSession A( "A" );
    std::vector<std::uint32_t> Numbers;
    for ( int i = 0; i < 40; ++i )
        Numbers.push_back( NewIDNumber( "A" ) );
    // Index i holds draw i + 1. The numbers below the range run up to index
    // FIRST_WELL_KNOWN_ID_NUMBER - 2, and the very next draw jumps past the last well-known
    // number.
    EXPECT_EQ( Numbers[ FIRST_WELL_KNOWN_ID_NUMBER - 2 ], FIRST_WELL_KNOWN_ID_NUMBER - 1 );
    EXPECT_EQ( Numbers[ FIRST_WELL_KNOWN_ID_NUMBER - 1 ], LAST_WELL_KNOWN_ID_NUMBER + 1 );
    for ( std::uint32_t nNumber : Numbers )
        EXPECT_FALSE( IsWellKnownIDNumber( nNumber ) ) << nNumber;
    // Set just below the range, the counter still steps over it.
    SetIDNumber( "A", FIRST_WELL_KNOWN_ID_NUMBER - 1 );
    EXPECT_EQ( NewIDNumber( "A" ), LAST_WELL_KNOWN_ID_NUMBER + 1 );
}

TEST_F( TSessionFixture, SessionListByName )
{
    CExpectAssertions Provoked;
    EXPECT_EQ( GetSession( "S" ), nullptr );
    {
        CIDSession First( "S" );
        EXPECT_EQ( GetSession( "S" ), &First );
        EXPECT_EQ( GetSession( "s" ), nullptr );

        // A second session of the same name is allowed but asserts, and lookups go on finding the
        // older one.
        auto pSecond = std::make_unique<CIDSession>( "S" );
        EXPECT_EQ( GetSession( "S" ), &First );
        pSecond.reset();   // removes the last entry of the name: First stays
        EXPECT_EQ( GetSession( "S" ), &First );
    }
    EXPECT_EQ( GetSession( "S" ), nullptr );
    EXPECT_EQ( GetObjectTable( "S" ), nullptr );
    EXPECT_TRUE( Provoked.Saw( "pTempSession == NULL" ) );
}

TEST_F( TSessionFixture, ObjectsAreFoundInTheirOwnSessionOnly )
{
    CIDSession A( "A" ), B( "B" );
    // With two arguments these are type and number, and the machine is 0. That is why CID( 7, 3, 5
    // ) below is a different identifier.
    CRefObject Object( CID( 3, 5 ), "A" );
    EXPECT_TRUE( Object.IsRegistered() );
    EXPECT_EQ( Object.GetSessionName(), CString( "A" ) );
    EXPECT_EQ( FindObjectByID( CID( 3, 5 ), "A" ), &Object );
    EXPECT_EQ( FindObjectByID( CID( 3, 5 ), "B" ), nullptr );
    EXPECT_EQ( FindObjectByID( CID( 3, 5 ), "C" ), nullptr );
    EXPECT_EQ( FindObjectByID( CID( 7, 3, 5 ), "A" ), nullptr );   // other machine

    EXPECT_TRUE( Object.Unregister() );
    EXPECT_EQ( FindObjectByID( CID( 3, 5 ), "A" ), nullptr );
    // Unregistering also marks the object itself: the type becomes ID_TYPE_DELETED while the
    // number 5 is kept.
    EXPECT_EQ( Object.GetID(), CID( 0, ID_TYPE_DELETED, 5 ) );
    EXPECT_EQ( GetObjectTable( "A" )->GetCount(), 0 );
}

TEST_F( TSessionFixture, TableEntriesBelongToTheirObject )
{
    CIDSession A( "A" );
    // Hashes 5 + 1 x 65536 and (5 + 8191) + 1 x 65536 share a bucket.
    CRefObject First( CID( 1, 5 ), "A" );
    CRefObject Second( CID( 1, 5 + 8191 ), "A" );
    // The hashes are 65541 and 73732, and both leave 13 when divided by 8191. The lookup therefore
    // has to compare the whole identifier within a bucket.
    EXPECT_EQ( FindObjectByID( CID( 1, 5 ), "A" ), &First );
    EXPECT_EQ( FindObjectByID( CID( 1, 5 + 8191 ), "A" ), &Second );

    {
        // A second object under the same identifier is found first while
        // it lives; destroying it leaves the first one's entry in place.
        CRefObject Twin( CID( 1, 5 ), "A" );
        EXPECT_EQ( FindObjectByID( CID( 1, 5 ), "A" ), &Twin );
    }
    EXPECT_EQ( FindObjectByID( CID( 1, 5 ), "A" ), &First );

    // A copy is registered nowhere, so destroying it leaves the original.
    {
        CRefObject Copy( First );
        EXPECT_FALSE( Copy.IsRegistered() );
    }
    EXPECT_EQ( FindObjectByID( CID( 1, 5 ), "A" ), &First );
    // First and Second remain. Twin took out its own entry, and the copy had none to take out.
    EXPECT_EQ( GetObjectTable( "A" )->GetCount(), 2 );
}

TEST_F( TSessionFixture, SetIdMovesTheObjectAndForeignNumbersRaiseTheCounter )
{
    CExpectAssertions Provoked;
    CIDSession A( "A" ), B( "B" );
    CRefObject Object;
    EXPECT_FALSE( Object.IsRegistered() );
    // Setting an identifier on an unregistered object enters it in the table of the named session.
    EXPECT_TRUE( Object.SetID( CID( 2, NewIDNumber( "A" ) ), "A" ) );
    EXPECT_EQ( FindObjectByID( CID( 2, 1 ), "A" ), &Object );

    // The object leaves the table of A and enters that of B. Its identifier names machine 9, so
    // the counter of B is raised to 30 to keep later draws from repeating that number.
    EXPECT_TRUE( Object.SetID( CID( 9, 2, 30 ), "B" ) );
    EXPECT_EQ( FindObjectByID( CID( 2, 1 ), "A" ), nullptr );
    EXPECT_EQ( FindObjectByID( CID( 9, 2, 30 ), "B" ), &Object );
    EXPECT_EQ( GetIDNumber( "B" ), 30u );
    // The numbers of the well-known identifiers are passed over.
    EXPECT_EQ( NewIDNumber( "B" ), LAST_WELL_KNOWN_ID_NUMBER + 1 );

    // A local identifier never moves the counter.
    CRefObject Local( CID( 2, 100 ), "A" );
    // The 1 comes from the single draw made for Object above; number 100 with machine 0 did not
    // raise it.
    EXPECT_EQ( GetIDNumber( "A" ), 1u );

    // There is no such session, so the object stays unregistered and Unregister has nothing to
    // remove.
    CRefObject Lost( CID( 2, 1 ), "nowhere" );
    EXPECT_FALSE( Lost.Unregister() );
    EXPECT_TRUE( Provoked.Saw( "pSession" ) );
}

TEST_F( TSessionFixture, ReadingLeavesTheTableEntryWhereItWas )
{
    CIDSession A( "A" ), B( "B" );
    {
        // A registered object reads another identifier and session name:
        // its table entry still goes when it goes.
        CRefObject Object( CID( 3, 5 ), "A" );
        ReadText( "id = { id = 9 idtype = 4 machineid = 0 }", Object, "B" );
        EXPECT_EQ( Object.GetID(), CID( 4, 9 ) );
        EXPECT_EQ( Object.GetSessionName(), CString( "B" ) );
    }
    // The object now names another identifier and session, so its entry can be removed only by
    // going back to where it was registered, not by looking up its current values.
    EXPECT_EQ( GetObjectTable( "A" )->GetCount(), 0 );
    EXPECT_EQ( FindObjectByID( CID( 3, 5 ), "A" ), nullptr );
    EXPECT_EQ( FindObjectByID( CID( 4, 9 ), "B" ), nullptr );
}

TEST_F( TSessionFixture, ASessionTakesOutItsOwnEntry )
{
    CExpectAssertions Provoked;
    // Two sessions of one name: the older one goes first.
    auto pOld = std::make_unique<CIDSession>( "Game" );
    CIDSession New( "Game" );
    // The older session must take out itself. Removing by name could hit the newer one, and the
    // objects below would then find no session.
    pOld.reset();
    EXPECT_EQ( GetSession( "Game" ), &New );
    CRefObject Object( CID( 1, NewIDNumber( "Game" ) ), "Game" );
    // Number 1 shows that the draw came from the fresh counter of New.
    EXPECT_EQ( FindObjectByID( CID( 1, 1 ), "Game" ), &Object );
    EXPECT_TRUE( Provoked.Saw( "pTempSession == NULL" ) );
}

TEST_F( TSessionFixture, ReferencesResolveOnceTheObjectExists )
{
    CIDSession A( "A" );
    // A reference may be made before its object exists. It keeps identifier and session name, and
    // Get yields null until an object is registered under them.
    CRef Ref( CID( 4, 8 ), "A" );
    EXPECT_EQ( Ref.Get(), nullptr );
    {
        CRefObject Object( CID( 4, 8 ), "A" );
        EXPECT_EQ( Ref.Get(), &Object );
        CRef FromObject( &Object );
        EXPECT_EQ( FromObject, Ref );
        CRef Copy( FromObject );
        EXPECT_EQ( Copy.Get(), &Object );
    }
    // The object is gone: the reference does not hand out a stale pointer.
    EXPECT_EQ( Ref.Get(), nullptr );

    const CRef Empty;
    EXPECT_EQ( Empty.GetID(), NOID );
    EXPECT_TRUE( Empty.GetSessionName().IsEmpty() );
}

TEST_F( TSessionFixture, IdentifierBlockRoundTrip )
{
    CIDSession A( "A" );
    // The machine number 70000 does not fit into 16 bits, so a narrower field anywhere on the way
    // would change it.
    CRefObject Written( CID( 70000, 3, 12 ), "A" );
    const std::string Text = WriteText( Written );
    // Blanks and line ends are dropped so that the comparison checks keys, order and values, but
    // not the layout.
    std::string Compact;
    for ( char c : Text )
        if ( c != ' ' && c != '\r' && c != '\n' )
            Compact.push_back( c );
    EXPECT_EQ( Compact, "id={id=12idtype=3machineid=70000}" );
    // The block is followed by an empty line.
    EXPECT_EQ( Text.substr( Text.size() - 2 ), "\n\n" );

    CRefObject Read;
    ReadText( Text.c_str(), Read, "A" );
    EXPECT_EQ( Read.GetID(), CID( 70000, 3, 12 ) );
    EXPECT_EQ( Read.GetSessionName(), CString( "A" ) );
    EXPECT_FALSE( Read.IsRegistered() );   // reading registers nothing
    // The object read from the text has the same identifier as Written, yet the lookup still finds
    // Written because reading adds no table entry.
    EXPECT_EQ( FindObjectByID( Read.GetID(), "A" ), &Written );

    // The keys may come in any order.
    CRefObject Shuffled;
    ReadText( "id = { machineid = 70000 idtype = 3 id = 12 }", Shuffled, "A" );
    EXPECT_EQ( Shuffled.GetID(), CID( 70000, 3, 12 ) );
}

namespace
{
    // Reads its id entry as a reference to an object elsewhere, not as an identifier of its own.
    class TRefHolder : public CPersistent
    {
    public:
        void ReadToken( CParser& Parser, int nKey ) override
        {
            if ( nKey == KW_id )
                Parser.ReadRef( _Ref );
            else
                CPersistent::ReadToken( Parser, nKey );
        }
        CRef _Ref;
    };
}

TEST_F( TSessionFixture, ReadReferenceResolvesInTheParsersSession )
{
    CIDSession A( "A" );
    TRefHolder Holder;
    ReadText( "id = { id = 8 idtype = 4 machineid = 0 }", Holder, "A" );
    EXPECT_EQ( Holder._Ref.GetID(), CID( 4, 8 ) );
    // The text holds no session name, so the reference takes the one given to the parser.
    EXPECT_EQ( Holder._Ref.GetSessionName(), CString( "A" ) );
    EXPECT_EQ( Holder._Ref.Get(), nullptr );

    CRefObject Object( CID( 4, 8 ), "A" );
    // The same reference that gave null above now finds the object, so an earlier miss must not be
    // remembered.
    EXPECT_EQ( Holder._Ref.Get(), &Object );
}
