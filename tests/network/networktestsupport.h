#pragma once

// Shared pieces of the network tests: the fixture that prepares sessions and
// command prototypes, a player list that records its rows, a listener that
// records notifications, and the helpers that pump sessions on loopback.

#include "testports.h"
#include "foundation/blob.h"
#include "foundation/keywordids.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/session.h"
#include "foundation/writer.h"
#include "network/chatbuffer.h"
#include "network/corecommands.h"
#include "network/netendpoint.h"
#include "network/order.h"
#include "network/session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

class TNetworkFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        InitIDSessions();
        if ( !FindCommandPrototype( KW_chatmessage ) )
            RegisterCommandPrototypes();
    }
};

// The text form of a command, for reading what it writes.
inline std::string WriteCommandText( const COrder& Order )
{
    CBlob Blob;
    {
        CWriter Writer( new CMemoryFile( &Blob, true, FILE_MODE_TEXT ) );
        Writer.WriteObject( Order.GetType(), Order );
    }
    return std::string( Blob.ToText( false ).GetCharPtr() );
}

class TPlayerList : public CPlayerList
{
public:
    explicit TPlayerList( const CString& SessionName ) : CPlayerList( CID( 7, NewIDNumber( SessionName ) ), SessionName ) {}
    void AddPlayer( const CString& Name, int nNumber, int nOwnClientId ) override
    {
        _Rows[nNumber] = Name;
        if ( nNumber == nOwnClientId )
            _nOwnRow = nNumber;
    }
    void RemovePlayer( int nNumber ) override { _Rows.erase( nNumber ); }

    std::map<int, CString> _Rows;
    int _nOwnRow = -1;
};

class TRecordingListener : public CSessionListener
{
public:
    void OnNetworkNotification( int nCode ) override { _Codes.push_back( nCode ); }
    void OnApplicationMessage() override { ++_nApplicationMessages; }
    bool Heard( int nCode ) const { return std::find( _Codes.begin(), _Codes.end(), nCode ) != _Codes.end(); }

    std::vector<int> _Codes;
    int _nApplicationMessages = 0;
};

// A port of this test process's own, so that test runs side by side do not
// meet.
inline int TestPort( int nOffset = 0 )
{
    return TestPortOf( TEST_PORTS_NETWORK, nOffset );
}

// Two bare endpoints: the host listening on the loopback port and the client
// connected to it, each having seen the connection. The host's peer, or null
// when they did not meet within five seconds.
inline TPeerHandle ConnectOnLoopback( CNetEndpoint& Host, CNetEndpoint& Client, int nPort )
{
    if ( !CNetEndpoint::InitializeNetwork() || !Host.Listen( AddressFromText( "127.0.0.1" ), nPort, 2, 0, 0 ) ||
         !Client.Open( 1, 0, 0 ) || !Client.Connect( AddressFromText( "127.0.0.1" ), nPort ) )
        return nullptr;
    TPeerHandle pPeerOnHost = nullptr;
    bool bClientConnected = false;
    const auto End = std::chrono::steady_clock::now() + std::chrono::seconds( 5 );
    TNetEvent Event;
    while ( ( !pPeerOnHost || !bClientConnected ) && std::chrono::steady_clock::now() < End )
    {
        if ( Host.Service( Event, 1 ) && Event._eKind == TNetEvent::CONNECT )
            pPeerOnHost = Event._pPeer;
        if ( Client.Service( Event, 1 ) && Event._eKind == TNetEvent::CONNECT )
            bClientConnected = true;
    }
    return bClientConnected ? pPeerOnHost : nullptr;
}

// Updates the sessions until the condition holds or the time is up.
// Updates the sessions every nPaceMs until Done or the time is up (a game
// screen at rest updates its session about every 250 ms).
inline bool PumpUntil( const std::vector<CSession*>& Sessions, const std::function<bool()>& Done, double fSeconds = 5.0,
                       int nPaceMs = 1 )
{
    const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>( fSeconds );
    while ( std::chrono::steady_clock::now() < End )
    {
        for ( CSession* pSession : Sessions )
            pSession->Update();
        if ( Done() )
            return true;
        std::this_thread::sleep_for( std::chrono::milliseconds( nPaceMs ) );
    }
    return false;
}

inline CSessionInfo HostDescription( const CString& Name, int nPort )
{
    return CSessionInfo( Name, CString( "127.0.0.1" ), nPort, CString( "Test Game" ), 1, SESSION_MODE_HOST, CVersion( "test" ) );
}

inline CSessionInfo ClientDescription( const CString& Name, int nPort )
{
    return CSessionInfo( Name, CString( "127.0.0.1" ), nPort, CString( "Test Game" ), 0, SESSION_MODE_CLIENT, CVersion( "test" ) );
}

// A command that carries a number and records, on every execution, the
// number, the sender, the issuing seat and the session it executed in.
class TRecordedOrder : public COrder
{
public:
    // A keyword of the data formats that no command of the engine uses.
    static constexpr int TYPE = KW_noOfFrames;
    struct TExecution
    {
        int _nNumber;
        int _nSender;
        int _nSeat;
        std::string _Session;
        int _nPaddingSize;
    };

    explicit TRecordedOrder( int nNumber = 0, bool bHostOnly = false )
        : COrder( TYPE, false, MORVANE_HOST, 0 ), _nNumber( nNumber ), _bHostOnly( bHostOnly )
    {
    }
    void Write( CWriter& Writer ) const override
    {
        COrder::Write( Writer );
        Writer.WriteInt( KW_playernumber, _nNumber );
        Writer.WriteBool( KW_x, _bHostOnly );
        if ( _Padding.GetSize() > 0 )
            Writer.WriteBlob( KW_text, _Padding );
    }
    void ReadToken( CParser& Parser, int nKey ) override
    {
        if ( nKey == KW_playernumber )
            Parser.ReadInt( _nNumber );
        else if ( nKey == KW_x )
            Parser.ReadBool( _bHostOnly );
        else if ( nKey == KW_text )
            Parser.ReadBlob( _Padding );
        else
            COrder::ReadToken( Parser, nKey );
    }
    void Execute() override
    {
        Executions().push_back(
            { _nNumber, GetSenderId(), GetIssuingSeat(), GetSessionName().GetCharPtr(), _Padding.GetSize() } );
    }
    int GetType() const override { return TYPE; }
    COrder* Clone( const CString& SessionName ) const override
    {
        TRecordedOrder* pCopy = new TRecordedOrder( *this );
        pCopy->SetSessionName( SessionName );
        return pCopy;
    }
    bool IsValid() const override { return _nNumber >= 0; }
    bool IsHostOnly() const override { return _bHostOnly; }
    int GetNumber() const { return _nNumber; }
    // Bytes that only make the command longer.
    void Pad( int nSize )
    {
        _Padding = CBlob( nSize );
        _Padding.Append( std::string( std::size_t( nSize ), 'p' ).data(), nSize );
    }

    static std::vector<TExecution>& Executions()
    {
        static std::vector<TExecution> List;
        return List;
    }
    static void Register()
    {
        if ( !FindCommandPrototype( TYPE ) )
            RegisterCommandPrototype( new TRecordedOrder );
        Executions().clear();
    }
    // The numbers executed in the session, in order.
    static std::vector<int> NumbersIn( const std::string& Session )
    {
        std::vector<int> Numbers;
        for ( const TExecution& Execution : Executions() )
            if ( Execution._Session == Session )
                Numbers.push_back( Execution._nNumber );
        return Numbers;
    }

    int _nNumber;
    bool _bHostOnly;
    CBlob _Padding;
};
