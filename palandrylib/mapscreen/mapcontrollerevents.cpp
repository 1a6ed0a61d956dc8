// The game screen's player events (lost players, a lost host, a newcomer),
// draw offers, the orders window, the speak-to row, the year's figures and
// the save window's list of saved games.

#include <algorithm>
#include <filesystem>
#include <set>

#include "adjudication/agreementconflictfinder.h"
#include "adjudication/match.h"
#include "foundation/blob.h"
#include "foundation/internationalizedtext.h"
#include "foundation/keywords.h"
#include "foundation/log.h"
#include "foundation/memoryfile.h"
#include "foundation/writer.h"
#include "gamecommands/commands.h"
#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gamemodel/playerrepository.h"
#include "gameworld/gameworld.h"
#include "gui/editbox.h"
#include "gui/fixedwindow.h"
#include "gui/gui.h"
#include "gui/layout.h"
#include "gui/listbox.h"
#include "gui/listboxtype.h"
#include "gui/textbox.h"
#include "mapscreen/avatarrow.h"
#include "mapscreen/mapcontroller.h"
#include "panels/ingamepanels.h"
#include "client/clientapplication.h"
#include "gameworld/interfacesettings.h"
#include "mapscreen/savefileoption.h"
#include "mapscreen/speaktooption.h"
#include "markers/currentorderrow.h"
#include "negotiation/expressions.h"
#include "negotiation/expressionset.h"
#include "negotiation/language.h"
#include "network/session.h"
#include "network/sessioninfo.h"
#include "system/sound.h"

namespace
{
// Compared with a player's type to tell computer players from people: they are left out of the
// list sent to a newcomer, and they are the ones who may replace a lost player.
constexpr int PLAYER_TYPE_COMPUTER = 3;
constexpr int SOUND_PLAYER_EVENT = 16;
constexpr int SOUND_WINDOW_CLOSE = 81;
constexpr int SOUND_WINDOW_OPEN = 82;

// Covers games entered through the lobby as well as plain network games. Lost players are handled
// only in these two kinds.
bool IsNetworkGame( int nKind )
{
    return nKind == GAME_KIND_NETWORK || nKind == GAME_KIND_LOBBY;
}

} // namespace

// ---------------------------------------------------------------------------
// Network notifications

