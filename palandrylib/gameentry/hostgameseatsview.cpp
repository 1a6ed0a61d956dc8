/*
 * Runs the player slots of a game set-up: it shows a player for each nation of the match and turns
 * clicks and match changes into selection orders. Choices are not written into the rows;
 * PostSelect posts an order in the session, and its effect comes back through OnPlayerSelected.
 * PlayerOfNation is the common way to read who holds a nation. RebuildFor makes the rows,
 * GiveDefaultPlayers then posts the host's players for them, and ApplyNationChoices finally turns
 * the shown players into participant records. Build has to come before RebuildFor can make rows,
 * and Close ends the list's use.
 */
#include "gameentry/hostgameseatsview.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "adjudication/match.h"
#include "foundation/log.h"
#include "gamecommands/setupuserlist.h"
#include "gameentry/avatarselectionoption.h"
#include "gameentry/hostgamecontext.h"
#include "gameentry/hostgameviewhost.h"
#include "gameentry/selectnationlist.h"
#include "gameentry/selectplayerwindow.h"
#include "gamemodel/avatarrepository.h"
#include "gamemodel/map.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gamemodel/playerprofile.h"
#include "gamemodel/playerrepository.h"
#include "gui/gui.h"
#include "gui/layout.h"
#include "network/order.h"
#include "network/session.h"

namespace
{
// The nation list is anchored at the screen's centre; the layout of the
// set-up's figures says where it starts from there.
constexpr int NATION_LIST_CENTRE = 4;
} // namespace

CHostGameSeatsView::CHostGameSeatsView( CHostGameViewHost& Host ) : _Host( Host ) {}

CHostGameSeatsView::~CHostGameSeatsView()
{
    // Harmless after an earlier Close, which left the list pointer null and the window reset.
    Close();
}

// Without a GUI no list is made; GetNationRows then returns an empty vector, so the loops over
// rows do nothing.
void CHostGameSeatsView::Build()
{
    const THostGameContext& Context = _Host.GetContext();
    if ( !Context.pGui )
        return;
    // The position given here is provisional: RebuildFor moves the list to where the row layout
    // puts it.
    _pNationList = new CSelectNationList( Context.pGraphics, _Host.GetSetupUserList(), Context.pGui, CPoint16( 0, 0 ),
                                          NATION_LIST_CENTRE, _Host.GetSession() );
    Context.pGui->PushObject( _pNationList );
}

void CHostGameSeatsView::Close()
{
    // The rows go first, while the list pointer that CloseRows works through is still set.
    CloseRows();
    if ( _pNationList )
    {
        _pNationList->DetachFromUsers();
        _pNationList->Close();
        _pNationList = nullptr;
    }
}

// _ShownMatchName stays as it was, yet the same match still gets new rows afterwards, because
// RebuildFor keeps rows only when there are some.
void CHostGameSeatsView::CloseRows()
{
    if ( _pNationList )
    {
        _pNationList->Hide();
        _pNationList->DeleteAll();
        _pNationList->Clear();
    }
    // The rows were handed this window's raw pointer, so it goes only after they have been taken
    // out of the list.
    _pSelectPlayerWindow.reset();
}

void CHostGameSeatsView::Refresh()
{
    if ( !_pNationList )
        return;
    // All three conditions must hold, otherwise the list and the choice window are both hidden.
    // Showing brings back the list alone; the choice window stays as it is.
    if ( _Host.IsUserAdded() && _Host.GetHostWindow() && !_Host.IsStarted() )
        _pNationList->Show();
    else
        Hide();
}

void CHostGameSeatsView::Hide()
{
    if ( _pNationList )
        _pNationList->Hide();
    if ( _pSelectPlayerWindow )
        _pSelectPlayerWindow->Hide();
}

