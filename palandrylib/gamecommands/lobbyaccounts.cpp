/*
 * Ties the clients of a hosted game to lobby accounts and puts the game's result into account
 * names. A `username` order reaches OnAcceptedByHost, which works out from the session or the game
 * world which players the sender holds and passes them to Claim. Claim checks account and key
 * against the lists given at construction and, on success, fills two maps: client to account and
 * player name to account. AccountOf and AccountsOfResult read only the player map and the host's
 * account, so a remote player is named only if the claim was accepted before the result is asked
 * for.
 */
#include "gamecommands/lobbyaccounts.h"

#include <algorithm>

#include "adjudication/match.h"
#include "foundation/keywordids.h"
#include "foundation/log.h"
#include "foundation/parser.h"
#include "foundation/session.h"
#include "foundation/writer.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gameworld/gameworld.h"
#include "network/session.h"

CLobbyAccounts::CLobbyAccounts( const CString& SessionName, const CString& HostAccount,
                                const std::vector<CString>& Users, const std::map<CString, CString>& Keys )
    : CRefObject( LOBBY_ACCOUNTS_ID, SessionName ), _HostAccount( HostAccount ), _Users( Users ), _Keys( Keys )
{
}

namespace
{
bool SameKey( const CString& Given, const CString& Wanted )
{
    // An account without a stored key arrives here as an empty Wanted, and an empty Given must not
    // match it. Equal lengths also keep the loop's index inside both strings.
    if ( Wanted.IsEmpty() || Given.GetLength() != Wanted.GetLength() )
        return false;
    // Every unit compared, whatever differs first.
    int nDiffer = 0;
    // XOR leaves bits set only where two units differ, and OR keeps them: 'a' (97) against 'c'
    // (99) gives 2, so nDiffer stays nonzero whatever follows.
    for ( int n = 0; n < Given.GetLength(); ++n )
        nDiffer |= int( Given[ n ] ) ^ int( Wanted[ n ] );
    return nDiffer == 0;
}
}

bool CLobbyAccounts::Claim( int nClientId, const CString& Account, const CString& Key,
                            const std::vector<CString>& Players )
{
    ++_nClaimsHeard;
    // The first test that fails sets the reason; a pointer still null after the whole chain means
    // the claim stands.
    const char* pRefusal = nullptr;
    // A machine may repeat its own claim: the same account passes again, a different one is
    // refused. Entries are not removed, so a client keeps its account as long as this object
    // lives.
    const auto Held = _AccountOfClient.find( nClientId );
    if ( Account.IsEmpty() || Account.GetLength() > MAX_LOBBY_ACCOUNT_LENGTH )
        pRefusal = "no account is named so";
    else if ( Players.empty() )
        pRefusal = "the machine holds no player of the game";
    else if ( std::find( _Users.begin(), _Users.end(), Account ) == _Users.end() )
        pRefusal = "the account did not join the game in the lobby";
    else if ( Account == _HostAccount )
        pRefusal = "the account is the host's";
    else if ( !SameKey( Key, _Keys.count( Account ) ? _Keys.at( Account ) : CString() ) )
        pRefusal = "the lobby did not give the machine that account's key";
    else if ( Held != _AccountOfClient.end() && Held->second != Account )
        pRefusal = "the machine has named another account";
    else
    {
        // The map is keyed by client, so finding an account's holder takes a scan. If client 3
        // holds "ann", client 5 naming "ann" is refused, while client 3 skips its own entry.
        for ( const auto& [ nClient, Other ] : _AccountOfClient )
            if ( nClient != nClientId && Other == Account )
                pRefusal = "another machine holds the account";
    }
    if ( pRefusal )
    {
        MORVANE_LOG( LOG_KERNEL_RELEASE ) << "Refused the lobby account " << Account << " of client " << nClientId
                                          << ": " << pRefusal << std::endl;
        return false;
    }
    // Both maps change only past the refusal, so a refused claim leaves earlier ones intact. A
    // repeated claim adds its players to those already recorded.
    _AccountOfClient[ nClientId ] = Account;
    for ( const CString& Player : Players )
        _AccountOfPlayer[ Player ] = Account;
    return true;
}

