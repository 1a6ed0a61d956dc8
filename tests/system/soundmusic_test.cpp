/*
 * Checks the conversion of sound levels, the global sound bank and the stepping of a music
 * playlist. No audio is needed: null players answer the calls, and a recording subclass notes the
 * file names it is asked to play. The playlist builds each name from its directory and entry, and
 * the player moves through it and wraps at the end.
 */
#include <gtest/gtest.h>

#include "assertionguard.h"

#include <vector>

#include "system/music.h"
#include "system/sound.h"

TEST( SoundTest, LevelsBecomePercentagesAndVolumes )
{
    struct TCase { float fLevel; int nPercent; int nMusicVolume; };
    const TCase Cases[] = {
        { 1.0f, 100, 0 }, { 0.0625f, 50, -5000 }, { 0.0f, 0, -10000 }, { -1.0f, 0, -10000 }, { 4.0f, 100, 0 },
    };
    for ( const TCase& Case : Cases )
    {
        EXPECT_EQ( SoundLevelToPercent( Case.fLevel ), Case.nPercent ) << Case.fLevel;
        EXPECT_EQ( MusicLevelToVolume( Case.fLevel ), Case.nMusicVolume ) << Case.fLevel;
    }
}

TEST( SoundTest, GlobalBankIsSilentUntilOneIsSet )
{
    CSound* pDefault = GetSound();
    EXPECT_FALSE( pDefault->Load( 0, "sound\\button_pressed.wav", true ) );
    EXPECT_FALSE( pDefault->IsPlaying( 0 ) );
    pDefault->Play( 0 );
    CNullSound* pOther = new CNullSound;
    // From here the test uses only the new bank. Setting the same bank again must leave it in
    // place.
    SetSound( pOther );
    EXPECT_EQ( GetSound(), pOther );
    SetSound( pOther );
    EXPECT_EQ( GetSound(), pOther );
    SetSound( new CNullSound );
}

namespace
{

// Records what it is asked to play.
class CRecordingMusic : public CNullMusic
{
public:
    bool PlayFile( const CString& FileName ) override
    {
        Played.push_back( FileName );
        // The base still gets the call, so the player's own state follows as usual.
        return CNullMusic::PlayFile( FileName );
    }
    std::vector<CString> Played;
};

} // namespace

TEST( MusicTest, PlayNextStepsThroughTheListCyclically )
{
    CFileList List;
    List.SetDirectory( "music\\" );
    for ( const char* pName : { "a.mp3", "b.mp3", "c.mp3" } )
        List.AddName( pName );
    CRecordingMusic Music;
    EXPECT_TRUE( Music.PlayNext() );   // an empty list plays nothing
    EXPECT_TRUE( Music.Played.empty() );
    Music.SetPlaylist( List );
    // The position starts at the first name and moves on before playing, so the order is b, c, a,
    // then b again. PlayFirst goes back to a wherever the list stands.
    for ( int i = 0; i < 4; ++i )
        Music.PlayNext();
    Music.PlayFirst();
    EXPECT_EQ( Music.Played, ( std::vector<CString>{ "music\\b.mp3", "music\\c.mp3", "music\\a.mp3", "music\\b.mp3",
                                                     "music\\a.mp3" } ) );
    EXPECT_EQ( Music.GetCurrentFile(), CString( "music\\a.mp3" ) );
}

TEST( MusicTest, FileNamesJoinWithoutSeparatorAndOutOfRangeIsEmpty )
{
    CFileList List;
    List.SetDirectory( "music" );
    List.AddName( "x.mp3" );
    // The directory is joined as it stands, so whoever sets it must include the separator.
    EXPECT_EQ( List.GetFileName( 0 ), CString( "musicx.mp3" ) );
    CExpectAssertions Expected;
    // With one name in the list, 1 is just past the end. Both bad indexes give an empty name and
    // raise one assertion each.
    EXPECT_EQ( List.GetFileName( 1 ), CString() );
    EXPECT_EQ( List.GetFileName( -1 ), CString() );
    EXPECT_EQ( Expected.GetCount(), 2 );
}

TEST( MusicTest, SilentPlayerAnswersFalseAndSilence )
{
    CNullMusic Music;
    EXPECT_FALSE( Music.PlayFile( "music\\maintheme.mp3" ) );
    EXPECT_FALSE( Music.Play() );
    EXPECT_FALSE( Music.PollEnded() );
    EXPECT_FALSE( Music.IsPlaying() );
    EXPECT_EQ( Music.GetVolume(), CMusic::SILENT_VOLUME );
    ClearMusic();
    // After clearing there is still a player to call, so callers need no null check.
    EXPECT_NE( GetMusic(), nullptr );
}