// A match counts as the one already shown when its localised name equals the last one and rows
// exist. The result is true whenever that test fails, even when there is no list to put rows in.
bool CHostGameSeatsView::RebuildFor( Match& Game )
{
    if ( !GetNationRows().empty() && Game.GetLocalisedName() == _ShownMatchName )
        return false;
    _ShownMatchName = Game.GetLocalisedName();
    CloseRows();
    const THostGameContext& Context = _Host.GetContext();
    if ( !_pNationList || !Context.pGui )
        return true;
    TMap* pMap = Game.GetMap();
    // A match without a map gives an empty vector: no rows are made, and the choice window starts
    // with a null nation.
    const std::vector<TNation*> Nations = pMap ? pMap->GetNations() : std::vector<TNation*>();
    // The rows of this screen lay out by its own layout (closer than the
    // single-player screen's, beside the chat and the scenario).
    CLayout* pRowLayout = Context.pGui->GetTypeOf<CLayout>( CString( "MultiPlayer_Avatar_Layout" ) );
    MORVANE_ASSERT( pRowLayout );
    // The window in which the host picks a nation's computer player, shared
    // by the rows and made anew for every match.
    _pSelectPlayerWindow = std::make_unique<CSelectPlayerWindow>(
        Context.pGui, Context.pGraphics, Context.pPlayers, Context.pBackgroundScene, Context.pAvatarScene,
        _Host.GetSetupUserList(), _pNationList, Nations.empty() ? nullptr : Nations.front() );
    // Where the rows start, from the screen's centre.
    CPositionType* pListAt = pRowLayout ? pRowLayout->GetPosition( CString( "list" ) ) : nullptr;
    const CPoint ListAt = pListAt ? pListAt->GetPosition() : CPoint();
    _pNationList->SetPosition( CPoint16( int16_t( ListAt.x ), int16_t( ListAt.y ) ) );
    // The order of this loop is a rule: the row number is the nation's index in the map, which
    // ClaimNation and GetNationPlayerName rely on.
    for ( size_t i = 0; i < Nations.size(); ++i )
    {
        // A choice already in the set-up user list wins over the default. With 3 computer players
        // and 5 nations without a choice, rows 0 to 2 get players 0 to 2, and rows 3 and 4 get
        // TPlayer::Null().
        TPlayer* pPlayer = PlayerOfNation( Nations[i] );
        if ( pPlayer == TPlayer::Null() )
            pPlayer = DefaultPlayer( i );
        auto* pRow = new CAvatarSelectionOption( pRowLayout, Nations[i], pPlayer, Context.pGui, Context.pGraphics, _pNationList,
                                                 pMap, Context.pPlayers, Context.pAvatars, _Host.GetSetupUserList(),
                                                 Context.pView, Context.pAvatarScene, _pSelectPlayerWindow.get() );
        // Only the host chooses the computer players.
        pRow->OfferPlayerChoice( _Host.IsHost() );
        if ( !_Host.IsHost() )
            pRow->SetTakeHandler( [this]( CAvatarSelectionOption& Taken ) { TakeNation( Taken ); } );
        _pNationList->AddItem( pRow );
    }
    _pNationList->Layout();
    // OnUserAdded ignores people while there are no rows, so those already in the repository are
    // added here, after each rebuild.
    for ( const CList<TPlayer*>::CNode* pNode = Context.pPlayers->GetPlayers().GetHead(); pNode; pNode = pNode->_pNext )
        if ( pNode->_Value->GetType() == PLAYERTYPE_LOCAL_HUMAN || pNode->_Value->GetType() == PLAYERTYPE_REMOTE_HUMAN )
            _pNationList->AddUser( pNode->_Value->GetProfile() );
    return true;
}

void CHostGameSeatsView::GiveDefaultPlayers( Match& Game, bool bRebuilt )
{
    // The host gives the computer players the match names their nations,
    // and every other nation without a player the computer player of its
    // place: every machine then shows the host's choice, whatever order its
    // players folder lists.
    if ( !_Host.IsHost() || !( bRebuilt || _bMatchChosen ) )
        return;
    // Cleared once used, so that a later call for the same rows does not post the players again
    // over choices made since.
    _bMatchChosen = false;
    TPlayerRepository* pPlayers = _Host.GetContext().pPlayers;
    // A saved game gives its people their nations back when they are
    // here. The selections posted here have not run yet, so the nations
    // they give are remembered: the defaults below leave them alone.
    std::set<const TNation*> Given;
    for ( TParticipant* pParticipant : std::vector<TParticipant*>( Game.GetParticipants() ) )
    {
        TPlayer* pPlayer = pParticipant->GetPlayer();
        if ( !pPlayer || pPlayer == TPlayer::Null() )
            continue;
        if ( pPlayer->GetType() != PLAYERTYPE_COMPUTER )
        {
            // A saved person is looked up by name among the players present, and a computer player
            // of that name does not count. If two people were saved and one is here, that one gets
            // the nation back, while the other's nation is left to the loop below.
            TPlayer* pHere = pPlayers->FindPlayer( pPlayer->GetName() );
            pPlayer = pHere != TPlayer::Null() && pHere->GetType() != PLAYERTYPE_COMPUTER ? pHere : TPlayer::Null();
        }
        if ( pPlayer != TPlayer::Null() )
        {
            PostSelect( pPlayer, pParticipant->GetNation() );
            Given.insert( pParticipant->GetNation() );
        }
    }
    // Where the set-up user list has no selection, PlayerOfNation falls back to the row's own
    // player, so this posts what the host's screen already shows. Nations with a selection keep
    // it.
    for ( CAvatarSelectionOption* pRow : GetNationRows() )
        if ( !Given.count( pRow->GetNation() ) && !_Host.GetSetupUserList()->GetSelection( pRow->GetNation()->GetNumericId() ) &&
             PlayerOfNation( pRow->GetNation() ) != TPlayer::Null() )
            PostSelect( PlayerOfNation( pRow->GetNation() ), pRow->GetNation() );
}

