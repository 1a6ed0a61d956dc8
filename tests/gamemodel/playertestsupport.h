#pragma once

// Small helpers of the player, participant and repository tests: reading an
// object from a text, writing one to a text, a two-nation map and a scratch
// folder on disc.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "foundation/binarylexer.h"
#include "foundation/blob.h"
#include "foundation/file.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/persistent.h"
#include "foundation/textlexer.h"
#include "foundation/writer.h"
#include "gamemodel/map.h"
#include "system/mswindxsysconfig.h"
#include "system/systemconfig.h"

namespace playertest
{
// A parser over the 8-bit text; the blob must outlive the parser.
inline std::unique_ptr<CParser> MakeParser( CBlob& Buffer, const std::string& Text )
{
    Buffer.Append( Text.data(), static_cast<int>( Text.size() ) );
    return std::make_unique<CParser>( new CTextLexer( new CMemoryFile( &Buffer, false, FILE_MODE_TEXT ) ),
                                      CString( "UNNAMED_SESSION" ) );
}

// Reads the text (the object's entries at top level) into the object and
// gives the parser's error text (empty when there was none).
inline std::string ReadText( CPersistent& Object, const std::string& Text, TMap* pMap = nullptr )
{
    CBlob Buffer;
    std::unique_ptr<CParser> pParser = MakeParser( Buffer, Text );
    if ( pMap )
        pParser->GetSymbols().Add( CString( "Map" ), pMap );
    Object.Read( *pParser );
    return pParser->GetErrorText().GetCharPtr();
}

// The object's entries in the 8-bit text encoding.
inline std::string WriteText( const CPersistent& Object )
{
    CBlob Buffer;
    {
        CWriter Writer( new CMemoryFile( &Buffer, true, FILE_MODE_TEXT ) );
        Object.Write( Writer );
    }
    return Buffer.ToText( false ).GetCharPtr();
}

// The object's entries in the binary encoding, read back into another
// object; gives the parser's error text.
inline std::string BinaryRoundTrip( const CPersistent& Written, CPersistent& Read )
{
    CBlob Buffer;
    {
        CWriter Writer( new CMemoryFile( &Buffer, true, FILE_MODE_BINARY ) );
        Written.Write( Writer );
    }
    CParser Parser( new CBinaryLexer( new CMemoryFile( &Buffer, false, FILE_MODE_BINARY ) ),
                    CString( "UNNAMED_SESSION" ) );
    Read.Read( Parser );
    return Parser.GetErrorText().GetCharPtr();
}

// Two nations, Austria (id 1, home aaa) and England (id 2, home bbb).
inline const char* SMALL_MAP_DEFINITION =
    "locations = {\n"
    "    location = { name = \"aaa\" province = \"aaa\" unit = army neighbors = { \"bbb\" } }\n"
    "    location = { name = \"bbb\" province = \"bbb\" unit = army neighbors = { \"aaa\" } }\n"
    "}\n"
    "provinces = { province = { name = \"aaa\" } province = { name = \"bbb\" } }\n"
    "nations = {\n"
    "    nation = { name = \"Austria\" provinces = { \"aaa\" } }\n"
    "    nation = { name = \"England\" provinces = { \"bbb\" } }\n"
    "}\n"
    "supply_centers = { \"aaa\" \"bbb\" }\n";

inline std::unique_ptr<TStandardMap> MakeSmallMap()
{
    auto pMap = std::make_unique<TStandardMap>();
    ReadText( *pMap, SMALL_MAP_DEFINITION );
    return pMap;
}

// The real system configuration, installed for the tests that list folders.
inline void InstallSystemConfig()
{
    static CMsWinDxSysConfig Config;
    SetSystemConfig( &Config );
}

// Installed before any test runs, so that no stand-in configuration is made
// first (and then left behind when the real one replaces it).
inline const bool g_bSystemConfigInstalled = ( InstallSystemConfig(), true );

// A fresh scratch folder below the system's temporary folder.
inline std::filesystem::path MakeScratchFolder( const std::string& Name )
{
    std::filesystem::path Folder = std::filesystem::temp_directory_path() /
                                   ( "palandry_" + Name + "_" + std::to_string( ::getpid() ) );
    std::filesystem::remove_all( Folder );
    std::filesystem::create_directories( Folder );
    return Folder;
}

inline void WriteFile( const std::filesystem::path& Path, const std::string& Text )
{
    std::filesystem::create_directories( Path.parent_path() );
    std::ofstream( Path, std::ios::binary ) << Text;
}
}
