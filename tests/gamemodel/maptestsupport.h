#ifndef PALANDRY_TESTS_GAMEMODEL_MAPTESTSUPPORT_H
#define PALANDRY_TESTS_GAMEMODEL_MAPTESTSUPPORT_H

// Test support for the map: small definitions written to a scratch folder
// and read the way the loader reads them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "foundation/parser.h"
#include "foundation/string.h"
#include "foundation/textlexer.h"
#include "gamemodel/map.h"
#include "gamemodel/mapdefinition.h"
#include "system/mswindxsysconfig.h"
#include "system/systemconfig.h"

inline void InstallTestSystemConfig()
{
    static CMsWinDxSysConfig Config;
    SetSystemConfig( &Config );
}

// A scratch folder below the system's temporary folder, removed with the
// object.
class CScratchFolder
{
public:
    CScratchFolder()
    {
        static int s_nCounter = 0;
        const ::testing::TestInfo* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
        _Path = std::filesystem::temp_directory_path() /
                ( std::string( "palandry_g1_" ) + ( pInfo ? pInfo->name() : "x" ) + "_" +
                  std::to_string( ::getpid() ) + "_" + std::to_string( ++s_nCounter ) );
        std::filesystem::create_directories( _Path );
    }
    ~CScratchFolder()
    {
        std::error_code Error;
        std::filesystem::remove_all( _Path, Error );
    }
    void Write( const std::string& Name, const std::string& Text ) const
    {
        std::ofstream Out( _Path / Name, std::ios::binary );
        Out << Text;
    }
    std::string File( const std::string& Name ) const { return ( _Path / Name ).string(); }
    std::string GetPath() const { return _Path.string(); }

private:
    std::filesystem::path _Path;
};

// Reads Text as a map definition. Returns whether the parser saw no error;
// exceptions raised while the map finishes pass through.
inline bool ReadMapText( TStandardMap& Map, const std::string& Text )
{
    CScratchFolder Folder;
    Folder.Write( "definition.txt", Text );
    CParser Parser( new CTextLexer( CString( Folder.File( "definition.txt" ).c_str() ) ), CString( "UNNAMED_SESSION" ) );
    Map.Read( Parser );
    if ( !Parser.HasNoErrors() )
        std::cerr << "parser: " << Parser.GetErrorText().GetCharPtr();
    return Parser.HasNoErrors();
}

// One nation at home in the province, which is its supply centre: the least
// a whole map needs to be played on.
inline std::string OneNation( const std::string& Home )
{
    return "nations = { nation = { name = \"Solo\" provinces = { \"" + Home + "\" } } }\nsupply_centers = { \"" + Home +
           "\" }\n";
}

// A location block: name, province, army or navy, neighbours.
inline std::string Loc( const std::string& Name, const std::string& Province, bool bFleet,
                        const std::string& Neighbours )
{
    return "location = { name = \"" + Name + "\" province = \"" + Province + "\" unit = " +
           ( bFleet ? "navy" : "army" ) + " neighbors = { " + Neighbours + " } }\n";
}

inline std::string Prov( const std::string& Name )
{
    return "province = { name = \"" + Name + "\" screenname = \"" + Name + "\" }\n";
}

inline std::string Narrow( const CString& Text )
{
    return Text.GetCharPtr();
}

// The description of an engine exception, without its file and line.
inline bool DescriptionEndsWith( const CException& Exception, const std::string& Text )
{
    std::string Description = Narrow( Exception.GetDescription() );
    return Description.size() >= Text.size() &&
           Description.compare( Description.size() - Text.size(), Text.size(), Text ) == 0;
}

#endif