void CHostGameSeatsView::OnUserAdded( TPlayer* pPlayer )
{
    if ( _pNationList && !GetNationRows().empty() && pPlayer && pPlayer != TPlayer::Null() )
        _pNationList->AddUser( pPlayer->GetProfile() );
}

void CHostGameSeatsView::OnUserRemoved( TPlayer* pPlayer )
{
    if ( _pNationList && !GetNationRows().empty() && pPlayer && pPlayer != TPlayer::Null() && pPlayer->GetProfile() )
        _pNationList->RemoveUser( pPlayer->GetProfile()->GetName() );
}

void CHostGameSeatsView::OnPlayerSelected( CList<TPlayer*>& Players, const TNumericId& Nation )
{
    // A person holds one nation: the host gives the one the person held
    // before to a free computer player.
    TPlayer* pChosen = Players.GetHead() ? Players.GetHead()->_Value : nullptr;
    // Only the head of the selection counts. Each other row still showing this person is given the
    // first computer player that no row shows; with none free, that row is left alone.
    if ( _Host.IsHost() && pChosen && pChosen != TPlayer::Null() && pChosen->GetType() != PLAYERTYPE_COMPUTER )
        for ( CAvatarSelectionOption* pRow : GetNationRows() )
            if ( pRow->GetNation()->GetNumericId().GetId() != Nation.GetId() && PlayerOfNation( pRow->GetNation() ) == pChosen )
            {
                std::vector<TPlayer*> Pool = FreeComputerPlayers();
                if ( !Pool.empty() )
                    PostSelect( Pool.front(), pRow->GetNation() );
            }
    // A move of this joining machine's person goes on once the nation it
    // left has its computer player.
    TPlayer* pMe = OwnPlayer();
    // Second half of a trade begun in TakeNation. The person holds nation A and clicked B, held by
    // computer player C: C was posted to A first. Once that has run, no row shows the person, and
    // only then is the person posted to B. While any row still shows the person, the move keeps
    // waiting.
    if ( _pPendingNation && pMe != TPlayer::Null() )
    {
        bool bHolds = false;
        for ( CAvatarSelectionOption* pRow : GetNationRows() )
            bHolds = bHolds || PlayerOfNation( pRow->GetNation() ) == pMe;
        if ( !bHolds )
        {
            PostSelect( pMe, _pPendingNation );
            _pPendingNation = nullptr;
        }
    }
    Refresh();
}

// The player is looked up by the user's name at each call, so the result is TPlayer::Null() until
// the repository has that player.
TPlayer* CHostGameSeatsView::OwnPlayer() const
{
    const THostGameContext& Context = _Host.GetContext();
    return Context.pUser && Context.pPlayers ? Context.pPlayers->FindPlayer( Context.pUser->GetName() ) : TPlayer::Null();
}

void CHostGameSeatsView::TakeNation( CAvatarSelectionOption& Row )
{
    TPlayer* pMe = OwnPlayer();
    TPlayer* pThere = PlayerOfNation( Row.GetNation() );
    // A nation held by a person cannot be taken this way, and nothing is posted before this
    // machine's user has been added.
    if ( !_Host.IsUserAdded() || pMe == TPlayer::Null() || pThere->GetType() != PLAYERTYPE_COMPUTER )
        return;
    // A new click replaces a move that is still waiting.
    _pPendingNation = nullptr;
    for ( CAvatarSelectionOption* pHeld : GetNationRows() )
        if ( PlayerOfNation( pHeld->GetNation() ) == pMe )
        {
            // The two trade: the row's computer player takes the nation held
            // so far, then the person this one.
            _pPendingNation = Row.GetNation();
            PostSelect( pThere, pHeld->GetNation() );
            return;
        }
    // The person holds no nation yet, so there is nothing to trade and no need to wait.
    PostSelect( pMe, Row.GetNation() );
}

