#include "gamemodel/mapdefinition.h"

#include <exception>
#include <iostream>

#include "foundation/exception.h"
#include "foundation/file.h"
#include "foundation/log.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "system/systemconfig.h"

namespace
{
const char* const SESSION_NAME = "UNNAMED_SESSION";

// The text after the last "/" (all of it when there is none).
CString FolderName( const CString& Path )
{
    int nSlash = Path.ReverseFind( u'/' );
    return nSlash < 0 ? Path : Path.SubString( nSlash + 1, Path.GetLength() );
}

// "variant_<name>[.ext]" gives <name>; anything else the empty text and false.
bool GetVariantName( const CString& File, CString& Name )
{
    int nUnderscore = File.Find( u'_', 0 );
    if ( nUnderscore < 0 || File.SubString( 0, nUnderscore ) != CString( "variant" ) )
        return false;
    int nDot = File.ReverseFind( u'.' );
    int nEnd = nDot > nUnderscore ? nDot : File.GetLength();
    if ( nDot >= 0 && nDot <= nUnderscore )
        nEnd = File.GetLength();
    Name = File.SubString( nUnderscore + 1, nEnd );
    return true;
}

void LogMapError( const CString& File, const CString& Text )
{
    MORVANE_LOG( LOG_KERNEL_RELEASE ) << "Map " << File << " not loaded: " << Text << std::endl;
}

// The largest definition or variant file read: many times what the largest
// map a definition can describe takes, so that a huge file is refused before
// it is read.
constexpr int MAX_MAP_FILE_SIZE = 1 << 20;

// A text lexer over the file; raises CException when the file is larger than
// a map file can be.
CTextLexer* OpenMapFile( const CString& FileName )
{
    CDiscFile* pFile = new CDiscFile( FileName, FILE_MODE_UTF16, false );
    if ( pFile->GetSize() > MAX_MAP_FILE_SIZE )
    {
        delete pFile;
        throw CException( __LINE__, CString( __FILE__ ),
                          CString( "Larger than a map file can be: " ) + CString( MAX_MAP_FILE_SIZE ) +
                              CString( " bytes at most" ) );
    }
    return new CTextLexer( pFile );
}
}

// ---------------------------------------------------------------------------
// TMapDefinition

TMapDefinition::TMapDefinition( const CString& Path, TStandardMap* pMap, const std::vector<TMapVariant*>& Variants,
                                const CString& Name )
    : _Path( Path ), _pMap( pMap ), _Name( Name ), _Variants( Variants )
{
}

TMapDefinition::~TMapDefinition()
{
    for ( TMapVariant* pVariant : _Variants )
        delete pVariant;
    delete _pMap;
}

// ---------------------------------------------------------------------------
// Loading

bool IsPlainMapFolderName( const CString& Name )
{
    if ( Name.IsEmpty() || Name == CString( "." ) || Name == CString( ".." ) )
        return false;
    for ( int i = 0; i < Name.GetLength(); ++i )
    {
        TCHAR Unit = Name.GetAt( i );
        if ( Unit == u'/' || Unit == u'\\' || Unit == u':' || Unit == 0 )
            return false;
    }
    return true;
}

