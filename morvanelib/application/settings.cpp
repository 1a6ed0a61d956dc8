/*
 * Loads, holds and saves the player's preferences as keyword data. While a file is parsed,
 * ReadToken receives its keys, reads the percentages itself and hands the gui and graphics blocks
 * to their own objects. Load detects the hardware whether or not a file was found, and Save sends
 * the same keys back out through Write.
 */
#include "application/settings.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/file.h"
#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "foundation/writer.h"
#include "system/systemconfig.h"

namespace
{

struct TLanguageWord
{
    int nLanguage;
    int nKeyword;
};

// Used in both directions, number to word when writing and word to number when reading, so a new
// language needs just one row here.
const TLanguageWord LANGUAGE_WORDS[] = {
    { LANGUAGE_ENGLISH, KW_english },
    { LANGUAGE_GERMAN, KW_german },
    { LANGUAGE_FRENCH, KW_french },
    { LANGUAGE_SWEDISH, KW_swedish },
};

} // namespace

float ClampPercent( float fValue, float fFallback )
{
    // Tested first because std::clamp would return NaN unchanged and turn an infinity into 0 or
    // 100.
    if ( !std::isfinite( fValue ) )
        return fFallback;
    return std::clamp( fValue, 0.0f, 100.0f );
}

CGuiSettings::CGuiSettings()
{
    // English holds until a known language word is read.
    _Grammar.SetLanguage( LANGUAGE_ENGLISH );
}

void CGuiSettings::Write( CWriter& Writer ) const
{
    CPersistent::Write( Writer );
    for ( const TLanguageWord& Word : LANGUAGE_WORDS )
    {
        if ( Word.nLanguage == _Grammar.GetLanguage() )
            Writer.WriteKeyword( KW_language, Word.nKeyword );
    }
}

void CGuiSettings::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey != KW_language )
    {
        Parser.SkipValue();
        return;
    }
    // A block in place of a word is skipped whole, so that its contents are not taken for keys of
    // this block.
    if ( Parser.TakeValueBlock() )
    {
        Parser.SkipBlock();
        return;
    }
    for ( const TLanguageWord& Word : LANGUAGE_WORDS )
    {
        if ( Word.nKeyword == Parser.GetValueKind() )
            _Grammar.SetLanguage( Word.nLanguage );
    }
}

CSettings::CSettings()
    : master_volume( 100.0f ), sound_fx_volume( 100.0f ), music_volume( 100.0f ), scroll_speed( 50.0f ),
      camera_rotation_speed( 50.0f ), zoom_speed( 50.0f ), mouse_speed( 50.0f )
{
}

void CSettings::Load( const CString& FileName )
{
    if ( GetSystemConfig()->FileExists( FileName ) )
    {
        CTextLexer* pLexer = new CTextLexer( new CDiscFile( FileName, FILE_MODE_TEXT, false ) );
        CParser Parser( pLexer, "UNNAMED_SESSION" );
        Read( Parser );
    }
    // Runs after the parsing because it clears the first-run flag, which the file may just have
    // set. Without a file the constructors' defaults stand. An exception from the detection leaves
    // Load.
    _Graphics.DetectHardware();
}

void CSettings::Save( const CString& FileName ) const
{
    // Write is virtual, so a derived class's own keys are saved as well.
    WriteFileInPlace( FileName, [this]( CWriter& Writer ) { Write( Writer ); } );
}

void CSettings::Write( CWriter& Writer ) const
{
    CPersistent::Write( Writer );
    WriteEngineKeys( Writer );
}

void CSettings::WriteEngineKeys( CWriter& Writer ) const
{
    Writer.WriteObject( KW_gui, _Gui );
    Writer.WriteObject( KW_graphics, _Graphics );
    Writer.WriteFloat( KW_sound_fx_volume, sound_fx_volume );
    Writer.WriteFloat( KW_music_volume, music_volume );
    Writer.WriteFloat( KW_scroll_speed, scroll_speed );
    Writer.WriteFloat( KW_camera_rotation_speed, camera_rotation_speed );
    Writer.WriteFloat( KW_zoom_speed, zoom_speed );
    Writer.WriteFloat( KW_mouse_speed, mouse_speed );
    Writer.WriteFloat( KW_master_volume, master_volume );
}

void CSettings::ReadToken( CParser& Parser, int nKey )
{
    struct TFloatKey
    {
        int nKey;
        float* pValue;
        float fDefault;
    };
    // Built anew at each call because it holds the addresses of this object's members. The
    // defaults repeat those of the constructor and must be kept in step with them.
    const TFloatKey FloatKeys[] = {
        { KW_master_volume, &master_volume, 100.0f },
        { KW_sound_fx_volume, &sound_fx_volume, 100.0f },
        { KW_music_volume, &music_volume, 100.0f },
        { KW_scroll_speed, &scroll_speed, 50.0f },
        { KW_camera_rotation_speed, &camera_rotation_speed, 50.0f },
        { KW_zoom_speed, &zoom_speed, 50.0f },
        { KW_mouse_speed, &mouse_speed, 50.0f },
    };
    for ( const TFloatKey& Key : FloatKeys )
    {
        if ( Key.nKey == nKey )
        {
            // Starts from the current value and is stored only after a successful read, so a
            // malformed entry leaves the setting alone. A scroll_speed of 150 becomes 100, and NaN
            // becomes 50.
            float fValue = *Key.pValue;
            if ( Parser.ReadFloat( fValue ) )
                *Key.pValue = ClampPercent( fValue, Key.fDefault );
            return;
        }
    }
    switch ( nKey )
    {
    case KW_gui:
        Parser.ReadObject( _Gui );
        break;
    case KW_graphics:
        Parser.ReadObject( _Graphics );
        _Graphics.ClampValues();
        break;
    default:
        // Keys of another version of the game are passed over quietly.
        Parser.SkipValue();
        break;
    }
}