std::vector<CAvatarSelectionOption*> CHostGameSeatsView::GetNationRows() const
{
    return _pNationList ? _pNationList->GetAvatarRows() : std::vector<CAvatarSelectionOption*>();
}

// The set-up user list's selection comes first; an empty one falls through to the player the row
// was made with. Callers use the result without testing it, so a missing player must stay
// TPlayer::Null() and not become a null pointer.
TPlayer* CHostGameSeatsView::PlayerOfNation( const TNation* pNation ) const
{
    if ( !pNation )
        return TPlayer::Null();
    if ( const CList<TPlayer*>* pChosen = _Host.GetSetupUserList()->GetSelection( pNation->GetNumericId() ) )
        if ( pChosen->GetHead() && pChosen->GetHead()->_Value )
            return pChosen->GetHead()->_Value;
    for ( CAvatarSelectionOption* pRow : GetNationRows() )
        if ( pRow->GetNation() == pNation && pRow->GetPlayer() )
            return pRow->GetPlayer();
    return TPlayer::Null();
}

TPlayer* CHostGameSeatsView::PlayerOfNation( size_t nIndex ) const
{
    const std::vector<CAvatarSelectionOption*> Rows = GetNationRows();
    return nIndex < Rows.size() ? PlayerOfNation( Rows[nIndex]->GetNation() ) : TPlayer::Null();
}

TPlayer* CHostGameSeatsView::DefaultPlayer( size_t nIndex ) const
{
    const std::vector<TPlayer*> Computers = ComputerPlayers();
    return nIndex < Computers.size() ? Computers[nIndex] : TPlayer::Null();
}

CString CHostGameSeatsView::GetNationPlayerName( int nIndex ) const
{
    // A negative index and one past the last row both end at TPlayer::Null(), whose name is then
    // returned.
    TPlayer* pPlayer = nIndex >= 0 ? PlayerOfNation( size_t( nIndex ) ) : TPlayer::Null();
    return pPlayer ? pPlayer->GetName() : CString();
}

// Keeps the repository's order, on which DefaultPlayer's index depends.
std::vector<TPlayer*> CHostGameSeatsView::ComputerPlayers() const
{
    std::vector<TPlayer*> Pool;
    for ( const CList<TPlayer*>::CNode* pNode = _Host.GetContext().pPlayers->GetPlayers().GetHead(); pNode; pNode = pNode->_pNext )
        if ( pNode->_Value->GetType() == PLAYERTYPE_COMPUTER )
            Pool.push_back( pNode->_Value );
    return Pool;
}

// Free means that no row shows the player: with computer players 1 to 5 and rows showing 1, 2, 4
// and a person, 3 and 5 remain. Selections posted but not yet run are not counted.
std::vector<TPlayer*> CHostGameSeatsView::FreeComputerPlayers() const
{
    std::vector<TPlayer*> Pool = ComputerPlayers();
    for ( CAvatarSelectionOption* pRow : GetNationRows() )
        Pool.erase( std::remove( Pool.begin(), Pool.end(), PlayerOfNation( pRow->GetNation() ) ), Pool.end() );
    return Pool;
}

// Nothing changes on this machine at the moment of the call, so code after it still reads the old
// player. The nation must not be null, since its id is read here.
void CHostGameSeatsView::PostSelect( TPlayer* pPlayer, TNation* pNation )
{
    _Host.GetSession()->PostOrder(
        new CSelectPlayerCommand( _Host.GetSetupUserList(), pPlayer, pNation->GetNumericId(), _Host.GetSessionName() ) );
}

void CHostGameSeatsView::ClaimNation( int nIndex )
{
    const std::vector<CAvatarSelectionOption*> Rows = GetNationRows();
    if ( nIndex < 0 || size_t( nIndex ) >= Rows.size() || !_Host.IsUserAdded() )
        return;
    // Goes through the row's own click handling, so a claim by index and a click on the portrait
    // have the same effect.
    Rows[size_t( nIndex )]->OnPortraitClicked();
}

