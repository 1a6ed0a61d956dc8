#ifndef MORVANE_SYSTEM_MUSIC_H
#define MORVANE_SYSTEM_MUSIC_H

// CMusic: the music player. It streams one file at a time; the screens that
// own music poll it once per frame (PollEnded) and start the next track
// themselves. It can also hold a play list and step through it cyclically.
// Volumes are hundredths of a decibel: -10000 silent to 0 full. GetMusic
// hands out the installed player, a silent one by default.

#include <vector>

#include "foundation/persistent.h"
#include "foundation/string.h"

// A play list: a folder and the names of its files, read from a block with
// the keys dir and file (one per name).
class CFileList : public CPersistent
{
public:
    CFileList();

    // The current index plus one, back to 0 past the last name; stored.
    int NextIndex();
    // The folder followed directly by the name (no separator is added); an
    // index out of range asserts and gives the empty text.
    CString GetFileName( int nIndex ) const;
    bool IsEmpty() const { return _Names.empty(); }

    int GetIndex() const { return _nIndex; }
    const CString& GetDirectory() const { return _Directory; }
    int GetCount() const { return static_cast<int>( _Names.size() ); }
    void SetDirectory( const CString& Directory ) { _Directory = Directory; }
    void AddName( const CString& Name ) { _Names.push_back( Name ); }

    // Writes nothing: a list is only ever read.
    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;

private:
    std::vector<CString> _Names;
    CString _Directory;
    int _nIndex;
};

class CMusic
{
public:
    enum EState { STATE_STOPPED = 0, STATE_PLAYING = 1, STATE_PAUSED = 2 };
    static constexpr int SILENT_VOLUME = -10000;

    CMusic();
    virtual ~CMusic();
    CMusic( const CMusic& ) = delete;
    CMusic& operator=( const CMusic& ) = delete;

    // Takes a copy of the list, its folder and its index.
    virtual void SetPlaylist( CFileList List );
    // Loads the file and starts it; the name is kept as the current file
    // whatever the outcome. False when the file cannot be played.
    virtual bool PlayFile( const CString& FileName ) = 0;
    // Starts (or resumes) playback at the stored volume.
    virtual bool Play() = 0;
    virtual bool Stop() = 0;
    // Toggles between playing and paused.
    virtual bool Pause() = 0;
    virtual bool SetVolume( int nVolume ) = 0;
    // A level from the main loop (volume x master volume, 0 to 1).
    virtual bool SetVolume( float fLevel );
    virtual int GetVolume() = 0;
    virtual bool SetBalance( int nBalance ) = 0;
    virtual int GetBalance() = 0;
    // True once when the running track has reached its end; playback is
    // then stopped (the state stays playing).
    virtual bool PollEnded() = 0;
    // The list's next file; true at once for an empty list.
    virtual bool PlayNext();
    // The list's first file (the index is not changed).
    virtual bool PlayFirst();
    // True exactly while playing.
    virtual bool IsPlaying();

    // The names the screens use for the same operations.
    bool PollFinished() { return PollEnded(); }
    bool Run() { return Play(); }

    const CString& GetCurrentFile() const { return _CurrentFile; }
    EState GetState() const { return _nState; }
    const CFileList& GetPlaylist() const { return _Playlist; }

protected:
    EState _nState;
    CString _CurrentFile;
    CFileList _Playlist;
};

// Accepts every call: loads nothing, plays nothing, answers false or 0; its
// volume reads -10000.
class CNullMusic : public CMusic
{
public:
    bool PlayFile( const CString& FileName ) override;
    bool Play() override;
    bool Stop() override;
    bool Pause() override;
    bool SetVolume( int nVolume ) override;
    using CMusic::SetVolume;
    int GetVolume() override;
    bool SetBalance( int nBalance ) override;
    int GetBalance() override;
    bool PollEnded() override;
    bool IsPlaying() override;
};

// The player volume for a level: the integer part of the level's fourth
// root x 10000 - 10000 (1 gives 0, 0.0625 gives -5000, 0 gives -10000).
int MusicLevelToVolume( float fLevel );

// The installed player; a CNullMusic is made on first use.
CMusic* GetMusic();
// Installs the player (owned); the previous one is deleted when it differs.
void SetMusic( CMusic* pMusic );
// Deletes the installed player; the next GetMusic makes a silent one.
void ClearMusic();

#endif
