/*
 * Keeps the people who join a game being set up, which client each belongs to, and which player is
 * selected for each nation. Changes arrive as orders: IsValid judges one by its sender, Execute
 * finds the target list, and the list updates the player repository and its own maps and then
 * tells its listeners, except that a removal is announced beforehand. An order owns a private copy
 * of its player, while the list works with the repository's object of the same name, so the name
 * is what links the two. Removed players are parked instead of deleted, because a nation's
 * selection may still point to them.
 */
#include "gamecommands/setupuserlist.h"

#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/log.h"
#include "foundation/parser.h"
#include "foundation/session.h"
#include "foundation/writer.h"
#include "gamemodel/mapset.h"
#include "gamemodel/player.h"
#include "gamemodel/playerprofile.h"
#include "gamemodel/playerrepository.h"
#include "gamecommands/sounds.h"
#include "system/sound.h"

namespace
{
// Two missing profiles do not count as equal: the answer is false as soon as either pointer is
// null.
bool SameProfileName( const TPlayerProfile* pProfile, const TPlayerProfile* pLocal )
{
    return pProfile && pLocal && pProfile->GetName() == pLocal->GetName();
}
}

// Takes ownership of a player that has already left the repository. The pointer must not be null,
// and handing in the same player twice would delete it twice at program end.
void RetirePlayer( TPlayer* pPlayer )
{
    // A shared profile (this machine's user's) may end before the player:
    // the player lets it go and keeps only a profile of its own.
    if ( pPlayer->GetProfile() && !pPlayer->GetProfile()->IsOwned() )
        pPlayer->SetProfile( nullptr );
    // The static vector keeps retired players alive until the program ends. RemoveHumanPlayer does
    // not clear _Selection, so without this the selection lists would hold dangling pointers.
    static std::vector<std::unique_ptr<TPlayer>> s_Retired;
    s_Retired.emplace_back( pPlayer );
}

// ---------------------------------------------------------------------------
// The list

namespace
{
// The newest list of each session.
std::map<CString, CSetupUserList*>& ListsOfSessions()
{
    // As a function-local static, the map is built on first use and so exists before the first
    // list registers in it.
    static std::map<CString, CSetupUserList*> s_Lists;
    return s_Lists;
}
}

CSetupUserList::CSetupUserList( const CString& SessionName, TPlayerRepository* pRepository,
                                TPlayerProfile* pLocalProfile )
    : CRefObject( CID( 0u, 0, NewIDNumber( SessionName ) ), SessionName ), _pRepository( pRepository ),
      _pLocalProfile( pLocalProfile )
{
    // A newer list for the same session takes over the entry; the older list still exists but is
    // no longer found by session name.
    ListsOfSessions()[ SessionName ] = this;
}

CSetupUserList::~CSetupUserList()
{
    // Erases by pointer and not by session name. If list A is followed by list B in one session
    // and A is destroyed afterwards, the entry holds B and stays; erasing by name would lose B.
    std::erase_if( ListsOfSessions(), [ this ]( const auto& Entry ) { return Entry.second == this; } );
}

CSetupUserList* FindSetupUserList( const CString& SessionName )
{
    auto Found = ListsOfSessions().find( SessionName );
    return Found == ListsOfSessions().end() ? nullptr : Found->second;
}