void CMapController::OnNetworkNotification( int nCode )
{
    // The cases build on one another: the host-left flag set by a lost server or a take-over
    // changes what later cases say and start. Nothing in this switch clears it.
    switch ( nCode )
    {
    case NOTIFY_CLIENTS_LOST:
    {
        // The clients lost since the last notification (a take-over loses
        // the old host and whoever did not come back at once) are the
        // latest entries of the session's list.
        const std::vector<int>& All = _pSession->GetLostClients();
        const long nTotal = _pSession->GetLostClientCount();
        // The difference between the running total and the count already handled gives the new
        // losses. With a total of 5, 3 handled and 5 entries in the list, the last 2 are taken.
        // The clamp keeps the step back from the end inside the list, so a shorter list yields all
        // its entries and a total below the handled count yields none.
        const size_t nNew = size_t( std::clamp( nTotal - long( _nLostClientsHandled ), 0L, long( All.size() ) ) );
        const std::vector<int> Lost( All.end() - std::ptrdiff_t( nNew ), All.end() );
        // The total is stored, not the number of entries copied, so the next notification counts
        // on from here even when the list held fewer.
        _nLostClientsHandled = size_t( nTotal );
        // A machine that took over hosting runs the computer players from
        // now on.
        if ( _bHostLeft && _pSession->IsHost() && _bGameStarted && _AIControllers.empty() )
        {
            // The condition asks for an empty controller list, so a machine that already runs
            // computer players does not get a second set when another client is lost.
            CreateAIControllers();
            NotifyAIControllers();
        }
        for ( int nId : Lost )
            OnClientLost( std::uint32_t( nId ) );
        PlayInterfaceSound( SOUND_PLAYER_EVENT );
        break;
    }
    case NOTIFY_CLIENT_JOINED:
    {
        // Only the host answers a newcomer; on the other machines the notification has no effect.
        if ( !_pSession->IsHost() )
            break;
        const int nPeer = _pSession->GetNewPeerIndex();
        // Who plays: the people of the match, for the newcomer's lists.
        std::vector<TPlayer*> People;
        for ( TParticipant* pParticipant : GetMatch()->GetParticipants() )
            if ( pParticipant->GetPlayer() && pParticipant->GetPlayer()->GetType() != PLAYER_TYPE_COMPUTER )
                People.push_back( pParticipant->GetPlayer() );
        try
        {
            if ( !People.empty() )
            {
                CBlob Players;
                {
                    // The writer lives in a scope of its own, so it is destroyed before the blob
                    // is sent and cannot still be writing to it at that moment.
                    CWriter Writer( new CMemoryFile( &Players, true, FILE_MODE_BINARY ) );
                    Writer.WriteKey( KW_playerlist );
                    Writer.BeginBlock();
                    for ( TPlayer* pPlayer : People )
                        Writer.WriteObject( KW_player, *pPlayer );
                    Writer.EndBlock();
                }
                _pSession->SendApplicationMessage( Players, nPeer );
            }
            // The configuration goes out after the player list, and also when there are no people
            // to list.
            CBlob Configuration;
            {
                CWriter Writer( new CMemoryFile( &Configuration, true, FILE_MODE_BINARY ) );
                Writer.WriteObject( KW_session_configuration, _pSession->GetSessionInfo() );
            }
            _pSession->SendApplicationMessage( Configuration, nPeer );
        }
        catch ( const CException& Error )
        {
            // A failure while writing or sending is logged and the host's game goes on. The
            // newcomer may then have received the player list without the configuration.
            MORVANE_LOG( LOG_APPLICATION_DEBUG ) << Error.GetDescription() << std::endl;
        }
        break;
    }
    case NOTIFY_SERVER_LOST:
        // The host is gone: a machine takes over and the players of the
        // host are handed over like any that leave; the windows that say
        // so say first that the host left.
        _bHostLeft = true;
        break;
    case NOTIFY_TAKING_OVER:
        // This machine hosts from now on: its lost-player window offers the
        // host's choices.
        _bHostLeft = true;
        // The window is looked up by name, so a repeated notification does not build it twice.
        // Before the screen is entered, or outside network games, only the flag is set.
        if ( _bEntered && IsNetworkGame( _nKind ) && !GetWindow( CString( "PlayerLostwindowHost" ) ) )
        {
            // The old window is hidden while _pPlayerLostWindow still points to it. After the
            // pointer is replaced, the hiding done through it would no longer reach that window,
            // which could stay open.
            ShowWindow( _pPlayerLostWindow, false );
            _pPlayerLostWindow = MakeWindow( CString( "PlayerLostwindowHost" ), 0 );
            Wire( _pPlayerLostWindow, "SaveAndQuit", &CMapController::SaveMultiplayerGameButton );
            Wire( _pPlayerLostWindow, "UseAI", &CMapController::UseAIForLostPlayers );
            ShowWindow( _pPlayerLostWindow, false );
        }
        break;
    case NOTIFY_TAKE_OVER_FAILED:
        // A lobby notice still open is confirmed first: that restores the window's own texts and
        // clears the flag. Otherwise the player's confirmation would only close the window instead
        // of saving and leaving, and the late restore would overwrite the text set next.
        if ( _bLobbyMessage )
            OnServerLostConfirmed();
        if ( _bHostLeft )
            SetWindowText( _pServerLost, "Infotext", Localise( "The host has left the game and no machine could take it over." ) );
        ShowWindow( _pServerLost, true );
        if ( _pServerLost )
            _pServerLost->BringToFront();
        PlayInterfaceSound( SOUND_PLAYER_EVENT );
        break;
    default: break;
    }
}

// Puts a sentence about the departed host on a line above the given text. Which sentence it is
// depends on whether this machine hosts now; as long as no host has left, the text comes back
// unchanged.
CString CMapController::AfterHostLeft( const CString& Text ) const
{
    if ( !_bHostLeft )
        return Text;
    return Localise( _pSession->IsHost() ? "The host has left the game. This machine hosts it from now on."
                                         : "The host has left the game. Another machine hosts it from now on." ) +
           CString( "\n" ) + Text;
}

void CMapController::OnClientLost( std::uint32_t nClientId )
{
    // Only the host offers the choice and posts the loss, so several machines do not report the
    // same player. Losses before all players are here pass without a window.
    if ( !_pSession->IsHost() || !_bAllPlayersHere || !IsNetworkGame( _nKind ) )
        return;
    const CString Name = _ClientNames[nClientId];
    SetWindowText( _pPlayerLostWindow, "Infotext", AfterHostLeft( LocaliseName( "Player $Name:%s$ dropped. Select Action!", Name ) ) );
    ShowWindow( _pPlayerLostWindow, true );
    // The name is kept until UseAIForLostPlayers finds a replacement. Several losses add up here,
    // while the window names only the latest.
    _LostPlayers.push_back( Name );
    _pSession->PostOrder( new CPlayerLost( _pLostHandler.get(), Name, _pSession->GetName() ) );
}

