/*
 * Pages through the players that are still free and posts the chosen one as a command. Open puts
 * the nation rows away, shows the window and pages forward; Step looks for a free player and
 * ShowPage fills the texts and remakes the two preview figures. Accepting and cancelling both go
 * through Close, which brings the rows back and tells the listeners. The current page is a node of
 * the repository's own list, so that node must not be removed while the window still uses it.
 */
#include "gameentry/selectplayerwindow.h"

#include "gamecommands/setupuserlist.h"
#include "gameentry/avatarselectionoption.h"
#include "gameentry/selectnationlist.h"
#include "gamemodel/nation.h"
#include "gamemodel/player.h"
#include "gamemodel/playerrepository.h"
#include "graphics/flatview.h"
#include "graphics/graphicalobject.h"
#include "graphics/graphics.h"
#include "gui/3dbutton.h"
#include "gui/gui.h"
#include "gui/layout.h"
#include "gui/textbox.h"
#include "gui/fixedwindow.h"
#include "gui/window.h"
#include "network/session.h"

CSelectPlayerWindow::CSelectPlayerWindow( CGui* pGui, CGraphics* pGraphics, TPlayerRepository* pPlayers,
                                          CScene* pWindowScene, CScene* pObjectScene, CSetupUserList* pSetupUsers,
                                          CSelectNationList* pNationList, TNation* pNation )
    : _AcceptDelegate( this, &CSelectPlayerWindow::OnAccept ), _CancelDelegate( this, &CSelectPlayerWindow::OnCancel ),
      _LeftDelegate( this, &CSelectPlayerWindow::Previous ), _RightDelegate( this, &CSelectPlayerWindow::Next ),
      _pPlayers( pPlayers ), _pObjectScene( pObjectScene ), _pSetupUsers( pSetupUsers ), _pNationList( pNationList ),
      _pNation( pNation ), _pGraphics( pGraphics )
{
    if ( pGui )
    {
        _pWindow = pGui->CreateFixedWindow( CString( "SelectPlayerWindow" ), pWindowScene );
        const CLayout* pLayout = pGui->GetTypeOf<CLayout>( CString( "SelectPlayerLayout" ) );
        MORVANE_ASSERT( pLayout );
        // The place is worked out once, for the screen size at construction, and RemakePreview
        // uses it for each figure.
        if ( pLayout && _pGraphics )
            _FigureAt = pLayout->Place( CString( "Figure" ), _pGraphics->GetScreenSize(), CPoint() );
    }
    if ( _pWindow )
    {
        // Despite its name, QuitButton is the one that accepts the player.
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "QuitButton" ) ), &_AcceptDelegate );
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "CancelButton" ) ), &_CancelDelegate );
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "LeftArrow" ) ), &_LeftDelegate );
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "RightArrow" ) ), &_RightDelegate );
        _pWindow->Hide();
    }
    if ( _pPlayers )
        _pCurrent = _pPlayers->GetPlayers().GetHead();
}

CSelectPlayerWindow::~CSelectPlayerWindow()
{
    // The delegates are members of this object, so they leave the buttons before the window closes
    // and before they are destroyed themselves.
    _Hookups.Unhook();
    if ( _pWindow )
        _pWindow->Close();
    // The previews stand in the object scene, not in the window, so closing the window doesn't
    // remove them.
    if ( _pGraphics )
    {
        if ( _pAvatarPreview )
            _pGraphics->DeleteSceneObject( _pAvatarPreview, _pObjectScene );
        if ( _pClothesPreview )
            _pGraphics->DeleteSceneObject( _pClothesPreview, _pObjectScene );
    }
}

TPlayer* CSelectPlayerWindow::GetCurrentPlayer() const
{
    return _pCurrent ? _pCurrent->_Value : nullptr;
}

// Players are compared by address, not by name. Without a nation list no player counts as placed,
// and the arrows visit them all.
bool CSelectPlayerWindow::IsPlaced( TPlayer* pPlayer ) const
{
    if ( !_pNationList )
        return false;
    for ( CAvatarSelectionOption* pRow : _pNationList->GetAvatarRows() )
        if ( pRow->GetPlayer() == pPlayer )
            return true;
    return false;
}

void CSelectPlayerWindow::Open()
{
    // The rows' figures are drawn over the interface: while the chooser is
    // open they would stand over it and take its clicks.
    if ( _pNationList && !_bRowsHidden )
    {
        _pNationList->Hide();
        _bRowsHidden = true;
    }
    if ( _pWindow )
    {
        _pWindow->Show();
        if ( C3dIcon* pYou = _pWindow->GetIcon( CString( "You3D" ) ) )
            pYou->Show();
    }
    Next();
    if ( _pWindow )
        _pWindow->BringToFront();
}

void CSelectPlayerWindow::Step( bool bForward )
{
    if ( !_pPlayers || _pPlayers->GetPlayers().IsEmpty() )
        return;
    const CList<TPlayer*>& Players = _pPlayers->GetPlayers();
    // A window made while the repository was empty has no current node yet; the search then starts
    // from the head.
    CList<TPlayer*>::CNode* pStart = _pCurrent ? _pCurrent : Players.GetHead();
    CList<TPlayer*>::CNode* pNode = pStart;
    // One full round at most: when every player is placed, the page stays.
    for ( int i = 0; i < Players.GetSize(); ++i )
    {
        // Running off either end wraps round. With A, B, C and C current, a step forward tries A,
        // then B if A is placed, and C itself last. A current player who is the only free one is
        // therefore shown again.
        pNode = bForward ? pNode->_pNext : pNode->_pPrev;
        if ( !pNode )
            pNode = bForward ? Players.GetHead() : Players.GetTail();
        if ( !IsPlaced( pNode->_Value ) )
        {
            _pCurrent = pNode;
            ShowPage();
            return;
        }
    }
}

