/*
 * Steps through a play list and holds the one installed music player, leaving playback itself to
 * the derived player. PlayNext and PlayFirst turn a list position into a full file name and hand
 * it to the virtual PlayFile. GetMusic, SetMusic and ClearMusic share a single owning pointer, so
 * a pointer from GetMusic is dead once a different player is installed or the current one is
 * cleared.
 */
#include "system/music.h"

#include <cmath>
#include <memory>

#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/parser.h"

CFileList::CFileList()
    : _nIndex( 0 )
{
}

int CFileList::NextIndex()
{
    // The step comes before the read, so with three names and a fresh index PlayNext plays entry
    // 1, then 2, then 0; a single name repeats.
    ++_nIndex;
    if ( _nIndex >= GetCount() )
        _nIndex = 0;
    return _nIndex;
}

CString CFileList::GetFileName( int nIndex ) const
{
    if ( nIndex < 0 || nIndex >= GetCount() )
    {
        MORVANE_ASSERT( false );
        return CString();
    }
    return _Directory + _Names[nIndex];
}

void CFileList::Write( CWriter& ) const
{
}

void CFileList::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_dir:
        Parser.ReadString( _Directory );
        break;
    case KW_file:
    {
        CString Name;
        if ( Parser.ReadString( Name ) )
            _Names.push_back( Name );
        break;
    }
    default:
        CPersistent::ReadToken( Parser, nKey );
        break;
    }
}

CMusic::CMusic()
    : _nState( STATE_STOPPED )
{
}

CMusic::~CMusic() = default;

void CMusic::SetPlaylist( CFileList List )
{
    _Playlist = List;
}

bool CMusic::SetVolume( float fLevel )
{
    return SetVolume( MusicLevelToVolume( fLevel ) );
}

bool CMusic::PlayNext()
{
    if ( _Playlist.IsEmpty() )
        return true;
    return PlayFile( _Playlist.GetFileName( _Playlist.NextIndex() ) );
}

bool CMusic::PlayFirst()
{
    if ( _Playlist.IsEmpty() )
        return true;
    return PlayFile( _Playlist.GetFileName( 0 ) );
}

bool CMusic::IsPlaying()
{
    return _nState == STATE_PLAYING;
}

bool CNullMusic::PlayFile( const CString& FileName )
{
    _CurrentFile = FileName;
    return false;
}

bool CNullMusic::Play()
{
    return false;
}

bool CNullMusic::Stop()
{
    return false;
}

bool CNullMusic::Pause()
{
    return false;
}

bool CNullMusic::SetVolume( int )
{
    return false;
}

int CNullMusic::GetVolume()
{
    return SILENT_VOLUME;
}

bool CNullMusic::SetBalance( int )
{
    return false;
}

int CNullMusic::GetBalance()
{
    return 0;
}

bool CNullMusic::PollEnded()
{
    return false;
}

bool CNullMusic::IsPlaying()
{
    return false;
}

int MusicLevelToVolume( float fLevel )
{
    // The negated test also sends NaN to silence. A level of 0.00390625 has the fourth root 0.25,
    // giving 2500 - 10000 = -7500.
    if ( !( fLevel > 0.0f ) )
        return CMusic::SILENT_VOLUME;
    if ( fLevel > 1.0f )
        fLevel = 1.0f;
    return static_cast<int>( std::sqrt( std::sqrt( fLevel ) ) * 10000.0f ) - 10000;
}

namespace
{

std::unique_ptr<CMusic>& AccessMusic()
{
    static std::unique_ptr<CMusic> s_pMusic;
    return s_pMusic;
}

} // namespace

CMusic* GetMusic()
{
    std::unique_ptr<CMusic>& pMusic = AccessMusic();
    if ( !pMusic )
        pMusic.reset( new CNullMusic );
    return pMusic.get();
}

void SetMusic( CMusic* pMusic )
{
    std::unique_ptr<CMusic>& pInstalled = AccessMusic();
    // Resetting to the pointer already held would delete the player and keep its dangling address.
    if ( pInstalled.get() != pMusic )
        pInstalled.reset( pMusic );
}

void ClearMusic()
{
    AccessMusic().reset();
}
