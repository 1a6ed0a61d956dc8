/*
 * Shows one nation's row in the selection list: flag, name, uniform, the chosen player's portrait,
 * a button with that player's name and a highlight behind them. Clicks do not change the row
 * itself. The button opens the window for choosing a player, and a click on a figure posts
 * selection orders to the session or goes to the take handler. A new choice enters through
 * SetPlayers, which rebuilds the portrait and lays the row out again from its stored position.
 * Update, called repeatedly, keeps button, highlight and icons in step with the player held.
 */
#include "gameentry/avatarselectionoption.h"

#include "foundation/exception.h"
#include "gamecommands/setupuserlist.h"
#include "gameentry/selectnationlist.h"
#include "gameentry/selectplayerwindow.h"
#include "gamemodel/avatarrepository.h"
#include "gamemodel/nation.h"
#include "gamemodel/player.h"
#include "gamemodel/playerrepository.h"
#include "graphics/graphicalobject.h"
#include "graphics/graphics.h"
#include "graphics/scene.h"
#include "gui/3dbutton.h"
#include "gui/buttonstandard.h"
#include "gui/gui.h"
#include "gui/layout.h"
#include "gui/textbox.h"
#include "network/session.h"

namespace
{
const CColor ICON_TINT( 0.8f, 0.8f, 0.8f, 1.0f );
// Small enough that a figure's hat stays clear of the boots of the row
// above.
constexpr float AVATAR_ROW_SCALE = 0.11f;
// How far the highlight of the chosen row reaches past the row's button.
constexpr int HIGHLIGHT_MARGIN = 10;

CPositionType* FindPoint( CLayout* pLayout, const char* pName )
{
    return pLayout ? pLayout->GetPosition( CString( pName ) ) : nullptr;
}
} // namespace

// Replaces the last two characters of the avatar's name with "2D", so "abc3D" gives "abc2D". A
// name shorter than two characters gives just "2D".
CString PortraitNameOf( const CString& AvatarName )
{
    const int nLength = AvatarName.GetLength();
    return ( nLength >= 2 ? CString( AvatarName.GetTCharPtr(), nLength - 2 ) : CString() ) + CString( "2D" );
}

// A null player is replaced by the null player object, so the rest of the class can ask _pPlayer
// for its name and type. Without a gui only the background is made, and the other methods
// therefore test each part before using it.
CAvatarSelectionOption::CAvatarSelectionOption( CLayout* pLayout, TNation* pNation, TPlayer* pPlayer, CGui* pGui,
                                                CGraphics* pGraphics, CSelectNationList* pOwner, TMap* pMap,
                                                TPlayerRepository* pPlayers, TAvatarRepository* pAvatars,
                                                CSetupUserList* pSetupUsers, CDisplayWindow* pView,
                                                CScene* pIconScene, CSelectPlayerWindow* pSelectPlayerWindow )
    : _pGui( pGui ), _pGraphics( pGraphics ), _pLayout( pLayout ), _pNation( pNation ), _pOwner( pOwner ),
      _pMap( pMap ), _pPlayers( pPlayers ), _pAvatars( pAvatars ), _pSetupUsers( pSetupUsers ),
      _pIconScene( pIconScene ), _pSelectPlayerWindow( pSelectPlayerWindow ),
      _ButtonDelegate( this, &CAvatarSelectionOption::OnSelectNationClicked ),
      _IconDelegate( this, &CAvatarSelectionOption::OnPortraitClicked ), _pPlayer( pPlayer ? pPlayer : TPlayer::Null() ),
      _pView( pView )
{
    const CString NationName = _pNation ? _pNation->GetName() : CString();
    if ( _pGraphics )
    {
        _pBackground = _pGraphics->CreateObject( CString( "SelectedPlayerBackground" ), nullptr, false );
        if ( _pBackground )
            _pBackground->Hide();
    }
    if ( !_pGui )
        return;
    _pGui->GetTypeOf<CGuiType>( CString( "AvatarSelectionDropDown" ) );
    _pUniform.Reset( _pGui->CreateIcon( NationName + CString( "_uniform2D" ), _pIconScene ) );
    if ( C3dIcon* pUniform = _pUniform.Get() )
    {
        pUniform->Show();
        // Uniform and portrait share one delegate, so a click on either figure has the same
        // effect.
        pUniform->AddListener( &_IconDelegate );
    }
    if ( _pGraphics )
        _pFlag = _pGraphics->CreateObject( NationName + CString( "Flag" ), nullptr, false );
    if ( _pFlag )
    {
        CPositionType* pPosition = FindPoint( _pLayout, "nation" );
        MORVANE_ASSERT( pPosition );
        if ( pPosition )
            _pFlag->SetPosition( pPosition->GetPosition() );
        _pFlag->Show();
    }
    // A flag alone is no name: the nation's name stands over its row.
    _pName.Reset( _pGui->CreateTextBox( CString( "SelectNationName" ) ) );
    if ( CTextBox* pName = _pName.Get() )
    {
        pName->SetText( _pGui->Localise( "gamemodel\\nation.cpp", NationName ) );
        pName->Show();
    }
    _pButton.Reset( _pGui->CreateButton( CString( "SelectNation" ) ) );
    if ( CButtonStandard* pButton = _pButton.Get() )
    {
        pButton->SetText( _pPlayer->GetName(), nullptr );
        pButton->AddListener( &_ButtonDelegate );
    }
    // Needs _pPlayer, _pView and _pIconScene, which the initialiser list has set by now. It tints
    // the portrait itself; the uniform is tinted separately below.
    MakePortrait();
    if ( C3dIcon* pUniform = _pUniform.Get() )
        pUniform->SetColor( ICON_TINT );
}