void CSelectPlayerWindow::Next()
{
    Step( true );
}

void CSelectPlayerWindow::Previous()
{
    Step( false );
}

// Returns the new figure, or null when there are no graphics or the type can't be made. With
// graphics the old figure is deleted before the new one is tried, so the caller must replace its
// pointer with the result, null included.
CGraphicalObject* CSelectPlayerWindow::RemakePreview( CGraphicalObject* pOld, const CString& TypeName )
{
    if ( !_pGraphics )
        return nullptr;
    if ( pOld )
    {
        pOld->Hide();
        _pGraphics->DeleteSceneObject( pOld, _pObjectScene );
    }
    CGraphicalObject* pNew = _pGraphics->Create3dObject( TypeName, _pObjectScene );
    if ( !pNew )
        return nullptr;
    // The fallback sizes keep the divisions below from dividing by zero. On a screen of 1024 by
    // 768, a figure at (512, 192) gets x = 0, the middle, and y = -(0.25 - 0.5) * 3 = 0.75; the
    // minus is there because screen rows count downwards and the view's y upwards.
    const CPoint Screen = _pGraphics->GetScreenSize();
    const float fWidth = Screen.x > 0 ? static_cast<float>( Screen.x ) : 1024.0f;
    const float fHeight = Screen.y > 0 ? static_cast<float>( Screen.y ) : 768.0f;
    // About twice the figures of the rows.
    const float fScale = 0.28f * 768.0f / fHeight;
    // The screen's point in the figures' flat view: 3 units high about the
    // middle, as wide as the screen's shape asks.
    pNew->SetTransform( 0, 0, 0,
                        CVector3( ( float( _FigureAt.x ) / fWidth - 0.5f ) * FlatViewWidth( Screen.x, Screen.y ),
                                  -( float( _FigureAt.y ) / fHeight - 0.5f ) * FLAT_VIEW_HEIGHT, 0.0f ) );
    // The factor shrinks as the screen grows taller: 0.28 at a height of 768, 0.14 at 1536.
    pNew->Scale( fScale );
    pNew->Show();
    return pNew;
}

void CSelectPlayerWindow::ShowPage()
{
    TPlayer* pPlayer = GetCurrentPlayer();
    if ( !pPlayer )
        return;
    if ( _pWindow )
    {
        if ( CTextBox* pText = _pWindow->GetTextBox( CString( "Text" ) ) )
            pText->SetText( pPlayer->GetName() );
        if ( CTextBox* pDescription = _pWindow->GetTextBox( CString( "Description" ) ) )
            pDescription->SetText( pPlayer->GetScreenName() );
    }
    // The avatar follows the player and the clothes follow the nation: a nation named "North" asks
    // for "North_Clothes2D". Both figures are remade for each page and stand at the same point.
    _pAvatarPreview = RemakePreview( _pAvatarPreview, PortraitNameOf( pPlayer->GetAvatarName() ) );
    _pClothesPreview = RemakePreview( _pClothesPreview,
                                      ( _pNation ? _pNation->GetName() : CString() ) + CString( "_Clothes2D" ) );
}

void CSelectPlayerWindow::HidePreviews()
{
    if ( _pAvatarPreview )
        _pAvatarPreview->Hide();
    if ( _pClothesPreview )
        _pClothesPreview->Hide();
}

// Unlike Close, this tells no listener and leaves hidden nation rows hidden.
void CSelectPlayerWindow::Hide()
{
    HidePreviews();
    if ( _pWindow )
        _pWindow->Hide();
}

void CSelectPlayerWindow::Close()
{
    if ( _pWindow )
        _pWindow->Hide();
    if ( _pNationList && _bRowsHidden )
        _pNationList->Show();
    _bRowsHidden = false;
    // The rows are back by the time the listeners hear of it. A listener must not delete this
    // window during the call, because HidePreviews and then OnAccept still read its members.
    Notify( []( CSelectPlayerWindowListener* pListener ) { pListener->OnSelectPlayerWindowClosed(); } );
    HidePreviews();
}

void CSelectPlayerWindow::OnAccept()
{
    // Closing leaves the current node alone, so the player can still be read afterwards. If the
    // session, player or nation is missing, the window has closed and nothing is posted.
    Close();
    CSession* pSession = _pNationList ? _pNationList->GetSession() : nullptr;
    TPlayer* pPlayer = GetCurrentPlayer();
    if ( !pSession || !pPlayer || !_pNation )
        return;
    // The choice goes out as an order to the session; no row is changed here.
    pSession->PostOrder( new CSelectPlayerCommand( _pSetupUsers, pPlayer, _pNation->GetNumericId(), pSession->GetName() ), 0 );
}

void CSelectPlayerWindow::OnCancel()
{
    Close();
}
