// Fuzz target: a campaign file, read as the campaign screen reads it from
// the game's data folder: its chapters, each with a briefing, a debriefing
// and a scenario loaded as soon as the chapter has been read. A chapter's
// match that loads is handed over as the screen hands it to the game.
#include "fuzzgame.h"

#include "adjudication/briefing.h"
#include "adjudication/match.h"
#include "panels/chapterlist.h"

#include <cstdlib>
#include <memory>
#include <unistd.h>

// The target changes folder on its first input: the corpus paths it was
// given become absolute first.
extern "C" int LLVMFuzzerInitialize( int* pArgc, char*** pArgv )
{
    MakeCorpusPathsAbsolute( pArgc, pArgv );
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* pData, size_t nSize )
{
    static CFuzzFolder Folder( "campaign" );
    CFuzzGame& Game = FuzzGame();
    // Chapters name their scenarios as paths in the data folder.
    static const bool s_bInData = ::chdir( PALANDRY_DATA_DIR ) == 0;
    if ( !s_bInData )
        std::abort();
    const std::string Path = Folder.Write( "campaign.txt", pData, nSize );
    CChapterList Campaign( &Game._Maps, &Game._Players );
    Campaign.ReadFile( CString( Path.c_str() ) );
    size_t nSeen = Campaign.GetName().GetLength();
    for ( const auto& pChapter : Campaign.GetChapters() )
    {
        nSeen += size_t( pChapter->GetName().GetLength() );
        for ( CBriefing* pBriefing : { pChapter->GetBriefing(), pChapter->GetDebriefing() } )
            if ( pBriefing )
                nSeen += size_t( pBriefing->GetName().GetLength() );
        std::unique_ptr<Match> pMatch = pChapter->ReleaseMatch();
        if ( pMatch )
            nSeen += size_t( pMatch->GetName().GetLength() );
    }
    (void)nSeen;
    return 0;
}