void CSetupUserList::AddHumanPlayer( TPlayer* pPlayer, int nOwnerClientId )
{
    if ( !pPlayer || pPlayer == TPlayer::Null() || !_pRepository )
        return;
    // Client ids decide when both are known: owner 2 on client 2 is local, owner 2 on client 3 is
    // remote. If either id is missing, the player counts as local when its profile has the same
    // name as this machine's profile.
    const int nOwnClientId = GetSessionClientId( _SessionName );
    const bool bLocal = nOwnerClientId != NO_CLIENT_ID && nOwnClientId != NO_CLIENT_ID
                            ? nOwnerClientId == nOwnClientId
                            : SameProfileName( pPlayer->GetProfile(), _pLocalProfile );
    if ( bLocal )
    {
        // This machine's user plays with this machine's own profile.
        TPlayerProfile* pProfile = pPlayer->GetProfile();
        if ( pProfile != _pLocalProfile )
        {
            // A profile of the player's own, such as one that came with it, is deleted before the
            // shared local one takes its place. A profile that is not owned belongs to someone
            // else and is only let go.
            if ( pProfile && pProfile->IsOwned() )
                delete pProfile;
            pPlayer->SetProfile( _pLocalProfile );
        }
        pPlayer->SetType( PLAYERTYPE_LOCAL_HUMAN );
    }
    else
    {
        GetSound()->Play( SOUND_CONNECTION_OPEN );
        pPlayer->SetType( PLAYERTYPE_REMOTE_HUMAN );
    }
    // Names are unique in the repository. For a name already present nothing is added, its
    // recorded owner stays and listeners hear nothing.
    if ( _pRepository->FindPlayer( pPlayer->GetName() ) != TPlayer::Null() )
        return;
    // The repository gets a new object because pPlayer usually belongs to the order, whose
    // destructor deletes it.
    TPlayer* pAdded = new TStandardPlayer( pPlayer->GetName(), pPlayer->GetAvatarName(), pPlayer->GetAvatarId(),
                                           pPlayer->GetAiExe(), pPlayer->GetProfile(), pPlayer->GetType(),
                                           pPlayer->IsFemale() );
    _pRepository->AddPlayer( pAdded );
    // An unknown owner is not recorded, and GetOwnerClientId then answers NO_CLIENT_ID for that
    // name, just as for a player never added.
    if ( nOwnerClientId != NO_CLIENT_ID )
        _OwnerOfPlayer[ pAdded->GetName() ] = nOwnerClientId;
    _Listeners.Notify( [&]( CSetupUserListListener* pListener ) { pListener->OnPlayerAdded( pAdded ); } );
}

void CSetupUserList::RemoveHumanPlayer( TPlayer* pPlayer )
{
    if ( !pPlayer || !_pRepository )
        return;
    // The order brings only a copy, so the repository's own object is looked up by name. From here
    // on pFound is used, not pPlayer.
    TPlayer* pFound = _pRepository->FindPlayer( pPlayer->GetName() );
    if ( pFound == TPlayer::Null() )
        return;
    // Listeners are told first, while the player is still in the repository and its owner can
    // still be asked for.
    _Listeners.Notify( [&]( CSetupUserListListener* pListener ) { pListener->OnPlayerRemoved( pFound ); } );
    _OwnerOfPlayer.erase( pFound->GetName() );
    // Retiring takes ownership, so it happens only when the repository really gave the player up.
    if ( _pRepository->TakePlayer( pFound ) )
        RetirePlayer( pFound );
}

void CSetupUserList::SelectPlayer( TPlayer* pPlayer, const TNumericId& Nation )
{
    // The list must hold the repository's object, because the order's copy dies with the order.
    // Without a player or a repository, the null player is recorded instead.
    TPlayer* pRecorded =
        pPlayer && _pRepository ? _pRepository->FindPlayer( pPlayer->GetName() ) : TPlayer::Null();
    // The index operator creates an empty slot the first time a nation is chosen, so the list
    // itself still has to be made below.
    std::unique_ptr<CList<TPlayer*>>& pList = _Selection[ static_cast<unsigned char>( Nation.GetId() ) ];
    if ( !pList )
        pList = std::make_unique<CList<TPlayer*>>();
    MORVANE_ASSERT( !pList->IsLocked() );
    // The new choice replaces the old one, so after each call the nation's list has exactly one
    // entry, possibly the null player.
    pList->RemoveAll();
    pList->AddTail( pRecorded );
    _Listeners.Notify( [&]( CSetupUserListListener* pListener ) { pListener->OnPlayerSelected( *pList, Nation ); } );
}

