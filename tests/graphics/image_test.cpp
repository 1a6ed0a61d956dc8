/*
 * Checks the picture and effect readers against small corpus files and a freshly written JPEG.
 * Corpus loads a file's bytes, and the tests pass them to image::Decode or the effect parser,
 * comparing single pixels, states or error texts. Refusals are tested beside successes: each
 * damaged input must fail and leave a message. Only the JPEG test needs a CDataFolder, since it
 * writes and loads by relative name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/render/image.h"
#include "platform/render/effectfile.h"
#include "tests/graphics/graphicsfixture.h"

namespace
{
// Reads the whole file unaltered, in binary mode. A file that can't be opened gives an empty
// vector, so a missing corpus file shows up as a failed decode or parse in the caller.
std::vector<unsigned char> Corpus( const std::string& Name )
{
    std::ifstream In( std::string( PALANDRY_SOURCE_DIR ) + "/fuzz/corpus/" + Name, std::ios::binary );
    return std::vector<unsigned char>( std::istreambuf_iterator<char>( In ), {} );
}
} // namespace

TEST( ImageReaders, EveryFormatGivesTopRowFirstArgb )
{
    // Each row names one pixel to check, y counted from the top, its value as 0xAARRGGBB. For the
    // first DXT1 pixel, one third red and two thirds blue give 255 / 3 = 0x55 and 2 * 255 / 3 =
    // 0xAA, hence 0xFF5500AA.
    struct
    {
        const char* pFile;
        uint32_t nWidth, nHeight, x, y, nPixel;
    } Cases[] = {
        { "rgba.png", 2, 2, 1, 0, 0x8000FF00 },
        { "rgba.png", 2, 2, 0, 1, 0x000000FF },
        { "palette.png", 2, 1, 0, 0, 0x000A141E }, // transparent palette entry
        { "palette.png", 2, 1, 1, 0, 0xFF28323C },
        { "grey.png", 3, 1, 1, 0, 0xFF808080 },
        { "raw24.tga", 2, 2, 0, 1, 0xFFFF0000 }, // stored bottom row first
        { "raw24.tga", 2, 2, 1, 0, 0xFFFFFFFF },
        { "rle32.tga", 4, 1, 2, 0, 0xFF030201 }, // a run of three
        { "rle32.tga", 4, 1, 3, 0, 0x80070809 }, // then one literal
        { "grey.tga", 2, 1, 1, 0, 0xFFFAFAFA },
        { "rgb24.bmp", 2, 2, 0, 1, 0xFFFF0000 },
        { "rgb24.bmp", 2, 2, 1, 0, 0xFFFFFFFF },
        { "pal8.bmp", 2, 1, 1, 0, 0xFF00FF00 },
        { "dxt1.dds", 4, 4, 0, 0, 0xFF5500AA }, // index 3: a third of red
        { "dxt1.dds", 4, 4, 3, 0, 0xFFFF0000 }, // index 0: red
        { "argb.dds", 1, 1, 0, 0, 0x04030201 },
        { "dxt5.dds", 4, 4, 0, 0, 0x00FF0000 }, // alpha index 1: 0
    };
    for ( const auto& Case : Cases )
    {
        const std::vector<unsigned char> Bytes = Corpus( std::string( "image_reader/" ) + Case.pFile );
        SImage Image;
        std::string Error;
        // Stops the test on failure, so At never reads a picture that wasn't decoded.
        ASSERT_TRUE( image::Decode( Bytes.data(), Bytes.size(), Case.pFile, Image, Error ) ) << Case.pFile << Error;
        EXPECT_EQ( Image.nWidth, Case.nWidth ) << Case.pFile;
        EXPECT_EQ( Image.nHeight, Case.nHeight ) << Case.pFile;
        EXPECT_EQ( Image.At( Case.x, Case.y ), Case.nPixel ) << Case.pFile << " " << Case.x << "," << Case.y;
    }
}

TEST( ImageReaders, DamagedAndOversizedPicturesAreRefused )
{
    std::vector<unsigned char> Png = Corpus( "image_reader/rgba.png" );
    std::vector<unsigned char> Tga = Corpus( "image_reader/rle32.tga" );
    std::vector<unsigned char> Bmp = Corpus( "image_reader/rgb24.bmp" );
    std::vector<unsigned char> Huge = Tga;
    // The width is stored low byte first: 0x01 + 0x10 * 256 = 4097. The pixel data stays that of
    // the small picture.
    Huge[12] = 0x01; // width 4097
    Huge[13] = 0x10;
    struct
    {
        const char* pWhat;
        std::vector<unsigned char> Bytes;
        const char* pName;
    } Cases[] = {
        { "truncated PNG", std::vector<unsigned char>( Png.begin(), Png.begin() + 40 ), "a.png" },
        { "truncated RLE", std::vector<unsigned char>( Tga.begin(), Tga.end() - 3 ), "a.tga" },
        { "truncated BMP", std::vector<unsigned char>( Bmp.begin(), Bmp.end() - 4 ), "a.bmp" },
        { "too wide", Huge, "a.tga" },
        { "no format", { 1, 2, 3 }, "a.xyz" },
        { "empty", {}, "a.tga" },
    };
    for ( const auto& Case : Cases )
    {
        SImage Image;
        // Fresh for each case, so a message left by an earlier one can't pass for this one's.
        std::string Error;
        EXPECT_FALSE( image::Decode( Case.Bytes.data(), Case.Bytes.size(), Case.pName, Image, Error ) ) << Case.pWhat;
        EXPECT_FALSE( Error.empty() ) << Case.pWhat;
    }
}

TEST( ImageReaders, JpegRoundTripAndSafeNames )
{
    CDataFolder Folder;
    SImage Image;
    Image.nWidth = 16;
    Image.nHeight = 8;
    // 16 * 8 pixels of one colour, so the compression has no edges to blur.
    Image.Pixels.assign( 128, 0xFF3080C0 );
    std::string Error;
    ASSERT_TRUE( image::WriteJPEG( "p.jpg", Image, 95, Error ) ) << Error;
    SImage Back;
    ASSERT_TRUE( image::Load( "p.jpg", Back, Error ) ) << Error;
    EXPECT_EQ( Back.nWidth, 16u );
    // JPEG is lossy, so each channel may be off by 3. The shifts take blue (0xC0), green (0x80)
    // and red (0x30) in turn; alpha is not compared.
    for ( int c = 0; c < 3; ++c )
        EXPECT_NEAR( int( ( Back.At( 5, 5 ) >> ( 8 * c ) ) & 0xFF ), int( ( 0xFF3080C0u >> ( 8 * c ) ) & 0xFF ), 3 );

    std::filesystem::create_directories( "sub" );
    // A link out of the data folder: "sub/out/hostname" holds no ".." and isn't absolute, yet must
    // be refused because of where it leads.
    std::filesystem::create_symlink( "/etc", "sub/out" );
    for ( const char* pName : { "../p.jpg", "/etc/hostname", "sub/../../p.jpg", "sub/out/hostname", "sub", "" } )
        EXPECT_FALSE( image::Load( pName, Back, Error ) ) << pName;
    // Backslashes count as separators too. This path would end up inside the folder again, but the
    // ".." alone is enough to refuse it.
    EXPECT_TRUE( image::IsSafeDataPath( "sub\\..\\p.jpg" ) == false );
    EXPECT_TRUE( image::IsSafeDataPath( "sub\\p.jpg" ) );
}

TEST( EffectFiles, TechniquesPassesStatesAndFaults )
{
    // One description serves all the parses below, so the last check can tell whether a failed
    // parse clears what an earlier one had read.
    render::CEffectDescription Description;
    std::string Error;
    const std::vector<unsigned char> Shadow = Corpus( "effect_reader/shadowmap.fx" );
    ASSERT_TRUE( Description.Parse( std::string( Shadow.begin(), Shadow.end() ), Error ) ) << Error;
    const render::SEffectTechnique* pTechnique = Description.FindTechnique( "RenderShadow" );
    ASSERT_NE( pTechnique, nullptr );
    ASSERT_EQ( pTechnique->Passes.size(), 1u );
    // States keep the order of the effect text, so front() is the first one set in the pass.
    EXPECT_EQ( pTechnique->Passes[0].States.front(), std::make_pair( render::RS_ZENABLE, 1u ) );
    EXPECT_NE( pTechnique->Passes[0].VertexProgram.find( "WorldViewMatrix" ), std::string::npos );

    for ( const char* pFile : { "no_technique.fx", "unended.fx", "two_passes.fx" } )
    {
        const std::vector<unsigned char> Bytes = Corpus( std::string( "effect_reader/" ) + pFile );
        EXPECT_FALSE( Description.Parse( std::string( Bytes.begin(), Bytes.end() ), Error ) ) << pFile;
        EXPECT_NE( Error.find( "line" ), std::string::npos ) << pFile;
    }
    // RenderShadow was found here after the first parse; a failed parse must leave neither it nor
    // half-read techniques behind.
    EXPECT_TRUE( Description.GetTechniques().empty() );
}