void CHostGameSeatsView::ReplaceLeavingPlayer( const CString& Name )
{
    for ( CAvatarSelectionOption* pRow : GetNationRows() )
    {
        if ( PlayerOfNation( pRow->GetNation() )->GetName() != Name )
            continue;
        // With no computer player left the nation keeps its player; the
        // start then asks for a choice.
        std::vector<TPlayer*> Pool = FreeComputerPlayers();
        // The pool is tested first because the remainder by a size of zero is undefined. The pick
        // is random here, unlike the first free player taken in OnPlayerSelected.
        if ( !Pool.empty() )
            PostSelect( Pool[size_t( std::rand() ) % Pool.size()], pRow->GetNation() );
        // One match is enough, as a person holds one nation.
        return;
    }
}

void CHostGameSeatsView::OnRandomPlayers()
{
    if ( !_Host.IsHost() )
        return;
    // The pool holds all computer players, including those shown now, so a nation may draw the one
    // it already has.
    std::vector<TPlayer*> Pool = ComputerPlayers();
    for ( CAvatarSelectionOption* pRow : GetNationRows() )
    {
        if ( Pool.empty() )
            break;
        // People keep their nations and use up nothing from the pool.
        if ( PlayerOfNation( pRow->GetNation() )->GetType() != PLAYERTYPE_COMPUTER )
            continue;
        const size_t nPick = size_t( std::rand() ) % Pool.size();
        PostSelect( Pool[nPick], pRow->GetNation() );
        // The posted choices do not show in the rows yet, so removing the pick is what keeps two
        // nations from drawing the same player. With 5 players and 3 nations the draws are from 5,
        // 4 and 3; once the pool is empty, the remaining rows keep their player.
        Pool.erase( Pool.begin() + std::ptrdiff_t( nPick ) );
    }
}

// Seven rows with 4 computer players, 2 people and 1 player of type PLAYERTYPE_NEW give nHumans 2
// and nNotArrived 1.
CHostGameSeatsView::TSeatCount CHostGameSeatsView::CountSeats() const
{
    TSeatCount Count;
    for ( CAvatarSelectionOption* pRow : GetNationRows() )
    {
        const int nType = PlayerOfNation( pRow->GetNation() )->GetType();
        if ( nType == PLAYERTYPE_COMPUTER )
            continue;
        if ( nType == PLAYERTYPE_NEW || nType == PLAYERTYPE_NONE )
            ++Count.nNotArrived;
        else
            ++Count.nHumans;
    }
    return Count;
}

std::map<int, std::vector<CString>> CHostGameSeatsView::PlayersOfClients() const
{
    std::map<int, std::vector<CString>> PlayersOfClient;
    CSetupUserList* pUsers = _Host.GetSetupUserList();
    for ( CAvatarSelectionOption* pRow : GetNationRows() )
    {
        TPlayer* pPlayer = PlayerOfNation( pRow->GetNation() );
        const int nOwner = pUsers ? pUsers->GetOwnerClientId( pPlayer->GetName() ) : NO_CLIENT_ID;
        // A client whose players hold no nation gets no entry in the map, so a caller must not
        // expect every client's id as a key.
        if ( pPlayer->GetType() != PLAYERTYPE_COMPUTER && nOwner != NO_CLIENT_ID )
            PlayersOfClient[nOwner].push_back( pPlayer->GetName() );
    }
    return PlayersOfClient;
}

void CHostGameSeatsView::ApplyNationChoices( Match& Game ) const
{
    const THostGameContext& Context = _Host.GetContext();
    std::vector<TParticipantRecord> Records;
    for ( CAvatarSelectionOption* pRow : GetNationRows() )
    {
        TPlayer* pPlayer = PlayerOfNation( pRow->GetNation() );
        TAvatar* pAvatar = nullptr;
        // The stored avatar name ends in "3D", two characters, so only a longer name has something
        // in front of it to match.
        if ( Context.pAvatars && pPlayer->GetAvatarName().GetLength() > 2 )
        {
            const CString Avatar = pPlayer->GetAvatarName();
            for ( TAvatar* pCandidate : Context.pAvatars->GetAvatars() )
                if ( pCandidate->GetName() + CString( "3D" ) == Avatar )
                    pAvatar = pCandidate;
        }
        Records.emplace_back( pPlayer, pRow->GetNation(), pAvatar, Game.GetMap(), Context.pPlayers );
    }
    Game.BuildParticipants( Records );
}