// Pairs the lost names in order with free computer players from the match's repository and posts
// one change for each pair.
void CMapController::UseAIForLostPlayers()
{
    if ( !_pSession->IsHost() )
        return;
    TPlayerRepository* pPlayers = GetMatch()->GetPlayerRepository();
    // Names already in play, taken from the current participants. Names are compared, not player
    // pointers.
    std::set<std::string> Taken;
    for ( TParticipant* pParticipant : _pGameWorld->GetParticipants() )
        if ( pParticipant->GetPlayer() )
            Taken.insert( pParticipant->GetPlayer()->GetName().GetCharPtr() );
    std::vector<CString> Left;
    for ( const CString& Lost : _LostPlayers )
    {
        TPlayer* pChosen = nullptr;
        if ( pPlayers )
            for ( const CList<TPlayer*>::CNode* pNode = pPlayers->GetPlayers().GetHead(); pNode && !pChosen;
                  pNode = pNode->_pNext )
                if ( pNode->_Value->GetType() == PLAYER_TYPE_COMPUTER && !Taken.count( pNode->_Value->GetName().GetCharPtr() ) )
                    pChosen = pNode->_Value;
        // No free computer player: the name waits for the next choice.
        if ( !pChosen )
        {
            // With two names lost and one computer player free, the first name is replaced and the
            // second lands in Left; the window then stays open.
            Left.push_back( Lost );
            continue;
        }
        // Marked as taken at once, because the posted change need not show among the participants
        // yet. Without this, the next lost name could be given the same computer player.
        Taken.insert( pChosen->GetName().GetCharPtr() );
        _pSession->PostOrder( new CChangePlayer( Lost, pChosen->GetName() ) );
    }
    // Only the names without a replacement remain, so using the button again does not post a
    // change for those already served.
    _LostPlayers = Left;
    if ( _LostPlayers.empty() )
        ShowWindow( _pPlayerLostWindow, false );
}

// ---------------------------------------------------------------------------
// Draw offers

CCheckBox* CMapController::GetAcceptDrawBox() const
{
    return _pAcceptDrawBox;
}

void CMapController::OnAcceptDrawChanged()
{
    if ( !_pAcceptDrawBox )
        return;
    // Ticking the box sends nothing yet: it only opens the dialog that asks for confirmation.
    // Unticking it withdraws the acceptance straight away with an order carrying false.
    if ( _pAcceptDrawBox->IsChecked() )
    {
        ShowWindow( _pAcceptDrawDialog, true );
        if ( _pAcceptDrawDialog )
            _pAcceptDrawDialog->BringToFront();
        return;
    }
    TPlayer* pLocal = _pGameWorld->GetFirstLocalPlayer();
    if ( pLocal && pLocal != TPlayer::Null() )
        _pSession->PostOrder( new CAcceptDraw( pLocal->GetName(), false ) );
}

// ---------------------------------------------------------------------------
// The orders window

void CMapController::BuildOrdersWindow()
{
    _pOrdersWindow = MakeWindow( CString( "OrderMoveWindow" ), 4 );
    Wire( _pOrdersWindow, "CloseButton", &CMapController::ToggleOrdersWindow );
    Wire( _pOrdersWindow, "nextturn", &CMapController::ShowNextOrdersTurn );
    Wire( _pOrdersWindow, "prevturn", &CMapController::ShowPreviousOrdersTurn );
    CListBoxType* pType = _pGui->GetTypeOf<CListBoxType>( CString( "CurrentOrdersList" ) );
    MORVANE_ASSERT( pType );
    // Both the list type and the window are needed. If either is missing, _pOrdersList is not made
    // here, which is why the other methods test it before use.
    if ( pType && _pOrdersWindow )
    {
        // The rows stand inside the window (at screen positions, as the
        // window's own widgets do): drawn with it and brought to the front
        // with it.
        _pOrdersList = new CScrollingListBox<CCurrentOrderOption>(
            _pGraphics, _pGui, pType->GetBackground(), pType->GetPosition(), pType->GetSize(), 94.0f,
            CString( "OrderMoveWindow" ), pType->GetStep(), pType->GetBorderSize().x, pType->GetOrientation(),
            CString( "CurrentOrdersListScrollbar" ) );
        _pGui->AddObject( _pOrdersList );
        _pOrdersWindow->AddObject( CString( "OrderMoveWindow" ), _pOrdersList );
    }
    _OrdersTime = GetMatch()->GetTurn();
    ShowWindow( _pOrdersWindow, false );
    // The list is shown and hidden separately from its window throughout, so both have to be
    // hidden at the start.
    if ( _pOrdersList )
        _pOrdersList->Hide();
}

