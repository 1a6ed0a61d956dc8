// Graphics types read with loading on first use: each is loaded when it is
// first looked up, a broken one is reported then, and types never asked for
// cost nothing.

#include <gtest/gtest.h>

#include "application/graphicssettings.h"
#include "assertionguard.h"
#include "foundation/blob.h"
#include "foundation/memoryfile.h"
#include "foundation/textlexer.h"
#include "platform/render/recordingdevice.h"
#include "tests/graphics/graphicsfixture.h"

namespace firstuse
{

// Parses the text from memory through the graphics object. The blob is declared before the parser,
// so it is destroyed after it and the file built on its address stays valid for the whole read. A
// picture that cannot be loaded is no parse error: it shows up as an assertion, which the callers
// watch for themselves.
void Read( CGraphics& Graphics, const std::string& Text )
{
    CBlob Blob;
    Blob.Append( Text.data(), int( Text.size() ) );
    CParser Parser( new CTextLexer( new CMemoryFile( &Blob, false, FILE_MODE_TEXT ) ), CString( "UNNAMED_SESSION" ) );
    Graphics.Read( Parser );
    EXPECT_TRUE( Parser.HasNoErrors() ) << Parser.GetErrorText();
}

// Three sprite types and two object types, five in all. SetUp writes every picture named here
// except missing.png, so "Broken" parses well and fails only when it is loaded.
const char* const DEFINITIONS = "spriteTypes = {\n"
                                "    spriteType = { name = \"Used\" textureFile = \"used.png\" }\n"
                                "    spriteType = { name = \"Unused\" textureFile = \"unused.png\" }\n"
                                "    spriteType = { name = \"Broken\" textureFile = \"missing.png\" }\n"
                                "}\n"
                                "objectTypes = {\n"
                                "    meshType = { name = \"Box\" textureFile = \"box.png\" }\n"
                                "    meshType = { name = \"OtherBox\" textureFile = \"otherbox.png\" }\n"
                                "}\n";

struct GraphicsFirstUseTest : ::testing::Test
{
    void SetUp() override
    {
        CGraphics::SetTypeFactory( testtypes::Factory );
        // The size 4 x 2 comes back later as the image size of "Used".
        for ( const char* pName : { "used.png", "unused.png", "box.png", "otherbox.png" } )
            CDataFolder::WritePicture( pName, 4, 2, 0xFF00FF00 );
        Settings.SetSize( CPoint( 64, 64 ) );
        pGraphics = std::make_unique<CGraphics>( new render::CRecordingDevice( 64, 64 ), &Settings );
    }
    void TearDown() override
    {
        // The graphics object goes first, while the type factory is still set and the settings and
        // the data folder still exist.
        pGraphics.reset();
        CGraphics::SetTypeFactory( nullptr );
    }
    // Gives -1 for a name that is not found. As the lookup itself may load the type, a result of 1
    // means one load so far, by this call or an earlier one. The casts are unchecked, so bObject
    // must match the kind of the type.
    int Loads( const char* pName, bool bObject )
    {
        // Looked up through the registry (which loads it): its own count.
        CGfxType* pType = bObject ? pGraphics->FindObjectType( CString( pName ) )
                                  : pGraphics->FindSpriteType( CString( pName ) );
        if ( bObject )
            return pType ? static_cast<testtypes::CBoxType*>( pType )->_nLoads : -1;
        return pType ? static_cast<testtypes::CPictureType*>( pType )->_nLoads : -1;
    }
    // Asks the texture handler and not the type, so that the check does not itself cause the load
    // it looks for.
    bool HasPicture( const char* pName ) const
    {
        return pGraphics->GetTextureHandler().FindTexture( CString( pName ) ) != nullptr;
    }

