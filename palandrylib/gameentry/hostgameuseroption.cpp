/*
 * Builds and drives one row of a name box, a kick button and a ban button, held by plain pointers.
 * Show and Hide record whether the row is visible, and ShowModeration uses that record, so a
 * hidden row gets its buttons only at its next Show. Clicks pass through the delegates to the
 * row's listeners as a player number.
 */
#include "gameentry/hostgameuseroption.h"

#include "gui/buttonstandard.h"
#include "gui/gui.h"
#include "gui/textbox.h"

CHostGameUserOption::CHostGameUserOption( const CHostGameUserInfo& Info, CGui* pGui )
    : _Info( Info ), _KickDelegate( this, &CHostGameUserOption::OnKick ), _BanDelegate( this, &CHostGameUserOption::OnBan )
{
    if ( !pGui )
        return;
    _pName = pGui->CreateTextBox( CString( "ChatPlayerNameText" ) );
    _pName->SetText( _Info.GetName() );
    _pKick = pGui->CreateButton( CString( "KickUserButton" ) );
    _pKick->Hide();
    // The hookup is recorded so that Unhook can later detach both delegates at once.
    _Hookups.Hook<CButtonListener>( _pKick, &_KickDelegate );
    _pBan = pGui->CreateButton( CString( "BanUserButton" ) );
    _pBan->Hide();
    _Hookups.Hook<CButtonListener>( _pBan, &_BanDelegate );
    _Size = _pName->GetSize();
}

CHostGameUserOption::~CHostGameUserOption()
{
    _Hookups.Unhook();
}

// A row at x 20 has its kick button at 120 and its ban button at 160.
void CHostGameUserOption::SetPosition( CShortPair Position )
{
    if ( _pName )
        _pName->SetPosition( Position );
    if ( _pKick )
        _pKick->SetPosition( CShortPair( int16_t( Position.GetFirst() + KICK_OFFSET ), Position.GetSecond() ) );
    if ( _pBan )
        _pBan->SetPosition( CShortPair( int16_t( Position.GetFirst() + BAN_OFFSET ), Position.GetSecond() ) );
}

void CHostGameUserOption::Show()
{
    _bShown = true;
    if ( _pName )
        _pName->Show();
    if ( _bModeration )
        for ( CButtonStandard* pButton : { _pKick, _pBan } )
            if ( pButton )
                pButton->Show();
}

void CHostGameUserOption::Hide()
{
    _bShown = false;
    if ( _pName )
        _pName->Hide();
    for ( CButtonStandard* pButton : { _pKick, _pBan } )
        if ( pButton )
            pButton->Hide();
}

void CHostGameUserOption::Close()
{
    // The delegates come off before the buttons close, so no closing button can call the row.
    _Hookups.Unhook();
    if ( _pName )
        _pName->Close();
    for ( CButtonStandard* pButton : { _pKick, _pBan } )
        if ( pButton )
            pButton->Close();
    // With the pointers cleared, a later Show, Hide or second Close passes over the widgets.
    _pName = nullptr;
    _pKick = _pBan = nullptr;
}

void CHostGameUserOption::ShowModeration( int nPlayerNumber )
{
    if ( nPlayerNumber == _Info.GetPlayerNumber() )
        return;
    _bModeration = true;
    if ( _bShown )
        Show();
}

void CHostGameUserOption::OnKick()
{
    const int nNumber = _Info.GetPlayerNumber();
    Notify( [nNumber]( CUserRowListener* pListener ) { pListener->OnKickUser( nNumber ); } );
}

void CHostGameUserOption::OnBan()
{
    const int nNumber = _Info.GetPlayerNumber();
    Notify( [nNumber]( CUserRowListener* pListener ) { pListener->OnBanUser( nNumber ); } );
}
