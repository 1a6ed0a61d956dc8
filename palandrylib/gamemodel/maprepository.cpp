/*
 * Builds a list of map definitions from the sub-folders of a directory and answers lookups by
 * name. Load finds the folders and passes each one to AddMap, which checks the path, loads the
 * definition and appends it; for a loaded map, Load may then generate sprite type text and feed it
 * to the registry. Lookups scan the same list from the front. The list owns its definitions until
 * Clear deletes them.
 */
#include "gamemodel/maprepository.h"

#include <exception>

#include "foundation/blob.h"
#include "foundation/exception.h"
#include "foundation/file.h"
#include "foundation/log.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "gamemodel/map.h"
#include "gamemodel/mapdefinition.h"
#include "system/systemconfig.h"

namespace
{
// True when one step of the path (between "/" or "\") is "..".
bool HasParentStep( const CString& Path )
{
    int nStart = 0;
    const int nLength = Path.GetLength();
    // The loop runs one index past the last character so that the final step, which has no
    // separator after it, is compared too. For "a/.." the step from 2 to 4 is tested when i
    // reaches 4. A name that merely contains two dots, such as "a..b", does not match.
    for ( int i = 0; i <= nLength; ++i )
    {
        if ( i == nLength || Path.GetAt( i ) == '/' || Path.GetAt( i ) == '\\' )
        {
            if ( Path.SubString( nStart, i ) == CString( ".." ) )
                return true;
            nStart = i + 1;
        }
    }
    return false;
}

// Hands the generated sprite type text to the registry through a memory
// file, as the graphics object reads every definition.
void RegisterPreviewSpriteType( TSpriteTypeRegistry& Graphics, const CString& Text )
{
    CBlob Buffer;
    {
        // The inner scope ends the life of the output file before the same buffer is opened for
        // reading. Both sides must use the same text mode.
        CMemoryFile Output( &Buffer, true, FILE_MODE_UTF16 );
        Output.WriteString( Text );
    }
    // Buffer is declared before the parser and so outlives it; the parser's memory file points at
    // it throughout AddSpriteTypes.
    CParser Parser( new CTextLexer( new CMemoryFile( &Buffer, false, FILE_MODE_UTF16 ) ),
                    CString( "UNNAMED_SESSION" ) );
    Graphics.AddSpriteTypes( Parser );
}
}

TMapRepository::TMapRepository()
{
}

TMapRepository::~TMapRepository()
{
    Clear();
}

// Does not clear the list first: a second call for the same directory appends its maps again.
void TMapRepository::Load( const CString& Directory, const TProvinceNameList* pRestriction,
                           TSpriteTypeRegistry* pGraphics )
{
    const std::vector<CString> Folders = GetSystemConfig()->FindDirectories( Directory );
    for ( const CString& Folder : Folders )
    {
        TMapDefinition* pDefinition = AddMap( Directory + CString( "/" ) + Folder, pRestriction );
        if ( pDefinition && pGraphics )
            RegisterPreviewSpriteType( *pGraphics, MakeMapPreviewSpriteType( *pDefinition, Folder ) );
    }
}

TMapDefinition* TMapRepository::AddMap( const CString& Directory, const TProvinceNameList* pRestriction )
{
    if ( HasParentStep( Directory ) )
    {
        MORVANE_LOG( LOG_KERNEL_RELEASE ) << "Map folder refused: " << Directory << std::endl;
        return nullptr;
    }
    TMapDefinition* pDefinition = nullptr;
    // A caught failure is logged and leaves pDefinition null, so Load can go on with the next
    // folder.
    try
    {
        pDefinition = LoadMapDefinition( Directory, pRestriction );
    }
    catch ( const CException& Exception )
    {
        MORVANE_LOG( LOG_KERNEL_RELEASE ) << "Map folder " << Directory << " skipped: " << Exception.GetDescription()
                                          << std::endl;
    }
    catch ( const std::exception& Exception )
    {
        MORVANE_LOG( LOG_KERNEL_RELEASE ) << "Map folder " << Directory << " skipped: " << Exception.what()
                                          << std::endl;
    }
    // From here on the repository owns the definition; the caller's pointer is good only until
    // Clear or the destructor runs.
    if ( pDefinition )
        _Definitions.push_back( pDefinition );
    return pDefinition;
}

TMapDefinition* TMapRepository::FindDefinition( const CString& Name ) const
{
    for ( TMapDefinition* pDefinition : _Definitions )
        if ( pDefinition->GetName() == Name )
            return pDefinition;
    MORVANE_ASSERT( !"maprepository: no map of that name" );
    return _Definitions.empty() ? nullptr : _Definitions.front();
}

TMap* TMapRepository::GetMap( const CString& Name ) const
{
    TMapDefinition* pDefinition = FindDefinition( Name );
    return pDefinition ? pDefinition->GetMap() : nullptr;
}

void TMapRepository::Clear()
{
    for ( TMapDefinition* pDefinition : _Definitions )
        delete pDefinition;
    // Emptying the list keeps a later Clear, such as the destructor's, from deleting the same
    // definitions twice.
    _Definitions.clear();
}