    CDataFolder Folder;
    CGraphicsSettings Settings;
    // Declared last and so destroyed first: it was given the address of Settings.
    std::unique_ptr<CGraphics> pGraphics;
};

TEST_F( GraphicsFirstUseTest, ATypeLoadsAtItsFirstLookupAndOnlyThen )
{
    // Must come before the read: without it the types load as the file ends.
    pGraphics->SetLoadOnFirstUse( true );
    {
        // Reading loads nothing: a broken picture is not met yet.
        CExpectAssertions Expected;
        Read( *pGraphics, DEFINITIONS );
        EXPECT_EQ( Expected.GetCount(), 0 );
    }
    EXPECT_EQ( pGraphics->GetUnloadedTypeCount(), 5u );
    for ( const char* pName : { "used.png", "unused.png", "box.png", "otherbox.png" } )
        EXPECT_FALSE( HasPicture( pName ) ) << pName;
    EXPECT_TRUE( pGraphics->GetRenderBlocks().empty() );

    // A sprite of the type: loaded with its picture, once.
    CGraphicalObject* pSprite = pGraphics->CreateObject( CString( "Used" ), nullptr, false );
    EXPECT_TRUE( HasPicture( "used.png" ) );
    EXPECT_EQ( pGraphics->FindSpriteType( CString( "Used" ) )->GetImageSize(), CPoint( 4, 2 ) );
    CGraphicalObject* pSecond = pGraphics->CreateObject( CString( "Used" ), nullptr, false );
    EXPECT_EQ( Loads( "Used", false ), 1 );

    // An object type: loaded, and its render block drawn from the queue.
    CScene Scene;
    CGraphicalObject* pBox = pGraphics->Create3dObject( CString( "Box" ), &Scene );
    EXPECT_TRUE( HasPicture( "box.png" ) );
    // Stops the test here if the count is wrong, as the block at index 0 is read next.
    ASSERT_EQ( pGraphics->GetRenderBlocks().size(), 1u );
    auto* pBoxType = static_cast<testtypes::CBoxType*>( pGraphics->FindObjectType( CString( "Box" ) ) );
    EXPECT_EQ( pGraphics->GetRenderBlocks()[0], pBoxType->GetBlock() );
    EXPECT_EQ( pBoxType->_nLoads, 1 );

    // The broken picture is reported when its type is first asked for.
    {
        CExpectAssertions Expected;
        // A type whose picture is missing is still returned, and it counts as loaded from then on.
        EXPECT_NE( pGraphics->FindSpriteType( CString( "Broken" ) ), nullptr );
        EXPECT_TRUE( Expected.Saw( "D3DXCreateTextureFromFileEx" ) );
    }
    EXPECT_FALSE( HasPicture( "unused.png" ) );
    EXPECT_FALSE( HasPicture( "otherbox.png" ) );
    // Five less "Used", "Box" and "Broken" leaves "Unused" and "OtherBox".
    EXPECT_EQ( pGraphics->GetUnloadedTypeCount(), 2u );

    // A removed type is forgotten; what remains loads on request.
    pGraphics->RemoveSpriteTypes( { CString( "Unused" ) } );
    EXPECT_EQ( pGraphics->GetUnloadedTypeCount(), 1u );
    pGraphics->LoadAllTypes();
    EXPECT_EQ( pGraphics->GetUnloadedTypeCount(), 0u );
    EXPECT_TRUE( HasPicture( "otherbox.png" ) );
    // Had the removed type only been taken off the count, LoadAllTypes could still have loaded its
    // picture.
    EXPECT_FALSE( HasPicture( "unused.png" ) );
    // The blocks of "Box" and "OtherBox"; sprite types add none.
    EXPECT_EQ( pGraphics->GetRenderBlocks().size(), 2u );
    EXPECT_EQ( Loads( "OtherBox", true ), 1 );
    EXPECT_EQ( Loads( "Box", true ), 1 );

    pGraphics->DeleteObject( pSprite );
    pGraphics->DeleteObject( pSecond );
    pGraphics->DeleteSceneObject( pBox, &Scene );
}

TEST_F( GraphicsFirstUseTest, TheLoadingScreenShowsItsFullBarOnceAndGoes )
{
    auto* pDevice = new render::CRecordingDevice( 1024, 768 );
    Settings.SetSize( CPoint( 1024, 768 ) );
    // The new graphics object is built before the assignment destroys the one from SetUp, so both
    // exist for a moment.
    pGraphics = std::make_unique<CGraphics>( pDevice, &Settings );
    pGraphics->SetLoadOnFirstUse( true );
    CDataFolder::WriteText( "loadingscreen.txt", "objectTypes = {\n    meshType = { name = \"FirstLoadingScreen\" }\n}\n" );
    pGraphics->ShowLoadingScreen( CString( "loadingscreen.txt" ), 40, 60, 20, 0xFFFF3333 );
    // Taken after the screen is up, so that presents made while showing it are left out.
    const int nPresents = pDevice->GetPresentCount();
    {
        CExpectAssertions Expected;
        Read( *pGraphics, DEFINITIONS );
    }
    EXPECT_EQ( pDevice->GetPresentCount(), nPresents + 1 );
    // The bar keeps 40 pixels from the sides and 60 from the bottom and is 20 high: columns 40 to
    // 983 (1024 - 40 = 984 is outside) and rows 688 to 707. Column 983 is its last, coloured only
    // when the bar is full.
    EXPECT_EQ( pDevice->GetBackBufferSurface()->GetPixel( 983, 700 ), 0xFFFF3333u );
    EXPECT_FALSE( pGraphics->IsLoadingScreenUp() );
    EXPECT_TRUE( pGraphics->GetDisplayWindows().IsEmpty() );
    EXPECT_EQ( pGraphics->GetUnloadedTypeCount(), 5u );
}

TEST_F( GraphicsFirstUseTest, WithoutItEveryTypeLoadsWhenTheFileEnds )
{
    {
        CExpectAssertions Expected;
        Read( *pGraphics, DEFINITIONS );
        EXPECT_TRUE( Expected.Saw( "D3DXCreateTextureFromFileEx" ) );
    }
    EXPECT_EQ( pGraphics->GetUnloadedTypeCount(), 0u );
    for ( const char* pName : { "used.png", "unused.png", "box.png", "otherbox.png" } )
        EXPECT_TRUE( HasPicture( pName ) ) << pName;
    EXPECT_EQ( pGraphics->GetRenderBlocks().size(), 2u );
    // The lookup finds the type loaded already and does not load it a second time.
    EXPECT_EQ( Loads( "Unused", false ), 1 );
}

} // namespace firstuse