void CMapController::ShowOrdersWindow( bool bShow )
{
    if ( bShow )
    {
        // Opening starts at the match's present turn, whatever turn was being looked at when the
        // window was last closed.
        _OrdersTime = GetMatch()->GetTurn();
        PlaySound( SOUND_WINDOW_OPEN );
        ShowWindow( _pOrdersWindow, true );
        // Filled after the window is shown, because FillOrdersWindow shows the list only when the
        // window is already visible.
        FillOrdersWindow();
        if ( _pOrdersWindow )
            _pOrdersWindow->BringToFront();
        if ( _pOrdersList )
        {
            _pOrdersList->Show();
            // Attached after the window has come to the front, so that the rows follow it to its
            // new layer.
            _pOrdersList->AttachToLayer();
        }
        return;
    }
    PlaySound( SOUND_WINDOW_CLOSE );
    ShowWindow( _pOrdersWindow, false );
    ClearOrdersList();
    if ( _pOrdersList )
        _pOrdersList->Hide();
}

void CMapController::ClearOrdersList()
{
    if ( _pOrdersList )
        _pOrdersList->DeleteAll();
}

// Rebuilds the heading and the rows for _OrdersTime. The rows come from the units on the map, not
// from the orders, so a unit without an order can appear as well.
void CMapController::FillOrdersWindow()
{
    ClearOrdersList();
    Match& TheMatch = *GetMatch();
    const TPalandryTime Shown = _OrdersTime;
    // The turn counts years from the match's own start, and the visible start year is added for
    // display: year 2 with a start year of 1900 reads 1902.
    SetWindowText( _pOrdersWindow, "CurrentOrders",
                   Shown.GetSeasonName() + CString( " " ) + CString( Shown.GetYear() + TheMatch.GetVisualStartYear() ) );
    if ( !_pOrdersList )
        return;
    const CStage Truth( TRUTH, nullptr );
    const CExpressionSet World = TheMatch.GetExpressionSet( Shown, Truth, CNationSet( *TheMatch.GetMap() ) );
    const bool bCurrent = Shown == _pGameWorld->GetTurn();
    TNation* pLocal = _pGameWorld->GetFirstLocalNation();
    std::vector<TNation*> Nations;
    // For the present turn only the local nation is listed, so the orders others are still writing
    // are not given away. A past turn lists the nation of each participant. Without a local nation
    // the present turn stays empty.
    if ( bCurrent )
    {
        if ( pLocal && pLocal != TNation::Null() )
            Nations.push_back( pLocal );
    }
    else
        for ( TParticipant* pParticipant : _pGameWorld->GetParticipants() )
            Nations.push_back( pParticipant->GetNation() );
    const CArray<CUnitExpression>& Units = World.GetUnits();
    for ( TNation* pNation : Nations )
    {
        const CExpressionSet Orders = TheMatch.GetExpressionSet( Shown, Truth, CNationSet( pNation ) );
        for ( int i = 0; i < Units.GetSize(); ++i )
        {
            const CUnitExpression& Unit = Units[i];
            // World holds the units of all nations; only those of the nation in hand that stand
            // somewhere get a row, which groups the rows by nation.
            if ( Unit.GetNation() != pNation || !Unit.GetLocation() )
                continue;
            COrderItemFactory Factory( _pGui );
            // The order is looked up by the unit's province. Without one, the unit itself is
            // passed to the factory, so the row shows the unit alone.
            const CExpression* pOrder = Orders.FindOrderInProvince( Unit.GetLocation()->GetProvince() );
            ( pOrder ? *pOrder : static_cast<const CExpression&>( Unit ) ).Accept( Factory );
            CCurrentOrderOption* pRow = Factory.GetItem();
            // The factory does not have to produce a row for what it visits; such a unit is left
            // out.
            if ( !pRow )
                continue;
            if ( pOrder )
                pRow->SetOrder2( _pGui, _pGraphics, *pOrder, pNation );
            else
                pRow->SetOrder( _pGui, _pGraphics, &Unit );
            _pOrdersList->AddItem( pRow );
        }
    }
    // Stepping through the turns also comes here, so the new rows are shown and attached again,
    // but only while the window is open.
    if ( IsShown( _pOrdersWindow ) )
    {
        _pOrdersList->Show();
        _pOrdersList->AttachToLayer();
    }
}

