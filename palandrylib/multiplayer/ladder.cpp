#include "multiplayer/ladder.h"

#include "gui/gui.h"
#include "gui/listboxtype.h"
#include "gui/fixedwindow.h"
#include "gui/window.h"
#include "foundation/log.h"
#include "lobby/listcommands.h"
#include "lobby/lobbyids.h"
#include "multiplayer/metaservermain.h"
#include "network/session.h"

CLadder::CReceiver::CReceiver( const CString& SessionName, CLadder& Ladder )
    : CUserListReceiver( LADDER_HANDLER_ID, SessionName ), _Ladder( Ladder )
{
}

CLadder::CLadder( CMetaserverMainScreen& Screen )
    : _Screen( Screen ), _RefreshDelegate( this, &CLadder::OnRefresh ), _BackDelegate( this, &CLadder::OnBack )
{
    CGui* pGui = _Screen.GetGui();
    _pWindow = pGui->CreateFixedWindow( CString( "LadderWindow" ), _Screen.GetScene() );
    if ( _pWindow )
    {
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "RefreshButton" ) ), &_RefreshDelegate );
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "BackButton" ) ), &_BackDelegate );
        _pWindow->Hide();
    }
    if ( CListBoxType* pType = pGui->GetTypeOf<CListBoxType>( CString( "LadderListing" ) ) )
    {
        _pList = new TLadderList(
            _Screen.GetGraphics(), pGui, pType->GetBackground(), pType->GetPosition(), pType->GetSize(), 94.0f,
            CString(), pType->GetStep(), pType->GetBorderSize().x, pType->GetOrientation(), CString( "LadderScroll" ) );
        pGui->AddObject( _pList );
        _pList->Hide();
    }
    if ( CSession* pSession = _Screen.GetSession() )
        _pReceiver = std::make_unique<CReceiver>( pSession->GetName(), *this );
}

CLadder::~CLadder()
{
    _Hookups.Unhook();
    if ( _pList )
        _pList->Close();
    if ( _pWindow )
        _pWindow->Close();
}

CString CLadder::RowText( const CUserRecord& User )
{
    return CString( User.GetRank() ) + CString( ". " ) + User.GetName() + CString( "  " ) +
           CString( User.GetWin() ) + CString( "/" ) + CString( User.GetDraw() ) + CString( "/" ) +
           CString( User.GetLoss() );
}

void CLadder::Show()
{
    _bShown = true;
    if ( _pWindow )
        _pWindow->Show();
    if ( _pList )
        _pList->Show();
    OnRefresh();
}

void CLadder::Hide()
{
    _bShown = false;
    if ( _pWindow )
        _pWindow->Hide();
    if ( _pList )
        _pList->Hide();
}

void CLadder::OnRefresh()
{
    if ( CSession* pSession = _Screen.GetSession() )
    {
        const TPlayerInfo Identity = _Screen.GetIdentity();
        pSession->PostOrder( new CRequest( REQUEST_LADDER, Identity.GetName() ) );
    }
}

void CLadder::OnBack()
{
    _Screen.ShowMainWindows();
}

void CLadder::SetUsers( const std::vector<CUserRecord>& Users )
{
    if ( !_pList )
        return;
    _pList->Batch( [ & ] {
        _pList->DeleteAll();
        for ( const CUserRecord& User : Users )
        {
            const CString Row = RowText( User );
            MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Ladder row: " << Row << std::endl;
            _pList->AddItem( new CChatMemberOption( CString( "LadderRowText" ), CString(), Row, _Screen.GetGui() ) );
        }
    } );
    if ( _bShown )
        _pList->Show();
    else
        _pList->Hide();
}

std::vector<CString> CLadder::GetRowTexts() const
{
    std::vector<CString> Texts;
    if ( _pList )
        for ( CChatMemberOption* pRow : _pList->GetItems() )
            Texts.push_back( pRow->GetText() );
    return Texts;
}
