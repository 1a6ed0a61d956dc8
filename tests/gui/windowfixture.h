#ifndef PALANDRY_TESTS_GUI_WINDOWFIXTURE_H
#define PALANDRY_TESTS_GUI_WINDOWFIXTURE_H

// What the tests of edit boxes, windows, 3D buttons, icons and the GUI
// definition files share: graphics definitions read from a text (fonts of
// fixed advance, sprites of our own pictures), GUI types read from a text
// into a manager, a hand-advanced clock for every clock the widgets make,
// and a mouse the test moves and presses.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/keywordids.h"
#include "graphicstypes/gfxtypefactory.h"
#include "gui/gui.h"
#include "tests/gui/guifixture.h"
#include "tests/gui/guitestsupport.h"

namespace windowtest
{
// A font of the graphics definitions that measures every character 8
// pixels wide and 16 high and opens no typeface.
class CCellFont : public CFixedFont
{
public:
    void OnEnd() override {}
};

inline CGfxType* CellFontFactory( CGraphics& Graphics, int nKeyword )
{
    if ( nKeyword == KW_font )
        return new CCellFont;
    return CreateGfxType( Graphics, nKeyword );
}

// The object a graphical object hangs under: the back link leads through
// the earlier siblings to the parent, whose first child starts the row.
inline const CGraphicalObjectInterface* TreeParent( const CGraphicalObjectInterface* pObject )
{
    const CGraphicalObjectInterface* pCurrent = pObject;
    const CGraphicalObjectInterface* p = pObject->GetParent();
    while ( p && p->GetFirstChild() != pCurrent )
    {
        pCurrent = p;
        p = p->GetParent();
    }
    return p;
}

// Where a 2D object is drawn, in screen pixels from the upper left: its
// translation and those of the objects it hangs under, as drawing composes
// them.
inline CPoint ScreenPoint( const CGraphicalObjectInterface* pObject, int W = 1024, int H = 768 )
{
    float x = 0, y = 0;
    for ( const CGraphicalObjectInterface* p = pObject; p; p = TreeParent( p ) )
    {
        x += p->GetLocalMatrix().m[3][0];
        y += p->GetLocalMatrix().m[3][1];
    }
    const float h = float( pObject->GetSize().nHeight );
    return CPoint( int( x + float( W ) / 2.0f ), int( -( y - float( H ) / 2.0f + h ) ) );
}

// The graphics definitions every widget test needs: the cursor, the fps
// font and a font for texts.
const char* const BASIC_GRAPHICS = R"(
fonts = {
    font = { name = "fps" height = 16 }
    font = { name = "Text" height = 16 }
}
spriteTypes = {
    spriteType = { name = "cursor" textureFile = "gfx/white.tga" }
}
)";

class CWidgetTest : public CGuiTestBase
{
protected:
    void SetUp() override
    {
        UseHandClocks();
        CGraphics::SetTypeFactory( CellFontFactory );
        _pGraphics = MakeRecordingGraphics();
        _pGui = std::make_unique<CGui>( _pGraphics.get(), nullptr );
        ReadGraphics( BASIC_GRAPHICS );
    }
    void TearDown() override
    {
        _pGui.reset();
        _pGraphics.reset();
        CGraphics::SetTypeFactory( nullptr );
        RestoreClocks();
    }
    void ReadGraphics( const std::string& Text )
    {
        CBlob Blob;
        auto pParser = TextParser( Blob, Text );
        _pGraphics->Read( *pParser );
        ASSERT_TRUE( pParser->HasNoErrors() ) << Text;
    }
};
} // namespace windowtest

#endif