void CMapController::ShowNextOrdersTurn()
{
    const TPalandryTime Now = _pGameWorld->GetTurn();
    // Moves on at least one phase and then on to the next movement phase, so phases in between are
    // passed over. At the present turn there is nothing to step to and the rows are merely
    // refilled.
    if ( _OrdersTime < Now )
    {
        _OrdersTime = _OrdersTime.GetNext();
        while ( !_OrdersTime.IsMovementPhase() )
            _OrdersTime = _OrdersTime.GetNext();
    }
    // The search can run past the present. If the game stands in a later phase of the same season,
    // the next movement phase lies in the future, and the step ends at the present turn instead.
    if ( _OrdersTime > Now )
        _OrdersTime = Now;
    FillOrdersWindow();
}

void CMapController::ShowPreviousOrdersTurn()
{
    if ( _OrdersTime > TPalandryTime() )
    {
        _OrdersTime = _OrdersTime.GetPrevious();
        // The first turn, a default TPalandryTime, bounds the search; without that test the loop
        // could go on before the start of the game.
        while ( !_OrdersTime.IsMovementPhase() && _OrdersTime > TPalandryTime() )
            _OrdersTime = _OrdersTime.GetPrevious();
    }
    FillOrdersWindow();
}

// ---------------------------------------------------------------------------
// Speak-to

void CMapController::BuildSpeakToRow()
{
    // The list box is made once and kept, with this controller as its listener; the rows in it are
    // made anew at each call.
    if ( !_pSpeakToList )
    {
        // Spread over the screen's width as the nation panels are, each box
        // stands under its nation's panel.
        CPoint Position( 4, 57 );
        // The layout's position replaces the default only when both the layout and its "SpeakTo"
        // entry exist.
        if ( CLayout* pLayout = _pGui->GetTypeOf<CLayout>( CString( "SpeakToLayout" ) ) )
            if ( CPositionType* pPoint = pLayout->GetPosition( CString( "SpeakTo" ) ) )
                Position = pPoint->GetPosition();
        const CPoint Screen = _pGraphics->GetScreenSize();
        _pSpeakToList = new CSpreadListBox<CSpeakToOption>( _pGui, float( Position.x ), float( Position.y ),
                                                            CPoint16( int16_t( Screen.x ), int16_t( Screen.y ) ), true,
                                                            false, true, false );
        _pSpeakToList->AddListener( this );
        _pGui->AddObject( _pSpeakToList );
    }
    _pSpeakToList->DeleteAll();
    Match& TheMatch = *GetMatch();
    const CExpressionSet& World =
        TheMatch.GetExpressionSet( TheMatch.GetTurn(), CStage( TRUTH, nullptr ), CNationSet( *TheMatch.GetMap() ) );
    TNation* pLocal = _pGameWorld->GetFirstLocalNation();
    for ( TParticipant* pParticipant : _pGameWorld->GetParticipants() )
    {
        TNation* pNation = pParticipant->GetNation();
        // The player's own nation and nations without a centre still get a row, marked as
        // excluded. This keeps one row for each participant in the same order, which
        // UpdateSpeakToRow relies on when it pairs them by index.
        const bool bExcluded = pNation == pLocal || World.GetNoOfSupplyCenters( pNation ) == 0;
        _pSpeakToList->AddItem( new CSpeakToOption( pNation, _pGui, bExcluded ) );
    }
    _pSpeakToList->Layout();
    _pSpeakToList->Show();
}

namespace
{
// The announcements of a power's last centre lost.
const int SOUND_OWN_ELIMINATION = 56;
const int SOUND_ELIMINATION = 50;
}

void CMapController::UpdateSpeakToRow()
{
    if ( !_pSpeakToList )
        return;
    Match& TheMatch = *GetMatch();
    const CExpressionSet& World =
        TheMatch.GetExpressionSet( TheMatch.GetTurn(), CStage( TRUTH, nullptr ), CNationSet( *TheMatch.GetMap() ) );
    TNation* pLocal = _pGameWorld->GetFirstLocalNation();
    const std::vector<TParticipant*>& Participants = _pGameWorld->GetParticipants();
    const std::vector<CSpeakToOption*> Rows = _pSpeakToList->GetItems();
    // Row i belongs to participant i, as BuildSpeakToRow laid them out. The second bound covers a
    // row count that differs from the number of participants.
    for ( size_t i = 0; i < Participants.size() && i < Rows.size(); ++i )
    {
        TNation* pNation = Participants[i]->GetNation();
        const bool bEliminated = World.GetNoOfSupplyCenters( pNation ) == 0;
        // Worked out again at each call, so a nation that regains a centre becomes visible again.
        Rows[i]->SetHidden( pNation == pLocal || bEliminated );
        // A power that has lost its last centre is announced once.
        if ( i < _StillInGame.size() && _StillInGame[i] && bEliminated )
        {
            // Cleared before the sound is played, so the next update with the same zero centres
            // stays silent. The local nation and the others have different sounds.
            _StillInGame[i] = false;
            PlaySound( pNation == pLocal ? SOUND_OWN_ELIMINATION : SOUND_ELIMINATION );
        }
    }
    // During a resolution phase nobody can be addressed, so the whole row is hidden whatever the
    // state of its boxes.
    if ( TheMatch.GetTurn().IsResolutionPhase() )
        _pSpeakToList->Hide();
    else
        _pSpeakToList->Show();
}