// Null means that nothing was ever selected for the nation. A list that holds the null player is a
// different answer, so callers check both the pointer and the entry.
const CList<TPlayer*>* CSetupUserList::GetSelection( const TNumericId& Nation ) const
{
    auto Found = _Selection.find( static_cast<unsigned char>( Nation.GetId() ) );
    return Found == _Selection.end() ? nullptr : Found->second.get();
}

// Returns each nation that has a selection entry, whoever is in it: a computer player or the null
// player counts as well as a person.
std::vector<int> CSetupUserList::GetSelectedNations() const
{
    std::vector<int> Nations;
    for ( const auto& Entry : _Selection )
        Nations.push_back( Entry.first );
    return Nations;
}

int CSetupUserList::GetOwnerClientId( const CString& PlayerName ) const
{
    auto Found = _OwnerOfPlayer.find( PlayerName );
    return Found == _OwnerOfPlayer.end() ? NO_CLIENT_ID : Found->second;
}

// Owners are stored by player name, so finding a client means going through the entries.
// RemoveHumanPlayer erases the entry, which frees the client to add a person again.
bool CSetupUserList::HasPersonOf( int nClientId ) const
{
    for ( const auto& Entry : _OwnerOfPlayer )
        if ( Entry.second == nClientId )
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// The commands' common part

CSetupUserListCommand::CSetupUserListCommand( int nType )
    : COrder( nType, false, MORVANE_HOST, 0 ), _nType( nType ), _pPlayer( TPlayer::Null() )
{
}

CSetupUserListCommand::CSetupUserListCommand( int nType, CSetupUserList* pTarget, const CString& SessionName )
    : COrder( nType, false, MORVANE_HOST, 0 ), _nType( nType ), _Target( pTarget, SessionName ),
      _pPlayer( TPlayer::Null() )
{
    _SessionName = SessionName;
}

// The player is copied deeply, since each command deletes its own in the destructor. A member-wise
// copy would make two commands delete the same player. The Clone methods rely on this.
CSetupUserListCommand::CSetupUserListCommand( const CSetupUserListCommand& Other )
    : COrder( Other ), _nType( Other._nType ), _Target( Other._Target ), _pPlayer( CopyPlayer( Other._pPlayer ) )
{
}

CSetupUserListCommand::~CSetupUserListCommand()
{
    SetPlayer( TPlayer::Null() );
}

// The null player is a shared object and is passed on as it is; any other player is duplicated,
// and the caller owns the result. The type is set explicitly so that the copy matches the source.
TPlayer* CSetupUserListCommand::CopyPlayer( const TPlayer* pPlayer )
{
    if ( !pPlayer || pPlayer == TPlayer::Null() )
        return TPlayer::Null();
    TStandardPlayer* pCopy = new TStandardPlayer( *pPlayer );
    pCopy->SetType( pPlayer->GetType() );
    return pCopy;
}

// Takes ownership of pPlayer and deletes the one held before, but never the shared null player. A
// null pointer is turned into the null player, so _pPlayer can be dereferenced without a test.
// Passing the player already held would leave a dangling pointer.
void CSetupUserListCommand::SetPlayer( TPlayer* pPlayer )
{
    if ( _pPlayer != TPlayer::Null() )
        delete _pPlayer;
    _pPlayer = pPlayer ? pPlayer : TPlayer::Null();
}

CSetupUserList* CSetupUserListCommand::TargetForExecute() const
{
    CSetupUserList* pTarget = Target();
    if ( !pTarget )
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped a set-up command: the user list is not here" << std::endl;
    return pTarget;
}

// Fixes the order of the output: base fields, target, then payload. Derived commands override
// WritePayload and call the base version first, so their own keys follow the player.
void CSetupUserListCommand::Write( CWriter& Writer ) const
{
    COrder::Write( Writer );
    _Target.Write( Writer, KW_setupuserlist );
    WritePayload( Writer );
}

void CSetupUserListCommand::WritePayload( CWriter& Writer ) const
{
    // The null player writes an empty block, which reads back as a player
    // without a name.
    Writer.WriteObject( KW_player, *_pPlayer );
}

void CSetupUserListCommand::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_setupuserlist )
        _Target.Read( Parser );
    else if ( nKey == KW_player )
    {
        TStandardPlayer* pPlayer = new TStandardPlayer();
        // The command owns the new player before it is filled, so it is not leaked if reading is
        // cut short. A repeated player block replaces the earlier one here.
        SetPlayer( pPlayer );
        Parser.ReadObject( *pPlayer );
    }
    else
        COrder::ReadToken( Parser, nKey );
}

