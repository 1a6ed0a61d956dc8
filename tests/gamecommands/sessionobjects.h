#pragma once

// What the set-up and lost-player tests share: the game's interface sounds
// on OpenAL Soft's loopback device, machines that hold the set-up session
// objects, and a command carried from one machine to another in the
// binary encoding.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gamedriver.h"

#include "clientbase/soundtable.h"
#include "gamecommands/multiplayerconfiguration.h"
#include "gamecommands/playerlosthandler.h"
#include "gamecommands/setupuserlist.h"
#include "gamecommands/sounds.h"
#include "gamemodel/player.h"
#include "gamemodel/playerprofile.h"
#include "gamemodel/playerrepository.h"
#include "platform/sound/audiodevice.h"
#include "platform/devices/openalsound.h"

namespace sessionobjects
{
// Every sound the game commands play.
constexpr EGameCommandSound COMMAND_SOUNDS[] = { SOUND_CONNECTION_LOST,      SOUND_CONNECTION_OPEN,
                                                 SOUND_DEAL_BROKEN,          SOUND_SUGGESTION_PRESENTED,
                                                 SOUND_SUGGESTION_CHANGE,    SOUND_SUGGESTION_DISMISSED,
                                                 SOUND_SUGGESTION_UPGRADE };

// The sounds the commands play, loaded from the game's files into a bank
// on the loopback device and installed as the game's bank while alive.
class TLoopbackSounds
{
public:
    TLoopbackSounds()
    {
        CAudioDevice::UseLoopback( 44100 );
        auto pBank = std::make_unique<COpenALSound>();
        EXPECT_TRUE( pBank->HasDevice() );
        for ( int nSound : COMMAND_SOUNDS )
        {
            // The table gives the file as the client loads it, with a backslash
            // between the folder and the name.
            std::string File = GetSoundFileName( nSound );
            std::replace( File.begin(), File.end(), '\\', '/' );
            EXPECT_TRUE( pBank->Load( nSound, CString( matchtest::PathOf( File.c_str() ).c_str() ), true ) ) << File;
        }
        _pBank = pBank.get();
        SetSound( pBank.release() );
    }
    ~TLoopbackSounds()
    {
        SetSound( new CNullSound );
        CAudioDevice::UseLoopback( 0 );
    }
    TLoopbackSounds( const TLoopbackSounds& ) = delete;
    TLoopbackSounds& operator=( const TLoopbackSounds& ) = delete;

    bool IsPlaying( int nSound ) { return _pBank->IsPlaying( nSound ); }
    void Stop( int nSound ) { _pBank->Stop( nSound ); }
    void StopAll()
    {
        for ( int nSound : COMMAND_SOUNDS )
            _pBank->Stop( nSound );
    }

private:
    COpenALSound* _pBank;
};

// Records what a set-up user list tells its listeners.
struct TUserListEvents : CSetupUserListListener
{
    void OnPlayerAdded( TPlayer* pPlayer ) override { Events.push_back( "added " + Name( pPlayer ) ); }
    void OnPlayerRemoved( TPlayer* pPlayer ) override
    {
        // Told while the player is still in the repository.
        Events.push_back( "removed " + Name( pPlayer ) + ( pRepository->FindPlayer( pPlayer->GetName() ) == pPlayer
                                                               ? " (still listed)"
                                                               : " (already gone)" ) );
    }
    void OnPlayerSelected( CList<TPlayer*>& Players, const TNumericId& Nation ) override
    {
        Events.push_back( "selected " + std::to_string( Nation.GetId() ) + " " +
                          ( Players.IsEmpty() ? std::string( "?" ) : Name( Players.GetHead()->_Value ) ) );
    }
    static std::string Name( const TPlayer* pPlayer )
    {
        return pPlayer == TPlayer::Null() ? std::string( "(none)" ) : std::string( pPlayer->GetName().GetCharPtr() );
    }

    TPlayerRepository* pRepository = nullptr;
    std::vector<std::string> Events;
};

// Records what a lost-player handler tells its listeners.
struct TLostEvents : CPlayerLostListener
{
    void OnHostSavedGame() override { Events.push_back( "saved" ); }
    void OnPlayerTakenOver( const CString& Name ) override { Events.push_back( "taken over " + std::string( Name.GetCharPtr() ) ); }
    void OnPlayerLost( const CString& Name ) override { Events.push_back( "lost " + std::string( Name.GetCharPtr() ) ); }
    void OnHostTakenOver( const CString& LostHost, const CString& NewHost ) override
    {
        Events.push_back( "host " + std::string( LostHost.GetCharPtr() ) + " left, " + NewHost.GetCharPtr() + " hosts" );
    }
    std::vector<std::string> Events;
};

// A person's player, with the machine's profile of that name.
inline std::unique_ptr<TStandardPlayer> Person( const char* pName, TPlayerProfile* pProfile )
{
    return std::make_unique<TStandardPlayer>( CString( pName ), CString( "Owl3D" ), TNumericId( 2 ), CString(), pProfile,
                                              PLAYERTYPE_NEW );
}

// The command in the binary encoding, read in another session as that
// machine reads it from the network; null when it does not read.
inline std::unique_ptr<COrder> Carry( const COrder& Command, const CString& SessionName,
                                      const CSymbolTable* pSymbols = nullptr )
{
    const CBlob Blob = WriteCommandToBlob( Command );
    return std::unique_ptr<COrder>( ReadCommandFromBytes( Blob.GetData(), Blob.GetSize(), SessionName, pSymbols ) );
}
}

namespace sessionobjects
{
// The CID block of an object, as the commands write it.
inline std::string IdBlock( const CRefObject& Object )
{
    return "{ id = " + std::to_string( Object.GetID().GetNumber() ) + " idtype = 0 machineid = 0 }";
}
}