TNation* CMapController::GetActivePanelNation() const
{
    return _pPanels ? _pPanels->FindActiveNationPanel() : nullptr;
}

CNationPanel* CMapController::FindNationPanel( const TNation* pNation ) const
{
    CNationPanel* pPanel = _pPanels ? _pPanels->FindNationPanel( pNation ) : nullptr;
    if ( !pPanel )
        MORVANE_ASSERT( false ); // callers skip a nation without a panel
    return pPanel;
}

// ---------------------------------------------------------------------------
// Avatars

void CMapController::UpdateMoods( bool bAgainstLastYear )
{
    const TPalandryTime Now = _pGameWorld->GetTurn();
    TPalandryTime Before = Now.GetPreviousOrderPhase();
    // Steps back while the phase lies in the present year or is no movement phase, but at most
    // four times. The limit ends the search early in a game where no such phase exists yet.
    if ( bAgainstLastYear )
        for ( int i = 0; i < 4 && ( Before.GetYear() == Now.GetYear() || !Before.IsMovementPhase() ); ++i )
            Before = Before.GetPreviousOrderPhase();
    // Each mood rests on two counts of supply centres, now and at the earlier phase. The moods
    // must be set before rows are made from GetMoodKey.
    for ( TParticipant* pParticipant : _pGameWorld->GetParticipants() )
        pParticipant->SetMood( _pGameWorld->GetNoOfSupplyCenters( pParticipant->GetNation(), Now ),
                               _pGameWorld->GetNoOfSupplyCenters( pParticipant->GetNation(), Before ) );
}

CAvatarOption* CMapController::MakeAvatar( TParticipant* pParticipant, CReaction* pReaction )
{
    // Without an application an empty repository stands in. It is static so that the reference
    // still refers to a living object after this call.
    static const TAvatarRepository s_NoAvatars;
    const TAvatarRepository& Avatars = _pApplication ? _pApplication->GetAvatarRepository() : s_NoAvatars;
    CAvatarOption* pRow = new CAvatarOption( pParticipant->GetPlayer(), pParticipant->GetNation(), _pGui, &_Scenes[3],
                                             pReaction, Avatars, GetInterfaceSettings().GetUseAvatars() );
    // The row's nation is kept in a map beside the list, keyed by the row's pointer. Rows should
    // therefore be removed through DeleteAvatar or ClearAvatars, which keep the two in step.
    _AvatarNations[pRow] = pParticipant->GetNation();
    _pAvatarRow->AddItem( pRow );
    return pRow;
}

void CMapController::DeleteAvatar( CAvatarOption* pRow )
{
    // The row leaves the list and the map before it is deleted; a stale entry could otherwise be
    // matched by a later row that happens to get the same address.
    _pAvatarRow->RemoveItem( pRow );
    _AvatarNations.erase( pRow );
    delete pRow;
}

TNation* CMapController::GetAvatarNation( CAvatarOption* pRow ) const
{
    const auto Found = _AvatarNations.find( pRow );
    // An unknown row gives null instead of a new map entry, which indexing with [] would create.
    return Found == _AvatarNations.end() ? nullptr : Found->second;
}