// The delegates are members of this row, so they are taken off the icons and the button before
// those close; otherwise a later click could call into a destroyed row. Flag and background go
// back to the graphics object that made them, which must therefore outlive the row.
CAvatarSelectionOption::~CAvatarSelectionOption()
{
    if ( C3dIcon* pUniform = _pUniform.Get() )
    {
        pUniform->RemoveListener( &_IconDelegate );
        pUniform->Hide();
        pUniform->Close();
    }
    if ( C3dIcon* pPortrait = _pPortrait.Get() )
    {
        pPortrait->RemoveListener( &_IconDelegate );
        pPortrait->Hide();
        pPortrait->Close();
    }
    if ( CButtonStandard* pButton = _pButton.Get() )
    {
        pButton->RemoveListener( &_ButtonDelegate );
        pButton->Hide();
        pButton->Close();
    }
    if ( CTextBox* pName = _pName.Get() )
        pName->Close();
    if ( _pGraphics )
    {
        if ( _pFlag )
            _pGraphics->DeleteObject( _pFlag );
        if ( _pBackground )
            _pGraphics->DeleteObject( _pBackground );
    }
}

bool CAvatarSelectionOption::IsOwn() const
{
    return _pPlayer && _pPlayer->GetType() == PLAYERTYPE_LOCAL_HUMAN;
}

// At most one row is lit while a local person holds a nation: the first such row in the owner's
// order. The row's own selected state counts only when no row holds a local person, or when there
// is no owner to ask.
bool CAvatarSelectionOption::IsLit() const
{
    if ( _pOwner )
        for ( const CAvatarSelectionOption* pRow : _pOwner->GetAvatarRows() )
            if ( pRow->IsOwn() )
                return pRow == this;
    return IsSelected();
}

bool CAvatarSelectionOption::IsPerson( const TPlayer* pPlayer )
{
    return pPlayer && ( pPlayer->GetType() == PLAYERTYPE_LOCAL_HUMAN || pPlayer->GetType() == PLAYERTYPE_REMOTE_HUMAN );
}

// Builds a new icon for the present player, since the picture's name is fixed when the icon is
// created. The old one is detached first and the holder emptied, so a failed creation leaves no
// portrait rather than the previous player's.
void CAvatarSelectionOption::MakePortrait()
{
    if ( C3dIcon* pOld = _pPortrait.Get() )
    {
        pOld->RemoveListener( &_IconDelegate );
        pOld->Close();
    }
    _pPortrait.Reset( nullptr );
    if ( !_pGui )
        return;
    _pPortrait.Reset( _pGui->CreateIcon( PortraitNameOf( _pPlayer->GetAvatarName() ), _pIconScene ) );
    C3dIcon* pPortrait = _pPortrait.Get();
    if ( !pPortrait )
        return;
    pPortrait->Show();
    pPortrait->AddListener( &_IconDelegate );
    CPositionType* pAvatarPosition = _pGui->GetTypeOf<CPositionType>( CString( "SinglePlayer_Avatar_Position" ) );
    if ( pAvatarPosition && _pView )
    {
        // This is only a starting place, taken from the shared layout; SetPosition later moves the
        // portrait to the row.
        const CPoint Point = pAvatarPosition->Place( _pGraphics ? _pGraphics->GetScreenSize() : CPoint( 1024, 768 ) );
        const CVector3 Plane = _pView->ScreenToPlane( CPoint16( static_cast<int16_t>( Point.x ), static_cast<int16_t>( Point.y ) ) );
        pPortrait->SetPosition3D( Plane.x, Plane.y, Plane.z );
    }
    pPortrait->SetColor( ICON_TINT );
}

