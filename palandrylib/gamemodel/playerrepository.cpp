/*
 * Fills a list of players from the files of a folder and adds, finds and deletes them afterwards.
 * Load parses each matching file into its own player and keeps it only if it read without errors
 * and has a name. Players added later join the same list, and the player type alone separates them
 * from the loaded ones when RemoveTransientPlayers clears up.
 */
#include "gamemodel/playerrepository.h"

#include <exception>
#include <vector>

#include "foundation/exception.h"
#include "foundation/log.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "gamemodel/map.h"
#include "gamemodel/player.h"
#include "system/systemconfig.h"

TPlayerRepository::TPlayerRepository()
{
}

TPlayerRepository::~TPlayerRepository()
{
    DeleteAll();
}

bool TPlayerRepository::IsPlayerFileName( const CString& FileName )
{
    // "player_x.txt" has its first "_" at 6, so the text before it is "player" and it passes;
    // "players_x.txt" and "player.txt" do not.
    const int nSeparator = FileName.Find( '_', 0 );
    if ( nSeparator < 0 )
        return false;
    return FileName.SubString( 0, nSeparator ) == CString( "player" );
}

void TPlayerRepository::Load( const CString& Directory, TMap* pMap )
{
    const std::vector<CString> Files = GetSystemConfig()->FindFiles( Directory );
    for ( const CString& FileName : Files )
    {
        if ( !IsPlayerFileName( FileName ) )
            continue;

        const CString Path = Directory + CString( "/" ) + FileName;
        // Made outside the try block, so that a failed read also reaches the delete at the end of
        // the loop.
        TStandardPlayer* pPlayer = new TStandardPlayer();
        bool bLoaded = false;
        try
        {
            CParser Parser( new CTextLexer( Path ), CString( "UNNAMED_SESSION" ) );
            // The map must be in the symbol table before Read starts, because nation names in
            // build preferences are looked up in it.
            Parser.GetSymbols().Add( CString( "Map" ), static_cast<TMap*>( pMap ) );
            // The constructor leaves PLAYERTYPE_NEW, which RemoveTransientPlayers would delete.
            pPlayer->SetType( PLAYERTYPE_COMPUTER );
            // The file holds the player's keys at top level.
            pPlayer->Read( Parser );
            bLoaded = Parser.HasNoErrors();
            if ( !bLoaded )
                MORVANE_LOG( LOG_KERNEL_RELEASE ) << "Player file " << Path << " skipped:\n" << Parser.GetErrorText();
            else if ( pPlayer->GetName().IsEmpty() )
            {
                // A file without a name (an empty file among them) is no player.
                bLoaded = false;
                MORVANE_LOG( LOG_KERNEL_RELEASE ) << "Player file " << Path << " skipped: it names no player" << std::endl;
            }
        }
        catch ( const CException& Exception )
        {
            MORVANE_LOG( LOG_KERNEL_RELEASE ) << "Player file " << Path << " skipped: " << Exception.GetDescription()
                                              << std::endl;
        }
        catch ( const std::exception& Exception )
        {
            MORVANE_LOG( LOG_KERNEL_RELEASE ) << "Player file " << Path << " skipped: " << Exception.what()
                                              << std::endl;
        }

        if ( bLoaded )
            _Players.AddTail( pPlayer );
        else
            delete pPlayer;
    }
}

TPlayer* TPlayerRepository::FindPlayer( const CString& Name ) const
{
    for ( CList<TPlayer*>::CIterator i = _Players.Begin(); i.IsValid(); i.Next() )
        if ( i.GetCurrent()->GetName() == Name )
            return i.GetCurrent();
    return TPlayer::Null();
}

void TPlayerRepository::AddPlayer( TPlayer* pPlayer )
{
    // The null player is no player and is never owned by anybody.
    MORVANE_ASSERT( pPlayer && pPlayer != TPlayer::Null() );
    // The null player is shared by everyone; in the list it would be deleted along with the
    // others.
    if ( !pPlayer || pPlayer == TPlayer::Null() )
        return;
    _Players.AddTail( pPlayer );
}

void TPlayerRepository::RemovePlayer( TPlayer* pPlayer )
{
    TPlayer* pTaken = TakePlayer( pPlayer );
    MORVANE_ASSERT( pTaken );
    delete pTaken;
}

TPlayer* TPlayerRepository::TakePlayer( TPlayer* pPlayer )
{
    CList<TPlayer*>::CNode* pNode = _Players.Find( pPlayer );
    if ( !pNode )
        return nullptr;
    _Players.RemoveNode( pNode );
    return pPlayer;
}

void TPlayerRepository::RemoveTransientPlayers()
{
    // Collected first and removed afterwards, because RemovePlayer unlinks nodes from the very
    // list the iterator walks.
    std::vector<TPlayer*> Transient;
    for ( CList<TPlayer*>::CIterator i = _Players.Begin(); i.IsValid(); i.Next() )
        if ( i.GetCurrent()->GetType() != PLAYERTYPE_COMPUTER )
            Transient.push_back( i.GetCurrent() );
    for ( TPlayer* pPlayer : Transient )
        RemovePlayer( pPlayer );
}

void TPlayerRepository::DeleteAll()
{
    _Players.DeleteAll();
}
