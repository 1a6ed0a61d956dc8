/*
 * Keeps one row per person in a game being set up, on each machine of the session. An add or
 * remove order carries a reference to the list; when executed it resolves that reference and calls
 * AddPlayer or RemovePlayer. A row decides nothing itself: its buttons call OnKick or OnBan, which
 * pass the row's player number to the row's listeners. The list remembers the moderation flag and
 * the listener, because rows that arrive later need them too. A row has to be closed before it is
 * deleted, since its destructor only detaches the button delegates.
 */
#include "gameentry/hostgameuserlist.h"

#include "foundation/exception.h"
#include "foundation/parser.h"
#include "foundation/session.h"
#include "foundation/writer.h"
#include "gui/buttonstandard.h"
#include "gui/gui.h"
#include "gui/listboxtype.h"
#include "gui/textbox.h"
#include "network/session.h"

namespace
{
// The longest name a row shows; longer ones from the wire are cut.
constexpr int MAX_NAME_LENGTH = 64;

// Widgets measure in CShortPair and the list box in CPoint16; the first value becomes x and the
// second y.
CPoint16 ToPoint( CShortPair Pair )
{
    return CPoint16( Pair.GetFirst(), Pair.GetSecond() );
}
} // namespace

// ---------------------------------------------------------------------------
// Row

CHostGameUserOption::CHostGameUserOption( const CHostGameUserInfo& Info, CGui* pGui )
    : _Info( Info ), _KickDelegate( this, &CHostGameUserOption::OnKick ), _BanDelegate( this, &CHostGameUserOption::OnBan ),
      _pGui( pGui )
{
    // Without a GUI the row has no widgets but still answers its number and name, which is why the
    // other methods test each widget before using it.
    if ( !_pGui )
        return;
    _pName.Reset( _pGui->CreateTextBox( CString( "ChatPlayerNameText" ) ) );
    if ( CTextBox* pName = _pName.Get() )
        pName->SetText( _Info.GetName() );
    _pKick.Reset( _pGui->CreateButton( CString( "KickUserButton" ) ) );
    if ( CButtonStandard* pKick = _pKick.Get() )
    {
        // Both buttons start hidden, and only ShowModeration makes them part of what Show
        // displays.
        pKick->Hide();
        pKick->AddListener( &_KickDelegate );
    }
    _pBan.Reset( _pGui->CreateButton( CString( "BanUserButton" ) ) );
    if ( CButtonStandard* pBan = _pBan.Get() )
    {
        pBan->Hide();
        pBan->AddListener( &_BanDelegate );
    }
    // The row's size is that of the name box alone; the buttons to its right add nothing, and
    // without a name box the size stays the default.
    if ( CTextBox* pName = _pName.Get() )
        _Size = ToPoint( pName->GetSize() );
}

// The delegates are members of the row and the buttons may outlive it, so each button has to let
// go of its delegate here, or a later click would call into a deleted row.
CHostGameUserOption::~CHostGameUserOption()
{
    if ( CButtonStandard* pKick = _pKick.Get() )
        pKick->RemoveListener( &_KickDelegate );
    if ( CButtonStandard* pBan = _pBan.Get() )
        pBan->RemoveListener( &_BanDelegate );
}

// Called with 3, the row of player 3 returns unchanged while the row of player 5 gets its buttons.
void CHostGameUserOption::ShowModeration( int nPlayerNumber )
{
    if ( nPlayerNumber == _Info.GetPlayerNumber() )
        return;
    // The flag outlasts a Hide, so the next Show brings the buttons back together with the name.
    _bModeration = true;
    if ( CButtonStandard* pKick = _pKick.Get() )
        pKick->Show();
    if ( CButtonStandard* pBan = _pBan.Get() )
        pBan->Show();
}

void CHostGameUserOption::OnKick()
{
    // The number is copied first, so the lambda holds a plain int rather than the row.
    const int nNumber = _Info.GetPlayerNumber();
    _RowListeners.Notify( [nNumber]( CUserRowListener* pListener ) { pListener->OnKickUser( nNumber ); } );
}

void CHostGameUserOption::OnBan()
{
    const int nNumber = _Info.GetPlayerNumber();
    _RowListeners.Notify( [nNumber]( CUserRowListener* pListener ) { pListener->OnBanUser( nNumber ); } );
}