// Only the head of the list is shown, and an empty list leaves the row as it was. A null entry
// becomes the null player object.
void CAvatarSelectionOption::SetPlayers( CList<TPlayer*> Players )
{
    MORVANE_ASSERT( Players.GetSize() > 0 );
    if ( Players.GetSize() == 0 )
        return;
    _pPlayer = Players.GetHead()->_Value ? Players.GetHead()->_Value : TPlayer::Null();
    if ( CButtonStandard* pButton = _pButton.Get() )
        pButton->SetText( _pPlayer->GetName(), nullptr );
    MakePortrait();
    // MakePortrait shows the icon it creates, so a hidden row has to hide it again.
    if ( _bHidden )
        if ( C3dIcon* pPortrait = _pPortrait.Get() )
            pPortrait->Hide();
    // The new portrait has neither the row's scale nor its place yet; laying out the whole row
    // again gives it both.
    SetPosition( _StoredPosition );
}

// Lays out the whole row from one screen point. Button and name take their offsets from the row's
// layout, the figures are projected from screen to plane, and the point is stored so that
// SetPlayers can repeat the work.
void CAvatarSelectionOption::SetPosition( CPoint16 Position )
{
    _StoredPosition = Position;
    CPositionType* pBox = FindPoint( _pLayout, "box" );
    MORVANE_ASSERT( pBox );
    if ( pBox )
        if ( CButtonStandard* pButton = _pButton.Get() )
        {
            const CPoint Offset = pBox->GetPosition();
            pButton->SetPosition( CShortPair( static_cast<int16_t>( Position.x + Offset.x ),
                                              static_cast<int16_t>( Position.y + Offset.y ) ) );
        }
    if ( CPositionType* pNamePoint = FindPoint( _pLayout, "name" ) )
        if ( CTextBox* pName = _pName.Get() )
        {
            const CPoint Offset = pNamePoint->GetPosition();
            pName->SetPosition( CShortPair( static_cast<int16_t>( Position.x + Offset.x ),
                                            static_cast<int16_t>( Position.y + Offset.y ) ) );
        }
    const CPoint Screen = _pGraphics ? _pGraphics->GetScreenSize() : CPoint( 1024, 768 );
    // The figures are modelled large: at this scale one stands about a row
    // (56 pixels at 768) tall above its point.
    const float fScale = AVATAR_ROW_SCALE * 768.0f / static_cast<float>( Screen.y > 0 ? Screen.y : 768 );
    for ( C3dIcon* pIcon : { _pPortrait.Get(), _pUniform.Get() } )
        if ( pIcon )
            pIcon->SetScale( fScale );
    CLayout* pAvatarLayout = _pGui ? _pGui->GetTypeOf<CLayout>( CString( "SinglePlayer_Avatar_Layout" ) ) : nullptr;
    CPositionType* pHalfSize = FindPoint( pAvatarLayout, "avatar_halfsize" );
    MORVANE_ASSERT( pHalfSize );
    // The half-size shift applies to the figures and the flag, while button, name and highlight
    // start from the unshifted x.
    const int nShiftedX = Position.x + ( pHalfSize ? pHalfSize->GetPosition().x : 0 );
    if ( _pView )
    {
        const CVector3 Plane = _pView->ScreenToPlane( CPoint16( static_cast<int16_t>( nShiftedX ), Position.y ) );
        for ( C3dIcon* pIcon : { _pPortrait.Get(), _pUniform.Get() } )
            if ( pIcon )
                pIcon->SetPosition3D( Plane.x, Plane.y, Plane.z );
    }
    CPositionType* pFlagPosition = FindPoint( _pLayout, "nation" );
    MORVANE_ASSERT( pFlagPosition );
    if ( pFlagPosition && _pFlag )
    {
        const CPoint Nation = pFlagPosition->GetPosition();
        _pFlag->SetPosition( CPoint( static_cast<int>( static_cast<float>( Nation.x + nShiftedX ) + 16.0f ),
                                     Position.y + Nation.y ) );
    }
    // The highlight lies behind the row, centred on its button (the row's
    // figure and flag stand above its point), and ends a little after the
    // button: what stands beside the rows stays clear of it.
    if ( _pBackground )
    {
        CButtonStandard* pButton = _pButton.Get();
        if ( pBox && pButton )
        {
            const int nWidth = pBox->GetPosition().x + pButton->GetSpriteSize().GetFirst() + HIGHLIGHT_MARGIN;
            const int nHeight = _pBackground->GetSize().nHeight;
            // Height and width travel in one 32-bit value, height in the upper 16 bits and width
            // in the lower. A height of 40 and a width of 200 give 40 * 65536 + 200 = 2621640. The
            // mask keeps the width from spilling into the height.
            _pBackground->SetTextAlignment( int32_t( ( uint32_t( nHeight ) << 16 ) | uint32_t( nWidth & 0xFFFF ) ) );
        }
        // With the row at y 100 and the box offset at 20, the middle is 132; a highlight 40 high
        // then starts at 132 - 20 = 112.
        const int nButtonMiddle = Position.y + ( pBox ? pBox->GetPosition().y : 0 ) + 12;
        _pBackground->SetPosition( CPoint( Position.x, nButtonMiddle - _pBackground->GetSize().nHeight / 2 ) );
    }
}