TMapDefinition* LoadMapDefinition( const CString& Path, const TProvinceNameList* pRestriction )
{
    CString DefinitionFile = Path + CString( "/" ) + CString( "definition.txt" );
    CString SetupFile = Path + CString( "/" ) + CString( "setup.txt" );
    CSystemConfig* pConfig = GetSystemConfig();
    for ( const CString& Needed : { DefinitionFile, SetupFile } )
        if ( !pConfig->FileExists( Needed ) )
        {
            LogMapError( Needed, CString( "missing" ) );
            return nullptr;
        }

    CString Name = FolderName( Path );

    std::vector<CString> VariantFiles;
    for ( const CString& File : pConfig->FindFiles( Path ) )
    {
        CString VariantName;
        if ( GetVariantName( File, VariantName ) )
            VariantFiles.push_back( File );
    }

    // The board. A definition with reading errors, an unknown name or
    // neighbours that are not mutual gives no map at all: a half-linked map
    // must never be played on.
    TStandardMap* pMap = pRestriction ? new TStandardMap( *pRestriction ) : new TStandardMap();
    try
    {
        CParser Parser( OpenMapFile( DefinitionFile ), CString( SESSION_NAME ) );
        pMap->Read( Parser );
        if ( !Parser.HasNoErrors() )
        {
            LogMapError( DefinitionFile, Parser.GetErrorText() );
            delete pMap;
            return nullptr;
        }
    }
    catch ( const CException& Exception )
    {
        LogMapError( DefinitionFile, Exception.GetDescription() );
        delete pMap;
        return nullptr;
    }
    catch ( const std::exception& Exception )
    {
        LogMapError( DefinitionFile, CString( Exception.what() ) );
        delete pMap;
        return nullptr;
    }
    if ( !pMap->IsFinished() )
    {
        LogMapError( DefinitionFile, CString( "the map could not be finished" ) );
        delete pMap;
        return nullptr;
    }

    // The starting positions. A variant that cannot be read whole is left
    // out; the others stay.
    std::vector<TMapVariant*> Variants;
    for ( const CString& File : VariantFiles )
    {
        CString VariantPath = Path + CString( "/" ) + File;
        TMapSetup* pSetup = new TMapSetup( pMap, pMap->GetRestrictionList() );
        try
        {
            CParser Parser( OpenMapFile( VariantPath ), CString( SESSION_NAME ) );
            pSetup->Read( Parser );
            if ( !Parser.HasNoErrors() )
            {
                MORVANE_LOG( LOG_KERNEL_RELEASE ) << "Variant " << VariantPath
                                                  << " not loaded: " << Parser.GetErrorText() << std::endl;
                delete pSetup;
                continue;
            }
            CString VariantName;
            GetVariantName( File, VariantName );
            Variants.push_back( new TMapVariant( pSetup, VariantName ) );
        }
        catch ( const CException& Exception )
        {
            MORVANE_LOG( LOG_KERNEL_RELEASE ) << "Variant " << VariantPath
                                              << " not loaded: " << Exception.GetDescription() << std::endl;
            delete pSetup;
        }
        catch ( const std::exception& Exception )
        {
            MORVANE_LOG( LOG_KERNEL_RELEASE ) << "Variant " << VariantPath << " not loaded: " << Exception.what()
                                              << std::endl;
            delete pSetup;
        }
    }

    if ( pRestriction )
        for ( const CString& Province : *pRestriction )
            Name += Province;

    return new TMapDefinition( Path, pMap, Variants, Name );
}

// ---------------------------------------------------------------------------
// Generated graphics definitions

namespace
{
    // Whether the text may stand between quotes in a definition: the
    // format knows no escapes, so a quote or a line break in a name would
    // end the text early and the rest would be read as definitions.
    bool IsQuotable( const CString& Text )
    {
        for ( int i = 0; i < Text.GetLength(); ++i )
            if ( Text[i] == u'"' || Text[i] < 0x20 || Text[i] == 0x7F )
                return false;
        return true;
    }
}

CString MakeMapPreviewSpriteType( const TMapDefinition& Definition, const CString& Name )
{
    if ( !IsQuotable( Name ) || !IsQuotable( Definition.GetPath() ) )
    {
        MORVANE_LOG( LOG_KERNEL_RELEASE ) << "No preview for the map folder " << Definition.GetPath()
                                          << ": its name holds a quote or a control character" << std::endl;
        return CString();
    }
    CString Text( "spriteType = {\n" );
    Text += CString( "\tname = \"" ) + Name + CString( "MapPreview" ) + CString( "\"\n" );
    Text += CString( "\ttexturefile = \"" ) + Definition.GetPath() + CString( "/preview.tga\"\n" );
    Text += CString( "\tnoOfFrames = 1" ) + CString( "}\n" );
    return Text;
}

CString MakeProvinceMeshTypes( const TMapDefinition& Definition )
{
    CString Text;
    const CString Prefix( "province_" );
    if ( !IsQuotable( Definition.GetPath() ) )
    {
        MORVANE_LOG( LOG_KERNEL_RELEASE ) << "No province meshes for the map folder " << Definition.GetPath()
                                          << ": its name holds a quote or a control character" << std::endl;
        return Text;
    }
    for ( const CString& File : GetSystemConfig()->FindFiles( Definition.GetPath() ) )
    {
        if ( !IsQuotable( File ) )
        {
            MORVANE_LOG( LOG_KERNEL_RELEASE ) << "Left out the province mesh file " << Definition.GetPath() << "/"
                                              << File << ": its name holds a quote or a control character" << std::endl;
            continue;
        }
        if ( File.GetLength() < Prefix.GetLength() || File.SubString( 0, Prefix.GetLength() ) != Prefix )
            continue;
        int nDot = File.ReverseFind( u'.' );
        if ( nDot < 0 )
            continue;
        // A dot inside "province_" itself cannot occur; the middle part runs
        // from the tenth character to the last dot.
        CString Middle = nDot >= Prefix.GetLength() ? File.SubString( Prefix.GetLength(), nDot ) : CString();
        Text += CString( "meshType = {\n" );
        Text += CString( "\tname = \"" ) + Middle + CString( "\"\n" );
        Text += CString( "\txfile = \"" ) + Definition.GetPath() + CString( "/" ) + Prefix + Middle + CString( ".x\"\n" );
        Text += CString( "\teffectFile = \"gfx\\fx\\dot.fx\" \n" );
        Text += CString( "\teffect = \"mapBump\" \n" );
        Text += CString( "}\n" );
    }
    return Text;
}