void CHostGameUserOption::SetPosition( CPoint16 Position )
{
    if ( CTextBox* pName = _pName.Get() )
        pName->SetPosition( CShortPair( Position.x, Position.y ) );
    // With the row at (20, 50) the kick button goes to (120, 50) and the ban button to (160, 50).
    // The sums are cast back to 16 bits, so x must not exceed 32627 for both to fit.
    if ( CButtonStandard* pKick = _pKick.Get() )
        pKick->SetPosition( CShortPair( static_cast<int16_t>( Position.x + 100 ), Position.y ) );
    if ( CButtonStandard* pBan = _pBan.Get() )
        pBan->SetPosition( CShortPair( static_cast<int16_t>( Position.x + 140 ), Position.y ) );
}

void CHostGameUserOption::SetPriority( float fPriority )
{
    if ( CTextBox* pName = _pName.Get() )
        pName->SetPriority( fPriority );
}

void CHostGameUserOption::Close()
{
    if ( CTextBox* pName = _pName.Get() )
        pName->Close();
    if ( CButtonStandard* pKick = _pKick.Get() )
        pKick->Close();
    if ( CButtonStandard* pBan = _pBan.Get() )
        pBan->Close();
}

void CHostGameUserOption::Show()
{
    if ( CTextBox* pName = _pName.Get() )
        pName->Show();
    if ( !_bModeration )
        return;
    if ( CButtonStandard* pKick = _pKick.Get() )
        pKick->Show();
    if ( CButtonStandard* pBan = _pBan.Get() )
        pBan->Show();
}

// The moderation flag is left alone here: it says whether the buttons belong on the row, not
// whether they are visible now.
void CHostGameUserOption::Hide()
{
    if ( CTextBox* pName = _pName.Get() )
        pName->Hide();
    if ( CButtonStandard* pKick = _pKick.Get() )
        pKick->Hide();
    if ( CButtonStandard* pBan = _pBan.Get() )
        pBan->Hide();
}

CPoint16 CHostGameUserOption::GetBasePosition() const
{
    // A row without a name box reports the default point.
    CTextBox* pName = _pName.Get();
    return pName ? ToPoint( pName->GetBasePosition() ) : CPoint16();
}

CPoint16 CHostGameUserOption::GetPosition() const
{
    CTextBox* pName = _pName.Get();
    return pName ? ToPoint( pName->GetPosition() ) : CPoint16();
}

// ---------------------------------------------------------------------------
// List

CHostGameUserList::CHostGameUserList( CGraphics* pGraphics, CGui* pGui, const CString& Background, CPoint16 Position,
                                      CPoint16 Size, int nBorder, int nOrientation, const CString& SessionName )
    : CListBox<CHostGameUserOption>( pGraphics, pGui, Background, Position, Size, 100.0f, CString(), 0, nBorder,
                                     nOrientation ),
      CRefObject( CID( 0u, 0, NewIDNumber( SessionName ) ), SessionName )
{
}

// The rows go first, so that none is left listening to a dead screen.
CHostGameUserList::~CHostGameUserList()
{
    // This body runs before the base list is destroyed, so GetItems still gives the rows.
    if ( _pRowListener )
        for ( CHostGameUserOption* pRow : GetItems() )
            pRow->RemoveRowListener( _pRowListener );
}

void CHostGameUserList::AddItem( CHostGameUserOption* pRow )
{
    CListBox<CHostGameUserOption>::AddItem( pRow );
    // The list is created hidden, so the first row added is what makes it appear.
    Show();
}

void CHostGameUserList::RemoveItem( CHostGameUserOption* pRow )
{
    // The null test covers only the Hide; the base method is called with whatever was given.
    if ( pRow )
        pRow->Hide();
    CListBox<CHostGameUserOption>::RemoveItem( pRow );
}

// Searches the rows in list order and gives null when none matches. Numbers are expected to be
// unique: with two rows of number 4 the first is returned, and RemovePlayer would take only that
// one.
CHostGameUserOption* CHostGameUserList::FindRow( int nPlayerNumber ) const
{
    for ( CHostGameUserOption* pRow : GetItems() )
        if ( pRow->GetPlayerNumber() == nPlayerNumber )
            return pRow;
    return nullptr;
}