// Only hides things; the destructor releases them. Unlike Hide, it also puts away the window for
// choosing a player.
void CAvatarSelectionOption::Close()
{
    for ( CGraphicalObject* pSprite : { _pFlag, _pBackground } )
        if ( pSprite )
            pSprite->Hide();
    for ( C3dIcon* pIcon : { _pPortrait.Get(), _pUniform.Get() } )
        if ( pIcon )
            pIcon->Hide();
    if ( CButtonStandard* pButton = _pButton.Get() )
        pButton->Hide();
    if ( CTextBox* pName = _pName.Get() )
        pName->Hide();
    if ( _pSelectPlayerWindow )
        _pSelectPlayerWindow->Hide();
}

void CAvatarSelectionOption::Update( CInputDevice& )
{
    if ( CButtonStandard* pButton = _pButton.Get() )
    {
        // A nation held by a person, local or remote, cannot be given away through the button, and
        // neither can any nation while no choice is offered.
        if ( IsPerson( _pPlayer ) || !_bChoiceOffered )
            pButton->Disable();
        else
            pButton->Enable();
    }
    // Show and Hide are called only when the state differs from the wanted one. A hidden row is
    // passed over, or its highlight would reappear alone.
    if ( const bool bLit = IsLit(); _pBackground && !_bHidden && _pBackground->IsVisible() != bLit )
    {
        if ( bLit )
            _pBackground->Show();
        else
            _pBackground->Hide();
    }
    C3dIcon* pPortrait = _pPortrait.Get();
    C3dIcon* pUniform = _pUniform.Get();
    // Pointing at either figure lights both, so they look like one target.
    const bool bLit = ( pPortrait && pPortrait->IsHighlighted() ) || ( pUniform && pUniform->IsHighlighted() );
    for ( C3dIcon* pIcon : { pPortrait, pUniform } )
        if ( pIcon )
            pIcon->SetHighlight( bLit );
}

// The highlight is decided by IsLit rather than simply shown, as another row may be the lit one.
void CAvatarSelectionOption::Show()
{
    if ( CButtonStandard* pButton = _pButton.Get() )
        pButton->Show();
    if ( CTextBox* pName = _pName.Get() )
        pName->Show();
    if ( _pFlag )
        _pFlag->Show();
    for ( C3dIcon* pIcon : { _pPortrait.Get(), _pUniform.Get() } )
        if ( pIcon )
            pIcon->Show();
    if ( _pBackground )
    {
        if ( IsLit() )
            _pBackground->Show();
        else
            _pBackground->Hide();
    }
    // From here on Update may switch the highlight again.
    _bHidden = false;
}

void CAvatarSelectionOption::Hide()
{
    for ( CGraphicalObject* pSprite : { _pFlag, _pBackground } )
        if ( pSprite )
            pSprite->Hide();
    for ( C3dIcon* pIcon : { _pPortrait.Get(), _pUniform.Get() } )
        if ( pIcon )
            pIcon->Hide();
    if ( CButtonStandard* pButton = _pButton.Get() )
        pButton->Hide();
    if ( CTextBox* pName = _pName.Get() )
        pName->Hide();
    // Update and SetPlayers read this flag, so neither brings parts of the row back while it is
    // hidden.
    _bHidden = true;
}

