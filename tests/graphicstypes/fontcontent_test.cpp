// The fonts of the game's graphics definitions: each is found by its name
// and drawn with an installed face of the family its typeface stands for.
#include <gtest/gtest.h>

#include "foundation/file.h"
#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "application/graphicssettings.h"
#include "graphics/graphics.h"
#include "graphicstypes/d3dfont.h"
#include "graphicstypes/gfxtypefactory.h"
#include "platform/render/recordingdevice.h"
#include "platform/text/fontresolver.h"
#include "platform/text/textfont.h"

#include <set>
#include <vector>

namespace
{

// Every font the factory makes while a file is read.
std::vector<CD3DFont*> MadeFonts;

CGfxType* RecordingFactory( CGraphics& Graphics, int nKeyword )
{
    CGfxType* pType = CreateGfxType( Graphics, nKeyword );
    if ( nKeyword == KW_font )
        MadeFonts.push_back( dynamic_cast<CD3DFont*>( pType ) );
    return pType;
}

TEST( FontContent, EveryDefinedFontResolvesToAnInstalledFaceOfItsFamily )
{
    MadeFonts.clear();
    CGraphics::SetTypeFactory( &RecordingFactory );
    CGraphicsSettings Settings;
    {
        // The graphics object keeps the device and releases it.
        CGraphics Graphics( new render::CRecordingDevice( 64, 64 ), &Settings );
        CParser Parser( new CTextLexer( new CDiscFile( CString( "interface/graphics.txt" ), FILE_MODE_TEXT, false ) ),
                        CString( "UNNAMED_SESSION" ) );
        Graphics.Read( Parser );
        ASSERT_FALSE( MadeFonts.empty() );
        std::set<std::string> Names;
        for ( CD3DFont* pFont : MadeFonts )
        {
            ASSERT_TRUE( pFont );
            const std::string Name = pFont->GetName().GetCharPtr();
            EXPECT_TRUE( Names.insert( Name ).second ) << Name << " is defined twice";
            EXPECT_EQ( Graphics.GetFont( pFont->GetName() ), pFont ) << Name;
            EXPECT_TRUE( pFont->HasFace() ) << Name;
            EXPECT_GT( pFont->GetHeight(), 0u ) << Name;
            // Not some fallback face: the family the typeface stands for.
            const std::string Face = pFont->GetFaceName().GetCharPtr();
            auto pText = platform::CTextFont::Open( Face, int( pFont->GetHeight() ) );
            ASSERT_TRUE( pText ) << Name;
            EXPECT_EQ( pText->GetFamilyName(), platform::SubstituteFontFamily( Face ) ) << Name;
        }
        // The engine's own font is among them.
        EXPECT_TRUE( Names.count( "fps" ) );
    }
    CGraphics::SetTypeFactory( nullptr );
}

} // namespace
