/*
 * Keeps one avatar row per nation in step with a shared set-up user list and sets the rows out
 * from an anchored origin. A change in that list arrives through the member listener at
 * OnUserListChanged, which marks the matching row; a change of choice in the list itself leads to
 * a new layout. The constructor registers with both sources and the destructor leaves both, though
 * DetachFromUsers may cut the tie to the user list earlier.
 */
#include "gameentry/selectnationlist.h"

#include "foundation/log.h"
#include "foundation/session.h"
#include "gamecommands/setupuserlist.h"
#include "gamemodel/player.h"
#include "gamemodel/playerprofile.h"
#include "graphics/graphics.h"
#include "gui/layout.h"
#include "network/session.h"

CSelectNationList::CSelectNationList( CGraphics* pGraphics, CSetupUserList* pUsers, CGui* pGui, CPoint16 Position,
                                      int nOrientation, CSession* pSession )
    : CListBoxBase<CAvatarSelectionOption>( pGui ),
      CRefObject( CID( 0u, 0, NewIDNumber( pSession ? pSession->GetName() : CString() ) ),
                  pSession ? pSession->GetName() : CString() ),
      _pGraphics( pGraphics ), _pSetupUsers( pUsers ), _pGui( pGui ), _Position( Position ),
      _nOrientation( nOrientation ), _pSession( pSession ),
      _SetupListener( this, nullptr, nullptr, &CSelectNationList::OnUserListChanged )
{
    // The size has to be known before SetPosition below, because GetOrigin anchors the position to
    // it. Without graphics it stays 0 by 0.
    if ( _pGraphics )
    {
        const CPoint Screen = _pGraphics->GetScreenSize();
        _nScreenWidth = Screen.x;
        _nScreenHeight = Screen.y;
    }
    SetSingleChoice( true );
    // The list listens to its own choice, which is how OnChoiceChanged comes to lay the rows out
    // again.
    AddListener( this );
    SetPosition( _Position );
    if ( _pSetupUsers )
        _pSetupUsers->GetListeners().AddListener( &_SetupListener );
}

// The set-up user list outlives the screens' lists; it is told to forget
// this one so that it never tells a dead list.
CSelectNationList::~CSelectNationList()
{
    RemoveListener( this );
    DetachFromUsers();
    if ( !_Users.IsLocked() )
        _Users.RemoveAll();
    else
        MORVANE_ASSERT( _Users.IsLocked() == false );
}

void CSelectNationList::DetachFromUsers()
{
    if ( _pSetupUsers )
        _pSetupUsers->GetListeners().RemoveListener( &_SetupListener );
    // With the pointer cleared a second call does nothing, so the destructor can call this after
    // someone else already has.
    _pSetupUsers = nullptr;
}

void CSelectNationList::AddUser( TPlayerProfile* pProfile )
{
    if ( !pProfile )
        return;
    _Users.AddTail( pProfile );
    MORVANE_LOG( LOG_KERNEL_DEBUG ) << "Adding user " << ( _Users.GetSize() - 1 ) << std::endl;
}

void CSelectNationList::RemoveUser( const CString& Name )
{
    int nMatches = 0;
    CList<TPlayerProfile*>::CNode* pCandidate = nullptr;
    // The walk runs to the end and keeps the latest match: of Ann, Bob, Ann, removing Ann takes
    // the third. The node is removed after the loop, so the walk never steps on from a node that
    // is gone. The count serves the log alone.
    for ( CList<TPlayerProfile*>::CNode* pNode = _Users.GetHead(); pNode; pNode = pNode->_pNext )
    {
        if ( pNode->_Value && pNode->_Value->GetName() == Name )
        {
            ++nMatches;
            pCandidate = pNode;
        }
    }
    MORVANE_LOG( LOG_KERNEL_DEBUG ) << "Removing user " << nMatches << std::endl;
    if ( pCandidate )
        _Users.RemoveNode( pCandidate );
}

void CSelectNationList::Clear()
{
    _Users.RemoveAll();
}

void CSelectNationList::OnUserListChanged( CList<TPlayer*>& Players, const TNumericId& Nation )
{
    for ( CAvatarSelectionOption* pRow : GetItems() )
    {
        // Each row is unmarked before it is compared, so an earlier mark can't remain; a nation
        // that no row has leaves them all unmarked.
        pRow->SetSelected( false );
        if ( pRow->GetNation() && pRow->GetNation()->GetNumericId() == Nation )
        {
            // The row is handed a copy, not the list that came with the notification.
            CList<TPlayer*> Copy( Players );
            pRow->SetPlayers( Copy );
            pRow->SetSelected( true );
        }
    }
}

CPoint16 CSelectNationList::GetOrigin() const
{
    // The rows grow from the origin: the list's box is the point itself.
    return AnchorListBoxPosition( _Position, CPoint16(), _nOrientation, _nScreenWidth, _nScreenHeight );
}

void CSelectNationList::SetPosition( CPoint16 Position )
{
    _Position = Position;
    const CPoint16 Origin = GetOrigin();
    // Rows first go to the origin plus their own base position; Layout then sets the avatar rows
    // again, one after another from the origin.
    for ( CListOptionInterface* pRow : _Rows )
    {
        const CPoint16 Base = pRow->GetBasePosition();
        pRow->SetPosition( CPoint16( static_cast<int16_t>( Origin.x + Base.x ), static_cast<int16_t>( Origin.y + Base.y ) ) );
    }
    Layout();
}

void CSelectNationList::Layout()
{
    CPoint16 Point = GetOrigin();
    for ( CAvatarSelectionOption* pRow : GetItems() )
    {
        CLayout* pLayout = pRow->GetLayout();
        CPositionType* pSpacing = pLayout ? pLayout->GetPosition( CString( "spacing" ) ) : nullptr;
        MORVANE_ASSERT( pSpacing );
        pRow->SetPosition( Point );
        // A row's spacing moves the point for the row after it. From an origin of (40, 60) with a
        // spacing of (0, 90), rows stand at (40, 60), (40, 150) and (40, 240). A row without
        // spacing doesn't move the point, so the next one would land on the same spot.
        if ( _Rows.size() > 1 && pSpacing )
        {
            const CPoint Spacing = pSpacing->GetPosition();
            Point = CPoint16( static_cast<int16_t>( Point.x + Spacing.x ), static_cast<int16_t>( Point.y + Spacing.y ) );
        }
    }
}

void CSelectNationList::Show()
{
    for ( CListOptionInterface* pRow : _Rows )
        pRow->Show();
}

void CSelectNationList::Hide()
{
    for ( CListOptionInterface* pRow : _Rows )
        pRow->Hide();
}

void CSelectNationList::Update( CInputDevice& Mouse )
{
    _pMouse = &Mouse;
    for ( CListOptionInterface* pRow : _Rows )
        pRow->Update( Mouse );
}

void CSelectNationList::Close()
{
    CGuiObject::Close();
    for ( CListOptionInterface* pRow : _Rows )
        pRow->Close();
}