void CAvatarSelectionOption::OnSelectNationClicked()
{
    if ( !_pSelectPlayerWindow || !_bChoiceOffered )
        return;
    // The nation is set before the window opens, because the window is shared and may still hold
    // another row's nation.
    _pSelectPlayerWindow->SetNation( _pNation );
    _pSelectPlayerWindow->Open();
}

// Only sends the order; _pPlayer stays as it is until SetPlayers is called. Without a session or a
// nation nothing is sent.
void CAvatarSelectionOption::PostSelection( TPlayer* pPlayer, TNation* pNation )
{
    CSession* pSession = _pOwner ? _pOwner->GetSession() : nullptr;
    if ( !pSession || !pNation )
        return;
    pSession->PostOrder( new CSelectPlayerCommand( _pSetupUsers, pPlayer, pNation->GetNumericId(), pSession->GetName() ), 0 );
}

// Tries its cases in order: a nation held by a person is left alone, a take handler replaces
// everything after it, a local person in some row trades nations with this one, and otherwise a
// local person from the repository is placed here.
void CAvatarSelectionOption::OnPortraitClicked()
{
    for ( C3dIcon* pIcon : { _pPortrait.Get(), _pUniform.Get() } )
        if ( pIcon )
            pIcon->SetHighlight( false );
    if ( IsPerson( _pPlayer ) || !_pOwner )
        return;
    if ( _TakeHandler )
    {
        _TakeHandler( *this );
        return;
    }
    const std::vector<CAvatarSelectionOption*> Rows = _pOwner->GetAvatarRows();
    for ( CAvatarSelectionOption* pRow : Rows )
    {
        if ( pRow->_pPlayer && pRow->_pPlayer->GetType() == PLAYERTYPE_LOCAL_HUMAN )
        {
            if ( pRow == this )
                return;
            // The two players trade nations.
            TPlayer* pLocal = pRow->_pPlayer;
            // The order of the two posts matters. The host lets a client's person hold one nation
            // only, so that nation first goes to this row's player and the person takes this one
            // afterwards. If the person holds A and B is clicked, B's player is posted for A, then
            // the person for B.
            PostSelection( _pPlayer, pRow->_pNation );
            PostSelection( pLocal, _pNation );
            return;
        }
    }
    if ( !_pPlayers )
        return;
    // No row holds the local person: the first entry, then from the last
    // backwards, one round at most.
    const CList<TPlayer*>& Players = _pPlayers->GetPlayers();
    auto IsPlaced = [&Rows]( TPlayer* pPlayer ) {
        for ( CAvatarSelectionOption* pRow : Rows )
            if ( pRow->_pPlayer == pPlayer )
                return true;
        return false;
    };
    CList<TPlayer*>::CNode* pHead = Players.GetHead();
    // No check for a place is needed here: had any row held a local person, the loop above would
    // have returned.
    if ( pHead && pHead->_Value && pHead->_Value->GetType() == PLAYERTYPE_LOCAL_HUMAN )
    {
        PostSelection( pHead->_Value, _pNation );
        return;
    }
    // Stops before the head, which was tested above. With entries 1, 2, 3, 4 the order of trial is
    // 1, 4, 3, 2, and if none fits nothing is posted.
    for ( CList<TPlayer*>::CNode* pNode = Players.GetTail(); pNode && pNode != pHead; pNode = pNode->_pPrev )
    {
        TPlayer* pPlayer = pNode->_Value;
        if ( pPlayer && pPlayer->GetType() == PLAYERTYPE_LOCAL_HUMAN && !IsPlaced( pPlayer ) )
        {
            PostSelection( pPlayer, _pNation );
            return;
        }
    }
}

// Collects the row's present choice for building a match. The avatar is looked up under number 1
// whichever player the row holds, and is null when there is no avatar repository.
TParticipantRecord CAvatarSelectionOption::GetParticipantRecord() const
{
    TAvatar* pAvatar = _pAvatars ? _pAvatars->FindAvatar( TNumericId( 1 ) ) : nullptr;
    return TParticipantRecord( _pPlayer, _pNation, pAvatar, _pMap, _pPlayers );
}