// ---------------------------------------------------------------------------
// addhumanplayertogamecommand

CAddHumanPlayerToGameCommand::CAddHumanPlayerToGameCommand()
    : CSetupUserListCommand( KW_addhumanplayertogamecommand ), _nOwnerClientId( NO_CLIENT_ID )
{
}

// A negative owner id means this machine: 3 stays 3, while -1 becomes the client id of the named
// session, or NO_CLIENT_ID without such a session.
CAddHumanPlayerToGameCommand::CAddHumanPlayerToGameCommand( CSetupUserList* pTarget, const TPlayer* pPlayer,
                                                            const CString& SessionName, int nOwnerClientId )
    : CSetupUserListCommand( KW_addhumanplayertogamecommand, pTarget, SessionName ),
      _nOwnerClientId( nOwnerClientId >= 0 ? nOwnerClientId : GetSessionClientId( SessionName ) )
{
    if ( pPlayer && pPlayer != TPlayer::Null() )
    {
        TStandardPlayer* pCopy = new TStandardPlayer( *pPlayer );
        const bool bLocal = pTarget && SameProfileName( pPlayer->GetProfile(), pTarget->GetLocalProfile() );
        // This type is only a first setting by profile name; AddHumanPlayer decides it again on
        // the machine that runs the command.
        pCopy->SetType( bLocal ? PLAYERTYPE_LOCAL_HUMAN : PLAYERTYPE_REMOTE_HUMAN );
        SetPlayer( pCopy );
    }
}

void CAddHumanPlayerToGameCommand::WritePayload( CWriter& Writer ) const
{
    CSetupUserListCommand::WritePayload( Writer );
    // An unknown owner is left out of the text, and the reader keeps the NO_CLIENT_ID from its
    // default constructor. AddHumanPlayer then falls back to comparing profile names.
    if ( _nOwnerClientId != NO_CLIENT_ID )
        Writer.WriteInt( KW_userindex, _nOwnerClientId );
}

void CAddHumanPlayerToGameCommand::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_player )
    {
        // The first player block counts; a later one is passed over.
        if ( _pPlayer != TPlayer::Null() )
        {
            Parser.SkipValue();
            return;
        }
        CSetupUserListCommand::ReadToken( Parser, nKey );
    }
    else if ( nKey == KW_userindex )
        Parser.ReadInt( _nOwnerClientId );
    else
        CSetupUserListCommand::ReadToken( Parser, nKey );
}

void CAddHumanPlayerToGameCommand::Execute()
{
    if ( CSetupUserList* pTarget = TargetForExecute() )
        pTarget->AddHumanPlayer( _pPlayer, _nOwnerClientId );
}

COrder* CAddHumanPlayerToGameCommand::Clone( const CString& SessionName ) const
{
    CAddHumanPlayerToGameCommand* pCopy = new CAddHumanPlayerToGameCommand( *this );
    pCopy->SetSessionName( SessionName );
    return pCopy;
}