CString CLobbyAccounts::AccountOf( const TParticipant& Participant ) const
{
    const TPlayer* pPlayer = Participant.GetPlayer();
    // Computer players are ruled out before the lookup by name, so one that shares a claimed
    // player's name still gets no account.
    if ( !pPlayer || pPlayer == TPlayer::Null() || pPlayer->GetType() == PLAYERTYPE_COMPUTER )
        return CString();
    const auto Found = _AccountOfPlayer.find( pPlayer->GetName() );
    if ( Found != _AccountOfPlayer.end() )
        return Found->second;
    // The host's own people play on the host.
    return Participant.IsLocalPlayer() ? _HostAccount : CString();
}

void CLobbyAccounts::AccountsOfResult( Match& Game, CString& Winner, std::vector<CString>& Drawers ) const
{
    Winner = CString();
    Drawers.clear();
    if ( TNation* pWinner = Game.GetWinner() )
    {
        // A participant without a known account does not end the search: the first of the winning
        // nation that has one names the winner. Winner stays empty if there is none, and Drawers
        // is empty either way.
        for ( TParticipant* pParticipant : Game.GetParticipants() )
            if ( pParticipant->GetNation() == pWinner && Winner.IsEmpty() )
                Winner = AccountOf( *pParticipant );
        return;
    }
    CList<TParticipant*> Draw = Game.GetDrawParticipants();
    for ( CList<TParticipant*>::CNode* pNode = Draw.GetHead(); pNode; pNode = pNode->_pNext )
    {
        const CString Account = pNode->_Value ? AccountOf( *pNode->_Value ) : CString();
        // Participants of one account count once and unknown accounts are left out, so Drawers can
        // be shorter than the draw, or empty.
        if ( !Account.IsEmpty() && std::find( Drawers.begin(), Drawers.end(), Account ) == Drawers.end() )
            Drawers.push_back( Account );
    }
}

CLobbyAccounts* FindLobbyAccounts( const CString& SessionName )
{
    return dynamic_cast<CLobbyAccounts*>( FindObjectByID( LOBBY_ACCOUNTS_ID, SessionName ) );
}

// ---------------------------------------------------------------------------
// username

CLobbyUserName::CLobbyUserName( const CString& Account, const CString& SessionName, const CString& Key )
    : COrder( KW_username, false, MORVANE_HOST, 0 ), _Account( Account ), _Key( Key )
{
    // IsValid and OnAcceptedByHost find the accounts by this name.
    _SessionName = SessionName;
}

void CLobbyUserName::Write( CWriter& Writer ) const
{
    COrder::Write( Writer );
    Writer.WriteString( KW_name, _Account );
    Writer.WriteString( KW_password, _Key );
}

void CLobbyUserName::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_name )
        Parser.ReadString( _Account );
    else if ( nKey == KW_password )
        Parser.ReadString( _Key );
    else
        COrder::ReadToken( Parser, nKey );
}

int CLobbyUserName::GetType() const
{
    return KW_username;
}

COrder* CLobbyUserName::Clone( const CString& SessionName ) const
{
    auto* pCopy = new CLobbyUserName( *this );
    pCopy->SetSessionName( SessionName );
    return pCopy;
}

bool CLobbyUserName::IsValid() const
{
    return FindLobbyAccounts( _SessionName ) != nullptr;
}

void CLobbyUserName::OnAcceptedByHost( CSession& Session )
{
    CLobbyAccounts* pAccounts = FindLobbyAccounts( _SessionName );
    const int nSender = GetSenderId();
    // An account is tied to a client id, so a claim needs a remote sender; the host's own account
    // is known from construction.
    if ( !pAccounts || nSender == NO_CLIENT_ID || nSender == HOST_CLIENT_ID )
        return;
    std::vector<CString> Players;
    // The order carries only account and key; the players come from what the host itself has
    // recorded. When seats decide, the world is not asked. If nothing is found, Players stays
    // empty and Claim refuses, though it still counts the claim.
    if ( Session.AdmitsBySeat() )
    {
        if ( const std::vector<CString>* pSeats = Session.GetSeatsOfClient( nSender ) )
            Players = *pSeats;
    }
    else if ( CGameWorld* pWorld = GetGameWorld( _SessionName ) )
    {
        for ( TParticipant* pParticipant : pWorld->GetParticipants() )
        {
            TPlayer* pPlayer = pParticipant->GetPlayer();
            if ( pPlayer && pPlayer != TPlayer::Null() && pWorld->GetClientOfPlayer( pPlayer->GetName() ) == nSender )
                Players.push_back( pPlayer->GetName() );
        }
    }
    pAccounts->Claim( nSender, _Account, _Key, Players );
}
