/*
 * Gives a graphics test its own folder for as long as one object lives. The constructor fills the
 * folder and switches to it; the destructor switches back and deletes it. The static writers take
 * relative names, so they write there only while such an object exists. The current folder belongs
 * to the whole process, so overlapping objects must end in reverse order.
 */
#ifndef PALANDRY_TESTS_GRAPHICS_GRAPHICSFIXTURE_H
#define PALANDRY_TESTS_GRAPHICS_GRAPHICSFIXTURE_H

// A temporary data folder, made the current folder for the test: pictures
// written into it, the shadow effect copied from the project's data.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/render/image.h"
#include "tests/graphics/testtypes.h"

class CDataFolder
{
public:
    CDataFolder()
    {
        _Previous = std::filesystem::current_path();
        // The process id keeps test programs running side by side apart, the counter the objects
        // within one program.
        _Folder = std::filesystem::temp_directory_path() /
                  ( "palandry_gfx_" + std::to_string( ::getpid() ) + "_" + std::to_string( _nNext++ ) );
        std::filesystem::create_directories( _Folder / "gfx" / "fx" );
        std::filesystem::copy_file( std::filesystem::path( PALANDRY_DATA_DIR ) / "gfx" / "fx" / "shadowmap.fx",
                                    _Folder / "gfx" / "fx" / "shadowmap.fx" );
        std::filesystem::current_path( _Folder );
    }
    ~CDataFolder()
    {
        // Left before it is deleted; the error code keeps a failed removal from throwing out of
        // the destructor.
        std::filesystem::current_path( _Previous );
        std::error_code Code;
        std::filesystem::remove_all( _Folder, Code );
    }
    // A picture of the size filled with one colour, with an optional
    // transparent column at x = nHoleColumn.
    static void WritePicture( const std::string& Name, uint32_t w, uint32_t h, uint32_t nColor,
                              int nHoleColumn = -1 )
    {
        SImage Image;
        Image.nWidth = w;
        Image.nHeight = h;
        Image.Pixels.assign( size_t( w ) * h, nColor );
        // The column must be below w: a larger one would land in a later row or past the end.
        if ( nHoleColumn >= 0 )
            for ( uint32_t y = 0; y < h; ++y )
                Image.Pixels[size_t( y ) * w + uint32_t( nHoleColumn )] = 0;
        std::string Error;
        std::filesystem::create_directories( std::filesystem::path( Name ).parent_path().empty()
                                                 ? std::filesystem::path( "." )
                                                 : std::filesystem::path( Name ).parent_path() );
        // A failed assertion only leaves this function; the calling test runs on.
        ASSERT_TRUE( image::WritePNG( Name, Image, Error ) ) << Error;
    }
    static void WriteText( const std::string& Name, const std::string& Text )
    {
        std::ofstream( Name, std::ios::binary ) << Text;
    }

private:
    std::filesystem::path _Previous;
    std::filesystem::path _Folder;
    static inline int _nNext = 0;
};

#endif