bool CAddHumanPlayerToGameCommand::IsValid() const
{
    CSetupUserList* pTarget = Target();
    if ( !pTarget )
        return false;
    const int nSender = GetSenderId();
    // The rules below bind clients only; an order without a sender or from the host needs nothing
    // but its target list.
    if ( nSender == NO_CLIENT_ID || nSender == HOST_CLIENT_ID )
        return true;
    // A client adds its own user only, one person per machine, under a name
    // that is free.
    if ( _pPlayer == TPlayer::Null() || _pPlayer->GetName().IsEmpty() || _nOwnerClientId != nSender )
        return false;
    // The check uses the recorded owners, so a client's second person is refused even under a
    // different name.
    if ( pTarget->HasPersonOf( nSender ) )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Refused the player " << _pPlayer->GetName() << " of client " << nSender
                                           << ": its machine has a person in the game";
        return false;
    }
    TPlayerRepository* pRepository = pTarget->GetPlayerRepository();
    if ( pRepository && pRepository->FindPlayer( _pPlayer->GetName() ) != TPlayer::Null() )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Refused the player name " << _pPlayer->GetName() << " of client "
                                           << nSender << ": it is taken";
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// removehumanplayerfromgamecommand

CRemoveHumanPlayerFromGameCommand::CRemoveHumanPlayerFromGameCommand()
    : CSetupUserListCommand( KW_removehumanplayerfromgamecommand )
{
}

CRemoveHumanPlayerFromGameCommand::CRemoveHumanPlayerFromGameCommand( CSetupUserList* pTarget,
                                                                      const TPlayer* pPlayer,
                                                                      const CString& SessionName )
    : CSetupUserListCommand( KW_removehumanplayerfromgamecommand, pTarget, SessionName )
{
    // The command keeps its own copy, so the caller's player may go away before the command runs.
    SetPlayer( CopyPlayer( pPlayer ) );
}

void CRemoveHumanPlayerFromGameCommand::Execute()
{
    GetSound()->Play( SOUND_CONNECTION_LOST );
    if ( CSetupUserList* pTarget = TargetForExecute() )
        pTarget->RemoveHumanPlayer( _pPlayer );
}

COrder* CRemoveHumanPlayerFromGameCommand::Clone( const CString& SessionName ) const
{
    CRemoveHumanPlayerFromGameCommand* pCopy = new CRemoveHumanPlayerFromGameCommand( *this );
    pCopy->SetSessionName( SessionName );
    return pCopy;
}

bool CRemoveHumanPlayerFromGameCommand::IsValid() const
{
    return Target() != nullptr;
}

// ---------------------------------------------------------------------------
// selectplayercommand

CSelectPlayerCommand::CSelectPlayerCommand() : CSetupUserListCommand( KW_selectplayercommand ), _Nation( 255 ) {}

CSelectPlayerCommand::CSelectPlayerCommand( CSetupUserList* pTarget, TPlayer* pPlayer, const TNumericId& Nation,
                                            const CString& SessionName )
    : CSetupUserListCommand( KW_selectplayercommand, pTarget, SessionName ), _Nation( Nation )
{
    // The copy serves only to carry the name; SelectPlayer looks up the repository's player by it
    // when the command runs.
    SetPlayer( CopyPlayer( pPlayer ) );
}

void CSelectPlayerCommand::WritePayload( CWriter& Writer ) const
{
    CSetupUserListCommand::WritePayload( Writer );
    Writer.WriteObject( KW_nation, _Nation );
}

void CSelectPlayerCommand::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_nation )
        Parser.ReadObject( _Nation );
    else
        CSetupUserListCommand::ReadToken( Parser, nKey );
}

void CSelectPlayerCommand::Execute()
{
    if ( CSetupUserList* pTarget = TargetForExecute() )
        pTarget->SelectPlayer( _pPlayer, _Nation );
}

COrder* CSelectPlayerCommand::Clone( const CString& SessionName ) const
{
    CSelectPlayerCommand* pCopy = new CSelectPlayerCommand( *this );
    pCopy->SetSessionName( SessionName );
    return pCopy;
}

