#pragma once

// Shared pieces of the network tests: the fixture that prepares sessions and
// command prototypes, a player list that records its rows, a listener that
// records notifications, and the helpers that pump sessions on loopback.

#include "foundation/blob.h"
#include "foundation/keywordids.h"
#include "foundation/memoryfile.h"
#include "foundation/session.h"
#include "foundation/writer.h"
#include "network/chatbuffer.h"
#include "network/corecommands.h"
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

// A port for this test process, away from the game's own ports, so that
// test runs side by side do not meet.
inline int TestPort( int nOffset = 0 )
{
    return 20000 + int( getpid() % 10000 ) * 4 + nOffset;
}

// Updates the sessions until the condition holds or the time is up.
inline bool PumpUntil( const std::vector<CSession*>& Sessions, const std::function<bool()>& Done, double fSeconds = 5.0 )
{
    const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>( fSeconds );
    while ( std::chrono::steady_clock::now() < End )
    {
        for ( CSession* pSession : Sessions )
            pSession->Update();
        if ( Done() )
            return true;
        std::this_thread::sleep_for( std::chrono::milliseconds( 1 ) );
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
