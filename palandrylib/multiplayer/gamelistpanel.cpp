/*
 * Carries the common life of a lobby game list: building its windows and list, showing and hiding
 * them together, and keeping the information text in step with the selection. A derived class
 * calls MakeWindows and MakeList from its own constructor; until then the pointers are null, and
 * the methods here check them before use. Replies enter through the receiver, which hands them to
 * the derived class's SetGames.
 */
#include "multiplayer/gamelistpanel.h"

#include "gamemodel/gamemodeltext.h"
#include "gui/fixedwindow.h"
#include "gui/gui.h"
#include "gui/textbox.h"
#include "gui/window.h"
#include "multiplayer/metaservermain.h"
#include "network/session.h"

CGameListPanel::CReceiver::CReceiver( const CID& Id, const CString& SessionName, CGameListPanel& Panel )
    : CGameListReceiver( Id, SessionName ), _Panel( Panel )
{
}

CGameListPanel::CGameListPanel( CMetaserverMainScreen& Screen, const char* pContext, const CID& ReceiverId )
    : _Screen( Screen ), _pContext( pContext )
{
    // The receiver carries the session's name, so a panel built without a session gets none and
    // receives no lists through it.
    if ( CSession* pSession = _Screen.GetSession() )
        _pReceiver = std::make_unique<CReceiver>( ReceiverId, pSession->GetName(), *this );
}

CGameListPanel::~CGameListPanel()
{
    _Hookups.Unhook();
    if ( _pList )
    {
        // The panel stops listening before the list closes, so that closing it cannot call back
        // into a panel being destroyed.
        _pList->RemoveListener( this );
        _pList->Close();
    }
    for ( CWindow* pWindow : { _pInfoWindow, _pWindow } )
        if ( pWindow )
            pWindow->Close();
}

void CGameListPanel::MakeList( const char* pListing )
{
    _pList = MakeScrollingLobbyList<TGameRow>( _Screen.GetGui(), _Screen.GetGraphics(), pListing, "ChannelListScrollbar" );
    if ( _pList )
    {
        // One choice at a time makes the front row in Selected the only one.
        _pList->SetSingleChoice( true );
        _pList->AddListener( this );
    }
}

void CGameListPanel::MakeWindows( const char* pActionWindow )
{
    CGui* pGui = _Screen.GetGui();
    _pWindow = pGui->CreateFixedWindow( CString( pActionWindow ), _Screen.GetScene() );
    PlaceAtLobbyLayout( pGui, _pWindow, "AdditionalInfoWindow" );
    if ( _pWindow )
        _pWindow->Hide();
    _pInfoWindow = pGui->CreateFixedWindow( CString( "GamesInfowindow" ), _Screen.GetScene() );
    if ( _pInfoWindow )
    {
        if ( CTextBox* pText = _pInfoWindow->GetTextBox( CString( "GameInfoBox" ) ) )
            pText->SetText( InfoText( CString(), CString() ) );
        _pInfoWindow->Hide();
    }
}

CString CGameListPanel::InfoText( const CString& Creator, const CString& Date ) const
{
    return GameInfoText( _pContext, Creator, Date );
}

CGameListPanel::TGameRow* CGameListPanel::Selected() const
{
    if ( !_pList )
        return nullptr;
    const std::vector<TGameRow*> Rows = _pList->GetSelected();
    return Rows.empty() ? nullptr : Rows.front();
}

// With nothing selected the method returns early, so the last game's text stays in the window.
void CGameListPanel::ShowGameInfo()
{
    TGameRow* pRow = Selected();
    if ( !pRow || !_pInfoWindow )
        return;
    CString Date;
    pRow->GetValue().GetDateTimeText( Date );
    if ( CTextBox* pText = _pInfoWindow->GetTextBox( CString( "GameInfoBox" ) ) )
        pText->SetText( InfoText( pRow->GetValue().GetCreator(), Date ) );
}

void CGameListPanel::Show()
{
    // Set before OnShown, which may ask for a new list: the reply ends in ShowListAsPanel, which
    // reads this flag.
    _bShown = true;
    for ( CWindow* pWindow : { _pWindow, _pInfoWindow } )
        if ( pWindow )
        {
            pWindow->Show();
            pWindow->BringToFront();
        }
    if ( _pList )
        _pList->Show();
    OnShown();
}

void CGameListPanel::Hide()
{
    _bShown = false;
    for ( CWindow* pWindow : { _pWindow, _pInfoWindow } )
        if ( pWindow )
            pWindow->Hide();
    if ( _pList )
        _pList->Hide();
}

// New rows are created hidden, so a visible panel must show its list again after a refill. A reply
// that arrives while the panel is hidden must not bring rows onto the screen.
void CGameListPanel::ShowListAsPanel()
{
    if ( !_pList )
        return;
    if ( _bShown )
        _pList->Show();
    else
        _pList->Hide();
}

void CGameListPanel::OnBack()
{
    _Screen.ShowMainWindows();
}

std::vector<CGameListPanel::TGameRow*> CGameListPanel::GetRows() const
{
    return _pList ? _pList->GetItems() : std::vector<TGameRow*>();
}