// A client gives the nation its own person holds to a computer player of
// the game (before that person takes another nation).
bool CSelectPlayerCommand::IsReleaseBy( const CSetupUserList& Target, int nSender ) const
{
    // The chosen player is judged by the repository's record, not by the type that came with the
    // order, so a client cannot pass off a person as a computer player.
    TPlayerRepository* pRepository = Target.GetPlayerRepository();
    TPlayer* pComputer = pRepository ? pRepository->FindPlayer( _pPlayer->GetName() ) : TPlayer::Null();
    if ( pComputer == TPlayer::Null() || pComputer->GetType() != PLAYERTYPE_COMPUTER )
        return false;
    // Looking at the head is enough, because SelectPlayer leaves a single entry in each list.
    const CList<TPlayer*>* pHeld = Target.GetSelection( _Nation );
    TPlayer* pHolder = pHeld && pHeld->GetHead() ? pHeld->GetHead()->_Value : nullptr;
    // The holder must be the very object the repository has under that name, which rules out a
    // retired player, and it must belong to the sender. Client 2 may thus release the nation its
    // own person holds, but not one held by the person of client 3.
    return pHolder && pHolder != TPlayer::Null() && pHolder->GetType() != PLAYERTYPE_COMPUTER &&
           pRepository->FindPlayer( pHolder->GetName() ) == pHolder && Target.GetOwnerClientId( pHolder->GetName() ) == nSender;
}

bool CSelectPlayerCommand::IsValid() const
{
    CSetupUserList* pTarget = Target();
    if ( !pTarget || !_pPlayer )
        return false;
    const int nSender = GetSenderId();
    if ( nSender == NO_CLIENT_ID || nSender == HOST_CLIENT_ID )
        return true;
    // A client chooses only its own player, for a nation of the game that
    // no other machine's person still in the game holds.
    if ( _Nation.GetId() >= MAX_NO_OF_NATIONS )
        return false;
    if ( _pPlayer == TPlayer::Null() )
        return false;
    // A player the sender does not own is acceptable in one case only, when the sender hands its
    // own nation to a computer player.
    if ( pTarget->GetOwnerClientId( _pPlayer->GetName() ) != nSender )
        return IsReleaseBy( *pTarget, nSender );
    // A machine plays one nation: a client whose person holds another
    // nation takes no second one (the start counts one nation per user).
    for ( int nNation : pTarget->GetSelectedNations() )
    {
        // Choosing the nation already held is allowed, so only the other nations are searched. If
        // client 2's person holds 3 and asks for 5, the entry of 3 refuses it; after 3 is released
        // to a computer player, the same request passes this loop.
        if ( nNation == int( _Nation.GetId() ) )
            continue;
        const CList<TPlayer*>* pOther = pTarget->GetSelection( TNumericId( nNation ) );
        for ( CList<TPlayer*>::CNode* pNode = pOther ? pOther->GetHead() : nullptr; pNode; pNode = pNode->_pNext )
            if ( pNode->_Value && pNode->_Value != TPlayer::Null() &&
                 ( pNode->_Value->GetName() == _pPlayer->GetName() ||
                   pTarget->GetOwnerClientId( pNode->_Value->GetName() ) == nSender ) )
                return false;
    }
    // The nation is blocked only by a person who is still in the repository and belongs to another
    // client. Computer players, the null player, retired players and the sender's own person do
    // not stand in the way, and neither does a nation without a selection.
    if ( const CList<TPlayer*>* pHeld = pTarget->GetSelection( _Nation ) )
        for ( CList<TPlayer*>::CNode* pNode = pHeld->GetHead(); pNode; pNode = pNode->_pNext )
        {
            TPlayer* pHolder = pNode->_Value;
            const bool bPerson = pHolder && pHolder != TPlayer::Null() && pHolder->GetType() != PLAYERTYPE_COMPUTER;
            if ( bPerson && pTarget->GetPlayerRepository() &&
                 pTarget->GetPlayerRepository()->FindPlayer( pHolder->GetName() ) == pHolder &&
                 pTarget->GetOwnerClientId( pHolder->GetName() ) != nSender )
                return false;
        }
    return true;
}