void CMapController::ShowAvatars( std::vector<TNation*> Nations )
{
    if ( !_pAvatarRow )
        return;
    // Moods: the centres now against the last movement phase of a year
    // before this one.
    UpdateMoods( true );
    _pAvatarRow->SetAvatarDepth( false );

    auto Wanted = [&Nations]( const TNation* pNation ) {
        return std::find( Nations.begin(), Nations.end(), pNation ) != Nations.end();
    };
    // A copy taken before any row is added, so the removal further down looks only at the earlier
    // rows and is not disturbed by changes to the list.
    const std::vector<CAvatarOption*> Earlier = _pAvatarRow->GetItems();
    for ( TParticipant* pParticipant : _pGameWorld->GetParticipants() )
    {
        TNation* pNation = pParticipant->GetNation();
        // Nations that already have a row keep it. With A and B shown and B and C wanted, only C
        // is made here, and A is deleted below.
        if ( !Wanted( pNation ) || std::any_of( Earlier.begin(), Earlier.end(),
                                                [&]( CAvatarOption* pRow ) { return GetAvatarNation( pRow ) == pNation; } ) )
            continue;
        MakeAvatar( pParticipant, new CReaction( true, pParticipant->GetMoodKey(), -1 ) );
    }
    for ( CAvatarOption* pRow : Earlier )
        if ( !Wanted( GetAvatarNation( pRow ) ) )
            DeleteAvatar( pRow );
    _pAvatarRow->Layout();
    _pAvatarRow->Show();
}

void CMapController::ShowReactions( std::vector<std::pair<TNation*, CReaction>> Reactions )
{
    if ( !_pAvatarRow )
        return;
    // Moods: the centres now against the phase just played.
    UpdateMoods( false );
    _pAvatarRow->SetAvatarDepth( true );
    // Reactions still playing make way for the new ones.
    int nRemoved = 0;
    for ( CAvatarOption* pRow : _pAvatarRow->GetItems() )
        if ( !pRow->IsReactionDone() )
        {
            DeleteAvatar( pRow );
            ++nRemoved;
        }
    MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Removed " << nRemoved << " Actors " << std::endl;
    const std::vector<CAvatarOption*> Left = _pAvatarRow->GetItems();
    // Where a nation appears twice among the reactions, the first pair counts and later ones are
    // passed over.
    auto FirstPairOf = [&Reactions]( const TNation* pNation ) -> const CReaction* {
        for ( const auto& Pair : Reactions )
            if ( Pair.first == pNation )
                return &Pair.second;
        return nullptr;
    };
    int nAdded = 0;
    for ( TParticipant* pParticipant : _pGameWorld->GetParticipants() )
    {
        TNation* pNation = pParticipant->GetNation();
        const CReaction* pReaction = FirstPairOf( pNation );
        if ( !pReaction )
            continue;
        // A nation's mood is shown once; a reaction always plays anew.
        if ( pReaction->IsSet() && std::any_of( Left.begin(), Left.end(), [&]( CAvatarOption* pRow ) {
                 return GetAvatarNation( pRow ) == pNation;
             } ) )
            continue;
        // The row gets a copy of its own, since the reactions passed in end with this call.
        MakeAvatar( pParticipant, new CReaction( *pReaction ) );
        ++nAdded;
    }
    MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Added " << nAdded << " skipped " << 0 << std::endl;
    // The rows left from before stay only where their nation reacts the
    // same way now.
    nRemoved = 0;
    for ( CAvatarOption* pRow : Left )
    {
        const CReaction* pReaction = FirstPairOf( GetAvatarNation( pRow ) );
        // The rows in Left have finished playing, so a row stays when its nation's entry now is a
        // set one, which is also the case in which no new row was made above. For an unset entry a
        // fresh row has just been added, and the old one goes; a nation without an entry loses its
        // row too.
        if ( pReaction && pReaction->IsSet() == pRow->IsReactionDone() )
            continue;
        DeleteAvatar( pRow );
        ++nRemoved;
    }
    MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Removed " << nRemoved << " finaly" << std::endl;
    _pAvatarRow->Layout();
    _pAvatarRow->Show();
}

std::vector<TNation*> CMapController::GetAvatarNations() const
{
    std::vector<TNation*> Nations;
    if ( _pAvatarRow )
        for ( CAvatarOption* pRow : _pAvatarRow->GetItems() )
        {
            const auto Found = _AvatarNations.find( pRow );
            // A row without a known nation adds a null, so the result keeps the same length and
            // order as the avatar row.
            Nations.push_back( Found == _AvatarNations.end() ? nullptr : Found->second );
        }
    return Nations;
}

void CMapController::ClearAvatars()
{
    if ( _pAvatarRow )
        _pAvatarRow->DeleteAll();
    // DeleteAll frees the rows, so the map has to be emptied with it, or its keys would point to
    // deleted rows.
    _AvatarNations.clear();
}

