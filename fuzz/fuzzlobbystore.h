#pragma once

// What the fuzz targets of the lobby's stored rows share: the questions the
// lobby server asks of its store about users, asked for every name the
// store's lists give (and the names the target adds). A question may fail
// with the database's exception, which is an answer too; nothing may crash.

#include "fuzzsupport.h"
#include "foundation/blob.h"
#include "lobby/hostedgamerecord.h"
#include "lobby/lobbystore.h"

#include <vector>

// Runs one question; the database's own exception is an answer too.
template <class TQuestion>
void AskStore( TQuestion Question )
{
    try
    {
        Question();
    }
    catch ( const CDatabaseException& )
    {
    }
}

inline void AskEveryUserQuestion( CLobbyStore& Store, std::vector<CString> Names )
{
    AskStore( [&] {
        for ( const CUserRecord& User : Store.GetAllUsers() )
            Names.push_back( User.GetName() );
    } );
    AskStore( [&] {
        for ( const CUserRecord& User : Store.GetLadder() )
            Names.push_back( User.GetName() );
    } );
    Names.push_back( CString() );
    for ( const CString& Name : Names )
    {
        AskStore( [&] { Store.FindUser( Name, true ); } );
        AskStore( [&] { Store.FindUser( Name, false ); } );
        AskStore( [&] { Store.FindLogin( Name ); } );
        AskStore( [&] {
            const int nId = Store.GetUserId( Name );
            Store.GetLoginType( nId );
            Store.GetScore( nId );
            Store.GetCreatorsOfGamesOf( nId );
        } );
        AskStore( [&] {
            for ( const auto& pGame : Store.GetSavedGames( Name ) )
                if ( const auto pOne = pGame ? Store.GetSavedGame( Name, pGame->GetIdentity() ) : nullptr )
                    if ( pOne->GetGame() )
                        pOne->GetGame()->GetSize();
        } );
    }
}
