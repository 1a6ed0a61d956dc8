// Speed of the GUI engine: breaking a long text into rows, one keystroke in
// a text buffer and in an edit box, one manager update over 500 widgets,
// all on a font of fixed advance and the recording graphics device, and
// reading the game's two GUI definition files.
//
// Run with --benchmark_repetitions=N to get the median of N runs.

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "application/graphicssettings.h"
#include "graphics/graphics.h"
#include "graphicstypes/d3dfont.h"
#include "graphicstypes/spritetype.h"
#include "graphicstypes/textsprite.h"
#include "foundation/blob.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "gui/editbox.h"
#include "gui/gui.h"
#include "gui/textbuffer.h"
#include "platform/render/recordingdevice.h"
#include "system/inputdevice.h"
#include "foundation/keywordids.h"
#include "foundation/string.h"

namespace
{
class CFixedFont : public CD3DFont
{
public:
    CFixedFont() : CD3DFont( nullptr ) {}
    unsigned int GetHeight() const override { return 16; }
    int GetTextWidth( CString Text ) override { return 8 * Text.GetLength(); }
};

class CStillDevice : public CInputDevice
{
public:
    bool Update() override { return true; }
};

class CIdleWidget : public CGuiObject
{
public:
    using CGuiObject::CGuiObject;
    void Update( CInputDevice& ) override { benchmark::DoNotOptimize( IsActive() ); }
    void Show() override {}
    void Hide() override {}
};

// Words of two to nine letters with a line break now and then.
CString LongText( int nLength )
{
    std::u16string Text;
    int nWord = 0;
    while ( int( Text.size() ) < nLength )
    {
        const int nLetters = 2 + nWord % 8;
        for ( int i = 0; i < nLetters; ++i )
            Text += char16_t( u'a' + ( nWord + i ) % 26 );
        Text += ( ++nWord % 40 == 0 ) ? u'\n' : u' ';
    }
    Text.resize( size_t( nLength ) );
    return CString( Text.c_str(), nLength );
}

void BM_Wrap51000Characters( benchmark::State& State )
{
    CFixedFont Font;
    CTextBuffer Buffer( nullptr, &Font );
    Buffer.SetSize( 400, 2000 );
    const CString Text = LongText( 51000 );
    std::vector<CTextRow> Rows;
    for ( auto _ : State )
    {
        Buffer.Wrap( Text, Rows );
        benchmark::DoNotOptimize( Rows.data() );
    }
}
BENCHMARK( BM_Wrap51000Characters )->Unit( benchmark::kMicrosecond );

void BM_KeystrokeInTextBuffer( benchmark::State& State )
{
    CFixedFont Font;
    CString Clipboard;
    CTextBuffer Buffer( &Clipboard, &Font );
    Buffer.SetSize( 300, 64 );
    Buffer.SetRowCountUnlimited( false );
    const CString Start = LongText( 60 );
    Buffer.SetText( Start );
    for ( auto _ : State )
    {
        Buffer.HandleKey( CKeyEvent::Character( 'x' ) );
        Buffer.HandleKey( CKeyEvent::Character( 8 ) );
    }
    State.SetItemsProcessed( State.iterations() * 2 );
}
BENCHMARK( BM_KeystrokeInTextBuffer )->Unit( benchmark::kMicrosecond );

void BM_UpdateOver500Widgets( benchmark::State& State )
{
    CGraphicsSettings Settings;
    CGraphics Graphics( new render::CRecordingDevice( 1024, 768 ), &Settings );
    CGui Gui( &Graphics, nullptr );
    for ( int i = 0; i < 500; ++i )
        Gui.AddObject( new CIdleWidget( &Gui ) );
    CStillDevice Mouse, Keyboard;
    for ( auto _ : State )
        Gui.Update( Mouse, Keyboard, CKeyEvent() );
}
BENCHMARK( BM_UpdateOver500Widgets )->Unit( benchmark::kMicrosecond );
// Both GUI files of the game into a new manager, types resolved.
void BM_LoadGuiFiles( benchmark::State& State )
{
    CGraphicsSettings Settings;
    CGraphics Graphics( new render::CRecordingDevice( 1024, 768 ), &Settings );
    const CString First( PALANDRY_DATA_DIR "/interface/gameentryguitypes.txt" );
    const CString Second( PALANDRY_DATA_DIR "/interface/mapguitypes.txt" );
    for ( auto _ : State )
    {
        CGui Gui( &Graphics, nullptr );
        if ( !Gui.ReadFile( First ) || !Gui.ReadFile( Second ) )
            State.SkipWithError( "a GUI file did not read" );
        benchmark::DoNotOptimize( Gui.GetType( CString( "defaultTextBox" ) ) );
    }
}
BENCHMARK( BM_LoadGuiFiles )->Unit( benchmark::kMillisecond );

class CCellFont : public CFixedFont
{
public:
    void OnEnd() override {}
};

void ReadText( CPersistent& Target, const char* pText )
{
    CBlob Blob;
    Blob.Append( pText, int( std::strlen( pText ) ) );
    CParser Parser( new CTextLexer( new CMemoryFile( &Blob, false, FILE_MODE_TEXT ) ), CString( "UNNAMED_SESSION" ) );
    Target.Read( Parser );
}

// Fonts of fixed advance and the text sprites of the edit box.
CGfxType* CellFontFactory( CGraphics& Graphics, int nKeyword )
{
    switch ( nKeyword )
    {
    case KW_font: return new CCellFont;
    case KW_spriteType: return new CSpriteType;
    case KW_textSpriteType: return new CTextSpriteType( &Graphics );
    default: return nullptr;
    }
}

// A character typed into a focused edit box and deleted again, each in a
// frame of the manager: the key handling, the wrap and the text sprite's
// new text.
void BM_KeystrokeInEditBox( benchmark::State& State )
{
    CGraphics::SetTypeFactory( CellFontFactory );
    CGraphicsSettings Settings;
    CGraphics Graphics( new render::CRecordingDevice( 1024, 768 ), &Settings );
    // Pictures are read from the game's working folder.
    std::filesystem::current_path( PALANDRY_DATA_DIR );
    ReadText( Graphics, "fonts = { font = { name = \"fps\" } }\n"
                        "spriteTypes = { spriteType = { name = \"cursor\" textureFile = \"gfx/white.tga\" } }\n" );
    {
        CGui Gui( &Graphics, nullptr );
        ReadText( Gui, "guitypes = { editBoxType = { name = \"Chat\" font = \"fps\" size = { x = 400 y = 24 } "
                       "borderSize = { x = 4 y = 2 } } }" );
        CEditBox* pBox = Gui.CreateEditBox( CString( "Chat" ) );
        Gui.SetFocus( pBox );
        pBox->SetText( LongText( 30 ) );
        CStillDevice Mouse, Keyboard;
        for ( auto _ : State )
        {
            Gui.Update( Mouse, Keyboard, CKeyEvent::Character( 'x' ) );
            Gui.Update( Mouse, Keyboard, CKeyEvent::Character( 8 ) );
        }
        State.SetItemsProcessed( State.iterations() * 2 );
    }
    CGraphics::SetTypeFactory( nullptr );
}
BENCHMARK( BM_KeystrokeInEditBox )->Unit( benchmark::kMicrosecond );
} // namespace
