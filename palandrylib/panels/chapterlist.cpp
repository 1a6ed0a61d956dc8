/*
 * Loads the tutorial lessons and the campaign from text files. CChapterSetup parses one lesson
 * from each file of a folder, while CChapterList reads a single file in which every scenario entry
 * becomes a CChapter that loads its own match in OnEnd. Failures are logged and contained: a bad
 * lesson is left out, a bad scenario gives a chapter without a match, and a campaign file that
 * throws makes ReadFile return false.
 */
#include "panels/chapterlist.h"

#include <algorithm>
#include <filesystem>

#include "adjudication/match.h"
#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/log.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "gamemodel/nation.h"
#include "panels/readentries.h"

void CTutorialChapterFile::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_scenario:
        Parser.ReadString( _Scenario );
        break;
    case KW_tutorial:
        Parser.ReadString( _Tutorial );
        break;
    case KW_name:
        Parser.ReadString( _Name );
        break;
    default:
        CPersistent::ReadToken( Parser, nKey );
        break;
    }
}

CChapterSetup::CChapterSetup( const CString& FolderName ) : _FolderName( FolderName )
{
    std::vector<std::string> Names;
    std::error_code Error;
    // With the error code passed in, a folder that cannot be opened yields an empty range and so
    // no lessons, instead of an exception.
    for ( const auto& Entry : std::filesystem::directory_iterator( FolderName.GetCharPtr(), Error ) )
    {
        if ( Entry.is_directory( Error ) )
            continue;
        std::string Name = Entry.path().filename().string();
        // The length test comes first because size() - 4 is unsigned: for a three-letter name it
        // would wrap to a huge position and compare would throw.
        if ( Name.size() >= 4 && Name.compare( Name.size() - 4, 4, ".cfg" ) == 0 )
            Names.push_back( Name );
    }
    // Directory iteration has no guaranteed order. The sort compares characters, not numbers, so
    // "10.cfg" comes before "2.cfg".
    std::sort( Names.begin(), Names.end() );
    for ( const std::string& Name : Names )
    {
        const CString Path = FolderName + CString( "/" ) + CString( Name.c_str() );
        auto pChapter = std::make_unique<CTutorialChapterFile>();
        pChapter->SetPath( Path );
        try
        {
            CParser Parser( new CTextLexer( Path ), CString( "UNNAMED_SESSION" ) );
            pChapter->Read( Parser );
        }
        catch ( const CException& Exception )
        {
            // The exception costs only this lesson: its half-read object is dropped and the loop
            // goes on with the next file.
            MORVANE_LOG( LOG_KERNEL_RELEASE ) << "Lesson " << Path << ": " << Exception.GetDescription() << std::endl;
            continue;
        }
        _Chapters.push_back( std::move( pChapter ) );
    }
}

void CChapterPresence::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_location:
        Parser.ReadString( Location );
        break;
    case KW_nation:
        Parser.ReadString( Nation );
        break;
    default:
        CPersistent::ReadToken( Parser, nKey );
        break;
    }
}

CChapter::CChapter( TMapRepository* pMaps, TPlayerRepository* pPlayers ) : _pMaps( pMaps ), _pPlayers( pPlayers ) {}

CChapter::~CChapter() {}

void CChapter::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_name:
        Parser.ReadString( _Name );
        break;
    case KW_briefing:
        // Created only when the entry appears, so GetBriefing returns null for a chapter without
        // one. A second briefing entry replaces the first.
        _pBriefing = std::make_unique<CBriefing>();
        Parser.ReadObject( *_pBriefing );
        break;
    case KW_debriefing:
        _pDebriefing = std::make_unique<CBriefing>();
        Parser.ReadObject( *_pDebriefing );
        break;
    case KW_scenario:
        Parser.ReadString( _Scenario );
        break;
    default:
        CPersistent::ReadToken( Parser, nKey );
        break;
    }
}

// Loading waits for the end of the chapter because the scenario key may stand anywhere in the
// block.
void CChapter::OnEnd()
{
    // A scenario that cannot be read leaves the chapter without a match.
    CString Errors;
    // The chapter owns the loaded match until ReleaseMatch hands it over. Errors receives the text
    // logged below when the result is null.
    _pMatch.reset( CMatchDocument::LoadFile( _Scenario, _pMaps, _pPlayers, &Errors ) );
    if ( !_pMatch )
        MORVANE_LOG( LOG_KERNEL_RELEASE ) << "Campaign chapter " << _Name << ": " << Errors << std::endl;
}

// Each presence entry gets a new object whose names start as "Unread location" and "Unread
// nation", so a key left out remains recognisable.
CPersistent* CChapter::Create( CParser& Parser, int nKey )
{
    if ( nKey == KW_presence )
        return new CChapterPresence();
    return CCreator::Create( Parser, nKey );
}

CChapterList::CChapterList( TMapRepository* pMaps, TPlayerRepository* pPlayers ) : _pMaps( pMaps ), _pPlayers( pPlayers ) {}

CChapterList::~CChapterList() {}

void CChapterList::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_name:
        Parser.ReadString( _Name );
        break;
    // Calls this same method for each entry inside the block, so name and scenario mean the same
    // within a campaign block as outside it.
    case KW_campaign:
        // The block's contents belong to this same list.
        panelfiles::ReadEntries( Parser, [ & ] { ReadToken( Parser, Parser.GetKey() ); } );
        break;
    case KW_scenario:
    {
        // The chapter joins the list only after it has been read whole; an exception from
        // ReadObject frees it and leaves the earlier chapters in place.
        auto pChapter = std::make_unique<CChapter>( _pMaps, _pPlayers );
        Parser.ReadObject( *pChapter );
        _Chapters.push_back( std::move( pChapter ) );
        break;
    }
    default:
        CPersistent::ReadToken( Parser, nKey );
        break;
    }
}

// Chapters are added as they are read and the list is not cleared first, so those read before an
// exception remain even when the result is false.
bool CChapterList::ReadFile( const CString& FileName )
{
    try
    {
        CParser Parser( new CTextLexer( FileName ), CString( "UNNAMED_SESSION" ) );
        Read( Parser );
        // Errors the parser merely recorded are logged, but the file still counts as read and the
        // result is true.
        if ( !Parser.HasNoErrors() )
            MORVANE_LOG( LOG_KERNEL_RELEASE ) << "Campaign " << FileName << ":\n" << Parser.GetErrorText();
    }
    catch ( const CException& Exception )
    {
        MORVANE_LOG( LOG_KERNEL_RELEASE ) << "Campaign " << FileName << ": " << Exception.GetDescription() << std::endl;
        return false;
    }
    return true;
}