void CHostGameUserList::ShowModeration( int nPlayerNumber )
{
    // Kept for rows still to come: AddPlayer reads it and moderates the new row by itself.
    _bModeration = true;
    for ( CHostGameUserOption* pRow : GetItems() )
        pRow->ShowModeration( nPlayerNumber );
}

// Attaches the listener to the present rows and keeps it for those AddPlayer makes later. It only
// adds, so ClearRowListener comes first when one listener is exchanged for another.
void CHostGameUserList::SetRowListener( CUserRowListener* pListener )
{
    _pRowListener = pListener;
    if ( pListener )
        for ( CHostGameUserOption* pRow : GetItems() )
            pRow->AddRowListener( pListener );
}

void CHostGameUserList::ClearRowListener( CUserRowListener* pListener )
{
    if ( pListener )
        for ( CHostGameUserOption* pRow : GetItems() )
            pRow->RemoveRowListener( pListener );
    // Rows added from now on get no listener.
    _pRowListener = nullptr;
}

void CHostGameUserList::AddPlayer( const CString& Name, int nPlayerNumber )
{
    CHostGameUserInfo Info( nPlayerNumber );
    Info.SetName( Name );
    CHostGameUserOption* pRow = new CHostGameUserOption( Info, _pGui );
    AddItem( pRow );
    // ShowModeration on the list reached only the rows of that time, so a late row needs its own
    // call. It is given this machine's client id, which keeps the buttons off this machine's own
    // row.
    if ( _bModeration )
        pRow->ShowModeration( GetSessionClientId( GetSessionName() ) );
    if ( _pRowListener )
        pRow->AddRowListener( _pRowListener );
    if ( _OnUserEvent )
        _OnUserEvent( Name, -1 );
}

void CHostGameUserList::RemovePlayer( int nPlayerNumber, int nDeparture )
{
    // An unknown number changes nothing and raises no event.
    if ( CHostGameUserOption* pRow = FindRow( nPlayerNumber ) )
    {
        // The name is copied because the row is already deleted when the handler is told.
        const CString Name = pRow->GetName();
        RemoveItem( pRow );
        // Close comes before the delete, as the destructor leaves the widgets open.
        pRow->Close();
        delete pRow;
        if ( _OnUserEvent )
            _OnUserEvent( Name, nDeparture );
    }
}

CHostGameUserList* CreateHostGameUserList( CGui* pGui, CGraphics* pGraphics, const CString& SessionName )
{
    // A missing GUI, a missing type and a type of another class all give null here and end in the
    // same report.
    CListBoxType* pType = pGui ? dynamic_cast<CListBoxType*>( pGui->GetType( CString( "HostingUserList" ) ) ) : nullptr;
    if ( !pType )
    {
        OnAssertionFailed( "pType", __FILE__, __LINE__ );
        return nullptr;
    }
    CHostGameUserList* pList = new CHostGameUserList( pGraphics, pGui, pType->GetBackground(), pType->GetPosition(),
                                                      pType->GetSize(), pType->GetBorderSize().x,
                                                      pType->GetOrientation(), SessionName );
    pList->Hide();
    return pList;
}

// ---------------------------------------------------------------------------
// Commands

CAddPlayerCommand::CAddPlayerCommand() : COrder( KW_addplayer, false, MORVANE_HOST, 0 ) {}

CAddPlayerCommand::CAddPlayerCommand( CHostGameUserList* pList, const CString& SessionName, const CString& Name,
                                      int nPlayerNumber )
    : COrder( KW_addplayer, false, MORVANE_HOST, 0 ), _Target( pList, SessionName ), _Name( Name ),
      _nPlayerNumber( nPlayerNumber )
{
    // The session name is a member of the base order, so it cannot stand in the initialiser list
    // above.
    _SessionName = SessionName;
}

void CAddPlayerCommand::Write( CWriter& Writer ) const
{
    COrder::Write( Writer );
    _Target.Write( Writer, KW_target );
    Writer.WriteString( KW_playername, _Name );
    Writer.WriteInt( KW_playernumber, _nPlayerNumber );
}

