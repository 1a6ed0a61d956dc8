#ifndef PALANDRY_TESTS_CLIENT_CLIENTFIXTURE_H
#define PALANDRY_TESTS_CLIENT_CLIENTFIXTURE_H

// Runs a test in a fresh working folder that links to the game's data, so
// the settings and logs it writes never touch data/. The pictures and
// definitions are copied: the game opens pictures only inside its folder.
// The program's one settings object starts from its defaults, as in a
// program of its own: a key an earlier test's file set is not kept.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "clientbase/gamesettings.h"

struct CWorkingFolderFixture : ::testing::Test
{
    void SetUp() override
    {
        // The folder lies in /tmp, or where PALANDRY_CLIENT_TEST_TMP says.
        const char* pBase = std::getenv( "PALANDRY_CLIENT_TEST_TMP" );
        std::string Template = std::string( pBase ? pBase : "/tmp" ) + "/palandry_clientXXXXXX";
        ASSERT_NE( mkdtemp( Template.data() ), nullptr );
        Folder = Template;
        for ( const char* pName : { "sound", "music", "players" } )
            std::filesystem::create_directory_symlink( std::string( PALANDRY_DATA_DIR ) + "/" + pName,
                                                       Folder + "/" + pName );
        for ( const char* pName : { "gfx", "interface" } )
            std::filesystem::copy( std::string( PALANDRY_DATA_DIR ) + "/" + pName, Folder + "/" + pName,
                                   std::filesystem::copy_options::recursive );
        OldFolder = std::filesystem::current_path();
        std::filesystem::current_path( Folder );
        *GetSettings() = CGameSettings();
    }
    void TearDown() override
    {
        std::filesystem::current_path( OldFolder );
        std::filesystem::remove_all( Folder );
    }
    static std::string ReadText( const std::string& Name )
    {
        std::ifstream File( Name );
        std::stringstream Text;
        Text << File.rdbuf();
        return Text.str();
    }

    std::string Folder;
    std::filesystem::path OldFolder;
};

#endif