CNationSet CMapController::GetSpeakToNations() const
{
    CNationSet Nations;
    if ( !_pSpeakToList )
        return Nations;
    TNation* pLocal = _pGameWorld->GetFirstLocalNation();
    // The local nation is part of the set even when no box is selected, so an empty choice means
    // talking among the player's own nation only.
    if ( pLocal && pLocal != TNation::Null() )
        Nations.Add( pLocal );
    for ( CSpeakToOption* pRow : _pSpeakToList->GetSelected() )
        if ( !Nations.Contains( pRow->GetNation() ) )
            Nations.Add( pRow->GetNation() );
    return Nations;
}

void CMapController::SetSpeakToNations( const CNationSet& Nations )
{
    if ( !_pSpeakToList )
        return;
    TNation* pLocal = _pGameWorld->GetFirstLocalNation();
    const bool bOnlyLocal = Nations.GetSize() == 1 && Nations.Contains( pLocal );
    for ( CSpeakToOption* pRow : _pSpeakToList->GetItems() )
    {
        // Only rows whose state differs are touched, so a choice that already matches causes no
        // selecting or deselecting. The player's own row is not selected, although the set
        // normally contains that nation.
        if ( !bOnlyLocal && Nations.Contains( pRow->GetNation() ) && pRow->GetNation() != pLocal )
        {
            if ( !pRow->IsSelected() )
                pRow->Select();
        }
        else if ( pRow->IsSelected() )
            pRow->Deselect();
    }
}

void CMapController::OnChoiceChanged( CChoiceInterface<CSpeakToOption>* )
{
    // Holds just the selected boxes, in contrast to GetSpeakToNations, which adds the local
    // nation. The avatars therefore show the nations addressed, while the panels get the full set
    // of speakers.
    _AddressedNations.clear();
    if ( _pSpeakToList )
        for ( CSpeakToOption* pRow : _pSpeakToList->GetSelected() )
            _AddressedNations.push_back( pRow->GetNation() );
    ShowAvatars( _AddressedNations );
    // The markers and the nation panels offer what is said to these nations.
    if ( _pPanels )
        _pPanels->SetSpeakToNations( GetSpeakToNations() );
    // The refresh is only requested here, not carried out.
    _bRefreshRequested = true;
}

// ---------------------------------------------------------------------------
// The year's figures

const TYearRecords& CMapController::GetYearRecords() const
{
    // A lasting empty record, so the returned reference stays valid while there are no panels.
    static const TYearRecords s_None;
    return _pPanels ? _pPanels->GetYearRecords() : s_None;
}

// ---------------------------------------------------------------------------
// The save window's list

void CMapController::FillSaveList()
{
    if ( !_pSaveList )
        return;
    _pSaveList->DeleteAll();
    std::vector<std::string> Names;
    std::error_code Error;
    // Passing the error code makes a missing or unreadable folder look empty instead of throwing
    // when it is opened. Subfolders are passed over.
    for ( const auto& Entry : std::filesystem::directory_iterator( SAVE_FOLDER, Error ) )
        if ( Entry.is_regular_file( Error ) )
            Names.push_back( Entry.path().filename().string() );
    // A directory is read in no defined order, so the names are sorted to keep the list the same
    // each time.
    std::sort( Names.begin(), Names.end() );
    // Choosing a row calls back into this controller with the row's name. The function holds a
    // bare pointer to the controller, so the rows must not be used after it is gone.
    for ( const std::string& Name : Names )
        _pSaveList->AddItem( new CSaveFileOption( _pGui, CString( Name.c_str() ),
                                                  [this]( const CString& Chosen ) { ChooseSaveFile( Chosen ); } ) );
    _pSaveList->Show();
    _pSaveList->AttachToLayer();
}

std::vector<CString> CMapController::GetSaveListNames() const
{
    std::vector<CString> Names;
    if ( _pSaveList )
        for ( CSaveFileOption* pRow : _pSaveList->GetItems() )
            Names.push_back( pRow->GetText() );
    return Names;
}

void CMapController::ChooseSaveFile( const CString& Name )
{
    CEditBox* pEdit = _pSaveWindow ? _pSaveWindow->GetEditBox( CString( "SaveWindowEditBox" ) ) : nullptr;
    if ( !pEdit )
        return;
    // The part before the first ".": "game1.txt" is saved again as "game1".
    const std::string Text( Name.GetCharPtr() );
    // A name without a dot is taken whole, because find then gives npos and substr runs to the
    // end. With several dots, "a.b.txt" becomes "a".
    pEdit->SetText( CString( Text.substr( 0, Text.find( '.' ) ).c_str() ) );
    if ( _pSaveList )
        for ( CSaveFileOption* pRow : _pSaveList->GetSelected() )
            pRow->SetSelected( false );
}
