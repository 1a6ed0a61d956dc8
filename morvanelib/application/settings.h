#ifndef MORVANE_APPLICATION_SETTINGS_H
#define MORVANE_APPLICATION_SETTINGS_H

// CSettings: the player's preferences that the engine uses (language,
// graphics, volumes and speeds), read from and written to "settings.txt"
// in the text encoding of the keyword data format. Volumes and speeds are
// percentages, 0 to 100; values out of range in the file are brought into
// range when read.

#include "application/graphicssettings.h"
#include "foundation/grammar.h"
#include "foundation/persistent.h"
#include "foundation/string.h"

// The gui block: the language texts are rendered in.
class CGuiSettings : public CPersistent
{
public:
    CGuiSettings();

    const CGrammar& GetGrammar() const { return _Grammar; }
    int GetLanguage() const { return _Grammar.GetLanguage(); }
    void SetLanguage( int nLanguage ) { _Grammar.SetLanguage( nLanguage ); }

    // language = english, german, french or swedish; nothing for another
    // language number.
    void Write( CWriter& Writer ) const override;
    // Another language word leaves the language unchanged; other keys are
    // skipped.
    void ReadToken( CParser& Parser, int nKey ) override;

private:
    CGrammar _Grammar;
};

class CSettings : public CPersistent
{
public:
    static constexpr const char* FILE_NAME = "settings.txt";

    CSettings();

    // Reads the file when it exists, then runs the hardware detection.
    void Load( const CString& FileName = FILE_NAME );
    // Writes every key to a temporary file beside the named one and puts it
    // in the file's place, so a failed write leaves the old file whole.
    // Throws CFileException when the file cannot be written.
    void Save( const CString& FileName = FILE_NAME ) const;

    CGraphicsSettings& GetGraphicsSettings() { return _Graphics; }
    const CGraphicsSettings& GetGraphicsSettings() const { return _Graphics; }
    CGuiSettings& GetGuiSettings() { return _Gui; }
    const CGuiSettings& GetGuiSettings() const { return _Gui; }
    // A copy of the gui block's grammar.
    CGrammar GetLanguage() const { return _Gui.GetGrammar(); }

    // Writes the engine's keys: gui, graphics, the volumes and speeds but
    // the master volume, then the master volume.
    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;

    // The keys' values, 0 to 100 each.
    float master_volume;
    float sound_fx_volume;
    float music_volume;
    float scroll_speed;
    float camera_rotation_speed;
    float zoom_speed;
    float mouse_speed;

protected:
    // Writes the gui and graphics blocks, then the floats, for a derived
    // class that puts its own keys first.
    void WriteEngineKeys( CWriter& Writer ) const;

private:
    CGraphicsSettings _Graphics;
    CGuiSettings _Gui;
};

// A percentage from the file: NaN and infinities give the fallback,
// everything else is held to 0 to 100.
float ClampPercent( float fValue, float fFallback );

#endif