// Fields are recognised by key and not by position, so their order in the data does not matter;
// keys unknown here go to the base order.
void CAddPlayerCommand::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_target )
        _Target.Read( Parser );
    else if ( nKey == KW_playername )
    {
        Parser.ReadString( _Name );
        // A name of 70 characters keeps its first 64; one of exactly 64 is left whole.
        if ( _Name.GetLength() > MAX_NAME_LENGTH )
            _Name = CString( _Name.GetTCharPtr(), MAX_NAME_LENGTH );
    }
    else if ( nKey == KW_playernumber )
        Parser.ReadInt( _nPlayerNumber );
    else
        COrder::ReadToken( Parser, nKey );
}

void CAddPlayerCommand::Execute()
{
    // The session names the client by its person from now on (the host
    // writes the name into the client's chat lines).
    if ( CSession* pSession = dynamic_cast<CSession*>( GetSession( _SessionName ) ) )
        pSession->SetPeerName( _nPlayerNumber, _Name );
    // The two halves are independent: without a list the peer is still named, and without a
    // session the row is still added.
    if ( CHostGameUserList* pList = _Target.Get<CHostGameUserList>() )
        pList->AddPlayer( _Name, _nPlayerNumber );
}

COrder* CAddPlayerCommand::Clone( const CString& SessionName ) const
{
    // The copy keeps the target, name and number; only the session name is replaced.
    CAddPlayerCommand* pCopy = new CAddPlayerCommand( *this );
    pCopy->SetSessionName( SessionName );
    return pCopy;
}

bool CAddPlayerCommand::IsValid() const
{
    // The order counts as valid only while its reference still resolves to a user list.
    return _Target.Get<CHostGameUserList>() != nullptr;
}

CRemovePlayerCommand::CRemovePlayerCommand() : COrder( KW_removeplayer, false, MORVANE_HOST, 0 ) {}

CRemovePlayerCommand::CRemovePlayerCommand( CHostGameUserList* pList, const CString& SessionName, int nPlayerNumber,
                                            int nDeparture )
    : COrder( KW_removeplayer, false, MORVANE_HOST, 0 ), _Target( pList, SessionName ), _nPlayerNumber( nPlayerNumber ),
      _nDeparture( nDeparture )
{
    _SessionName = SessionName;
}

void CRemovePlayerCommand::Write( CWriter& Writer ) const
{
    COrder::Write( Writer );
    _Target.Write( Writer, KW_target );
    Writer.WriteInt( KW_playernumber, _nPlayerNumber );
    // Leaving is the default reason and is not written; a reader that meets no type keeps
    // USER_LEFT from the member's initialiser.
    if ( _nDeparture != USER_LEFT )
        Writer.WriteInt( KW_type, _nDeparture );
}

void CRemovePlayerCommand::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_target )
        _Target.Read( Parser );
    else if ( nKey == KW_playernumber )
        Parser.ReadInt( _nPlayerNumber );
    else if ( nKey == KW_type )
    {
        Parser.ReadInt( _nDeparture );
        // Only 1 and 2 are kept; a 7 or a -1 becomes 0. This matters for -1, which the list's
        // event handler takes for an arrival.
        if ( _nDeparture != USER_KICKED && _nDeparture != USER_BANNED )
            _nDeparture = USER_LEFT;
    }
    else
        COrder::ReadToken( Parser, nKey );
}

void CRemovePlayerCommand::Execute()
{
    if ( CHostGameUserList* pList = _Target.Get<CHostGameUserList>() )
        pList->RemovePlayer( _nPlayerNumber, _nDeparture );
}

COrder* CRemovePlayerCommand::Clone( const CString& SessionName ) const
{
    CRemovePlayerCommand* pCopy = new CRemovePlayerCommand( *this );
    pCopy->SetSessionName( SessionName );
    return pCopy;
}

bool CRemovePlayerCommand::IsValid() const
{
    return _Target.Get<CHostGameUserList>() != nullptr;
}

// Each prototype comes from the empty constructor, with player number 0 and no list; ReadToken is
// what fills in the fields.
void RegisterGameEntryCommandPrototypes()
{
    RegisterCommandPrototype( new CAddPlayerCommand() );
    RegisterCommandPrototype( new CRemovePlayerCommand() );
}
